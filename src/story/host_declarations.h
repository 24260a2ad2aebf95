#pragma once
// The catalogue of host functions that item scripts may call, as Pascal declarations, and the one
// routine that declares them to a script engine. The game's engine and lumora-tool's engines are
// both set up by DeclareHostFunctions, so a script compiles in one exactly when it compiles in
// the other.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "script/engine.h"

const std::vector<std::string_view>& HostFunctionDeclarations();

// The function name of a declaration ("procedure SetPath(pathID : string);" gives "SetPath").
std::string DeclaredFunctionName(std::string_view declaration);

// Gives the callable a declared function starts with, before its owner binds the real one.
using TDefaultHostFunction = std::function<lumora::script::THostFunction(const std::string& name)>;

// Declares every function of the catalogue (each bound to `makeDefault(name)`) and installs the
// unit and export rules item scripts compile under. False when a declaration does not parse
// (logged; the others are still declared).
bool DeclareHostFunctions(lumora::script::TScriptEngine& engine,
                          const TDefaultHostFunction& makeDefault);
