/*
 * Owns the single script engine, compiles source to bytecode and runs event procedures for the
 * world. Every Execute function goes through RaiseEvent into Raise. When no script is running, the
 * event runs at once and then any events it queued are drained in FIFO order. While a script is
 * running, newly raised events are queued, up to 1000, instead of nesting. runningDepth and
 * runningItems track the running script so that ScriptCurrentItem can be restored. Compile errors
 * are gathered into CompilerError and CompilerErrorList, and runtime errors into RuntimeError.
 */
#include "story/script_host.h"

#include <deque>

#include "base/log.h"
#include "story/host_binding.h"
#include "story/host_declarations.h"
#include "story/host_functions.h"
#include "story/item_events.h"
#include "world/level_file.h"
#include "world/level_setup.h"
#include "world/world_hooks.h"

using lumora::script::TScriptValue;

// Holds the messages of the last CompileScript, joined in order; nbCompilerErrorList mirrors the
// list's size.
std::string CompilerError;
std::vector<TCompilerErrorEntry> CompilerErrorList;
int nbCompilerErrorList = 0;
// Cleared after each successful run and set by LogRuntimeError after a failed one.
std::string RuntimeError;

namespace {

// A longer source is reported as an error. Compilation still runs, and its result alone decides
// success.
constexpr std::size_t MAX_SOURCE_LENGTH = 16383;
// Events queued by events: a chain longer than this is a script loop, not a story.
constexpr int MAX_QUEUED_EVENTS = 1000;

// `item` is the ScriptCurrentItem at raise time, which becomes current again when the event is
// drained.
struct TPendingEvent {
    const char* label;
    std::string code;
    std::string procedure;  // empty: the main body
    std::vector<TScriptValue> args;
    int item;
};

// Called just before a procedure that was found is run, with its name and the item's name.
std::function<void(std::string_view, std::string_view)> eventObserver;
int runningDepth = 0;
// Pushed and popped around each run so that Raise can restore the running script's item.
std::vector<int> runningItems;  // ScriptCurrentItem of each running script, innermost last
std::deque<TPendingEvent> pendingEvents;

std::unique_ptr<lumora::script::TScriptEngine> MakeEngine() {
    auto engine = std::make_unique<lumora::script::TScriptEngine>();
    // Functions that are declared but not yet bound answer through NotAvailableYet.
    DeclareHostFunctions(*engine, [](const std::string& name) { return NotAvailableYet(name); });
    return engine;
}

std::string ItemName(int item) {
    if (item < 0 || item >= static_cast<int>(level.item.size())) return {};
    return level.item[item].key.key.Str();
}

void LogRuntimeError(const char* label, int item) {
    const auto& e = ScriptEngine().LastError();
    // The message has the form "text in procNo at char pos".
    RuntimeError = e.text + " in " + std::to_string(e.procNo) + " at char " + std::to_string(e.pos);
    Log.LogError(std::string(label) + "[item=" + ItemName(item) + "]:" + RuntimeError, label);
}

void RunNow(const TPendingEvent& event) {
    auto& engine = ScriptEngine();
    // A failed load returns without running anything and without touching RuntimeError.
    if (!engine.LoadData(event.code)) return;
    bool ok = true;
    ++runningDepth;
    runningItems.push_back(event.item);
    if (event.procedure.empty()) {
        ok = engine.RunMain();
    } else {
        const int proc = engine.FindProcedure(event.procedure);
        if (proc >= 0 && eventObserver) eventObserver(event.procedure, ItemName(event.item));
        // A procedure the code lacks is skipped, and ok stays true, so RuntimeError is cleared.
        if (proc >= 0) ok = engine.RunProcedure(proc, event.args);
    }
    --runningDepth;
    runningItems.pop_back();
    if (ok) {
        RuntimeError.clear();
    } else {
        LogRuntimeError(event.label, event.item);
    }
}

// Queues while a script is running. Otherwise it runs the event and then drains the queue.
void Raise(TPendingEvent event) {
    if (runningDepth > 0) {
        // Once 1000 events are waiting, each further event is logged and dropped.
        if (pendingEvents.size() >= MAX_QUEUED_EVENTS) {
            Log.LogError(std::string(event.label) + "[item=" + ItemName(event.item) +
                             "]: too many events raised from scripts; dropped",
                         event.label);
            return;
        }
        pendingEvents.push_back(std::move(event));
        // The caller pointed ScriptCurrentItem at the event's item; the running script keeps its
        // own.
        ScriptCurrentItem = runningItems.back();
        return;
    }
    RunNow(event);
    if (pendingEvents.empty()) return;
    // Each queued event runs with its own item; the caller's item is restored afterwards.
    const int callerItem = ScriptCurrentItem;
    // Events queued by drained events are appended and run in this same loop.
    while (!pendingEvents.empty()) {
        TPendingEvent next = std::move(pendingEvents.front());
        pendingEvents.pop_front();
        ScriptCurrentItem = next.item;
        RunNow(next);
    }
    ScriptCurrentItem = callerItem;
}

// The procedure name is copied into a string, and "" selects the main body.
void RaiseEvent(const char* label, const std::string& code, const char* procedure,
                std::vector<TScriptValue> args) {
    Raise({label, code, procedure, std::move(args), ScriptCurrentItem});
}

std::vector<TScriptValue> Strings(const std::string& a, const std::string& b) {
    return {TScriptValue::Str(a), TScriptValue::Str(b)};
}

}  // namespace

