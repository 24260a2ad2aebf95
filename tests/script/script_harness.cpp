/*
 * Compiles and runs one script in a fresh engine whose DebugLog appends each message and a newline
 * to the result. It stops at the first stage that fails (compile, load or run) and records in the
 * returned TRun how far it got and why.
 */
#include "tests/script/script_harness.h"

namespace lumora::script::test {

TRun RunSource(const std::string& source, const TScriptLimits& limits) {
    TRun run;
    TScriptEngine engine;
    engine.SetLimits(limits);
    engine.DeclareHostFunction("procedure DebugLog(messageText : string);",
                               [&run](THostCall& call) { run.output += call.Str(0) + "\n"; });
    TCompileResult compiled = engine.Compile(source);
    if (!compiled.success) {
        if (!compiled.messages.empty()) {
            const auto& m = compiled.messages.front();
            // Only the first message is kept; a failed compile with no messages leaves
            // compileError empty.
            run.compileError = std::to_string(m.line) + ":" + std::to_string(m.col) + ": " + m.text;
        }
        return run;
    }
    run.compiled = true;
    if (!engine.LoadData(compiled.bytecode)) {
        run.runError = "load: " + engine.LoadError();
        return run;
    }
    run.ran = engine.RunMain();
    if (!run.ran) run.runError = engine.LastError().text;
    return run;
}

}  // namespace lumora::script::test
