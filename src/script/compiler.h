#pragma once
// Entry points of the compiler: host declaration parsing and source compilation.

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "script/ast.h"
#include "script/engine.h"
#include "script/name_table.h"

namespace lumora::script {

// A host function as declared from its Pascal text.
struct THostDecl {
    std::string name;             // upper case
    std::vector<uint8_t> params;  // TParamKind | 0x80 for var parameters
    bool hasResult = false;
    uint8_t resultKind = PK_OTHER;
    uint32_t signature = 0;
};

bool ParseHostDeclaration(std::string_view text, THostDecl& out, std::string& error);

struct TCompileEnv {
    const std::vector<THostDecl>* hosts = nullptr;
    const TNameTable<int, std::string>* hostIndex = nullptr;  // name -> index in hosts
    std::function<bool(std::string_view)> uses;
    std::function<bool(std::string_view)> exports;
    TAstArena* arena = nullptr;  // reused between compiles; a private one when null
};

// Parses and checks a source into a typed tree. Returns false with the message on error.
bool ParseUnit(std::string_view source, const TCompileEnv& env, TUnit& unit,
               std::vector<TScriptMessage>& messages);

// Generates the program of a parsed unit. Returns false with a message on error.
bool GenerateProgram(TUnit& unit, TProgram& program, std::vector<TScriptMessage>& messages);

TCompileResult CompileSource(std::string_view source, const TCompileEnv& env);

}  // namespace lumora::script
