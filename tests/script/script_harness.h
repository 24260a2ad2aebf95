#pragma once
// Compiles and runs a source with a DebugLog that collects its lines, for the script tests.

#include <string>

#include "script/engine.h"

namespace lumora::script::test {

struct TRun {
    bool compiled = false;
    std::string compileError;  // first message, "line:col: text"
    bool ran = false;
    std::string output;  // DebugLog lines, each followed by "\n"
    std::string runError;
};

TRun RunSource(const std::string& source, const TScriptLimits& limits = {});

}  // namespace lumora::script::test
