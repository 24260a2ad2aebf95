// Any bytes as a script source: compiling must end with code or messages, and running what
// compiles must end within the work bound.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "script/engine.h"

namespace {

using namespace lumora::script;

// One engine for every input, as the game keeps one: each load replaces the program and each
// run starts from fresh globals, and declaring the host anew for every input halved the speed.
TScriptEngine& Engine() {
    static const std::unique_ptr<TScriptEngine> engine = [] {
        auto made = std::make_unique<TScriptEngine>();
        made->DeclareHostFunction("procedure DebugLog(messageText : string);", {});
        made->DeclareHostFunction("function GetName() : string;", {});
        TScriptLimits limits;
        limits.maxSteps = 20000;
        limits.maxCallDepth = 64;
        made->SetLimits(limits);
        return made;
    }();
    return *engine;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TScriptEngine& engine = Engine();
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