lumora::script::TScriptEngine& ScriptEngine() {
    // A function-local static, so the engine is built and bound on the first call only. Every
    // later call returns the same engine.
    static const std::unique_ptr<lumora::script::TScriptEngine> engine = [] {
        auto made = MakeEngine();
        RegisterHostFunctions(*made);
        return made;
    }();
    return *engine;
}

void SetScriptEventObserver(
    std::function<void(std::string_view procedure, std::string_view item)> observer) {
    eventObserver = std::move(observer);
}

bool BindScriptFunction(std::string_view name, lumora::script::THostFunction fn) {
    return ScriptEngine().BindHostFunction(name, std::move(fn));
}

void InitializeScriptHost() {
    // Forces the engine to be built before any hook can use it.
    ScriptEngine();
    TWorldHooks& hooks = WorldHooks();
    hooks.compileScript = [](const std::string& source, std::string& code, std::string& error) {
        const bool compiled = CompileScript(source, code);
        // The hook hands back the full joined message text of this compile.
        error = CompilerError;
        return compiled;
    };
    hooks.executeScript = [](const std::string& code) { ExecuteScript(code); };
    hooks.executeOnAnimationFrame = [](const std::string& code, const std::string& animation,
                                       int frameID) {
        ExecuteOnAnimationFrame(code, animation, frameID);
    };
    InstallItemEventDispatch();
}

void GetLineNumber(int pos, std::string_view source, int& line, int& col) {
    lumora::script::GetLineNumber(pos, source, line, col);
}

bool CompileScript(const std::string& source, std::string& code) {
    CompilerError.clear();
    CompilerErrorList.clear();
    const auto addEntry = [](int line, int col, int pos, const std::string& text) {
        // The list is capped at MAX_ERRORS entries, while the CompilerError string keeps every
        // message.
        if (CompilerErrorList.size() < MAX_ERRORS)
            CompilerErrorList.push_back({line, col, pos, text});
    };
    if (source.size() > MAX_SOURCE_LENGTH) {
        const std::string message = "Source code TOO LONG : it must not exceed 16384 characters.";
        CompilerError += message;
        addEntry(0, 0, 0, message);
    }
    const lumora::script::TCompileResult result = ScriptEngine().Compile(source);
    if (result.success) {
        // On failure, `code` is left as the caller passed it.
        code = result.bytecode;
    } else {
        for (const auto& message : result.messages) {
            // Defaults of 1 and 1 stand when GetLineNumber cannot place the position.
            int line = 1;
            int col = 1;
            GetLineNumber(message.pos, source, line, col);
            CompilerError += message.text + " at Line " + std::to_string(line) + " char(" +
                             std::to_string(col) + ")";
            addEntry(line, col, message.pos, message.text);
        }
    }
    nbCompilerErrorList = static_cast<int>(CompilerErrorList.size());
    return result.success;
}

void ExecuteScript(const std::string& code) {
    // Empty bytecode is not run at all.
    if (code.empty()) return;
    RaiseEvent("ExecuteScript", code, "", {});
}

