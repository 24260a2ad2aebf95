// Any bytes as a script source: compiling must end with code or messages, and running what
// compiles must end within the work bound.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "script/engine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace lumora::script;
    TScriptEngine engine;
    engine.DeclareHostFunction("procedure DebugLog(messageText : string);", {});
    engine.DeclareHostFunction("function GetName() : string;", {});
    TScriptLimits limits;
    limits.maxSteps = 20000;
    limits.maxCallDepth = 64;
    engine.SetLimits(limits);
    std::string_view source(reinterpret_cast<const char*>(data), size);
    TCompileResult r = engine.Compile(source);
    if (!r.success || !engine.LoadData(r.bytecode)) return 0;
    engine.RunMain();
    for (const char* name : {"ONPHOTO", "ONPATHEND"}) {
        int proc = engine.FindProcedure(name);
        if (proc < 0) continue;
        TScriptValue args[] = {TScriptValue::Str("a"), TScriptValue::Str("b")};
        engine.RunProcedure(proc, args);
    }
    return 0;
}
