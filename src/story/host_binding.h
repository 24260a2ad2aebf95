#pragma once
// Binding helpers shared by the host-function files, and the stand-in for a function whose
// subsystem is not built yet.

#include <string>

#include "script/engine.h"

// Binds a declared host function; a name missing from the declarations is logged.
void Bind(lumora::script::TScriptEngine& engine, const char* name,
          lumora::script::THostFunction fn);

// Logs "<name> is not available yet" the first time it is said for that name.
void SayNotAvailableYet(const std::string& name);

// Lets every name say it again (tests).
void ForgetNotAvailableNotices();

// A host function that says it is not available yet and answers `unknown` (None: the engine's
// zero, false or empty text).
lumora::script::THostFunction NotAvailableYet(const std::string& name,
                                              lumora::script::TScriptValue unknown = {});