void ExecuteOnPhoto(const std::string& code, const std::string& toolID, const std::string& lensID) {
    // ONPHOTO receives the tool id and the lens id as two string arguments.
    RaiseEvent("ExecuteOnPhoto", code, "ONPHOTO", Strings(toolID, lensID));
}

void ExecuteOnPhotoFlash(const std::string& code, const std::string& toolID,
                         const std::string& lensID) {
    RaiseEvent("ExecuteOnPhotoFlash", code, "ONPHOTOFLASH", Strings(toolID, lensID));
}

void ExecuteOnMouseOver(const std::string& code, const std::string& toolID,
                        const std::string& lensID) {
    RaiseEvent("ExecuteOnMouseOver", code, "ONMOUSEOVER", Strings(toolID, lensID));
}

void ExecuteOnMouseOverLost(const std::string& code, const std::string& toolID,
                            const std::string& lensID) {
    RaiseEvent("ExecuteOnMouseOverLost", code, "ONMOUSEOVERLOST", Strings(toolID, lensID));
}

void ExecuteOnPathNode(const std::string& code, const std::string& path, int nodeID) {
    // The path name and the node number are passed in that order.
    RaiseEvent("ExecuteOnPathNode", code, "ONPATHNODEREACH",
               {TScriptValue::Str(path), TScriptValue::Int(nodeID)});
}

void ExecuteOnPathEnd(const std::string& code, const std::string& path) {
    RaiseEvent("ExecuteOnPathEnd", code, "ONPATHEND", {TScriptValue::Str(path)});
}

void ExecuteOnPathStart(const std::string& code, const std::string& path) {
    RaiseEvent("ExecuteOnPathStart", code, "ONPATHSTART", {TScriptValue::Str(path)});
}

void ExecuteOnDialogClick(const std::string& code, const std::string& labelID) {
    RaiseEvent("ExecuteOnDialogClick", code, "ONDIALOGCLICK", {TScriptValue::Str(labelID)});
}

void ExecuteOnAnimationFrame(const std::string& code, const std::string& animation, int frameID) {
    RaiseEvent("ExecuteOnAnimationFrame", code, "ONANIMATIONFRAME",
               {TScriptValue::Str(animation), TScriptValue::Int(frameID)});
}

void ExecuteOnPlayerShowScreen(const std::string& code) {
    RaiseEvent("ExecuteOnPlayerShowScreen", code, "ONPLAYERSHOWSCREEN", {});
}

void ExecuteOnPlayerExitScreen(const std::string& code) {
    RaiseEvent("ExecuteOnPlayerExitScreen", code, "ONPLAYEREXITSCREEN", {});
}

void ExecuteOnScreenSetLoad(const std::string& code) {
    RaiseEvent("ExecuteOnScreenSetLoad", code, "ONSCREENSETLOAD", {});
}

void ExecuteOnScreenSetUnload(const std::string& code) {
    RaiseEvent("ExecuteOnScreenSetUnload", code, "ONSCREENSETUNLOAD", {});
}

void ExecuteHintOverride(const std::string& code, const std::string& hintedObjectName, int orderID,
                         int repeatCount) {
    // The hinted object's name, the order id and the repeat count, in that order.
    RaiseEvent("ExecuteOnHint", code, "ONHINT",
               {TScriptValue::Str(hintedObjectName), TScriptValue::Int(orderID),
                TScriptValue::Int(repeatCount)});
}

void ExecuteOnCutsceneCompleted(const std::string& code) {
    RaiseEvent("ExecuteOnCutsceneCompleted", code, "ONCUTSCENECOMPLETED", {});
}

void ExecuteOnVideoCompleted(const std::string& code) {
    RaiseEvent("ExecuteOnVideoCompleted", code, "ONVIDEOCOMPLETED", {});
}

void ExecuteOnVignetteClosed(const std::string& code, const std::string& vVignetteID) {
    RaiseEvent("ExecuteOnVignetteClosed", code, "ONVIGNETTECLOSED",
               {TScriptValue::Str(vVignetteID)});
}

bool IsScriptRunning() {
    // True only while a RunNow is inside an engine run.
    return runningDepth > 0;
}
