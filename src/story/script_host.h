#pragma once
// The script host: one compiler/interpreter for the whole program, the compile entry point with
// its error list, and the event operations that run an item's event procedure. Scripts act on
// the game only through the host functions declared here (see host_declarations.h); a function
// whose owner has not bound it yet logs once that it is not available yet and returns its zero.
//
// Events raised while a script is already running (a video that ends at once, a close-up that
// closes from inside a script) are queued and run, in order, when the outermost script returns,
// each with its own ScriptCurrentItem; the running script is never disturbed.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "script/engine.h"

inline constexpr int MAX_ERRORS = 100;

struct TCompilerErrorEntry {
    int line = 0;
    int col = 0;
    int pos = 0;
    std::string error;
};

// Texts of the last compilation and run.
extern std::string CompilerError;
extern std::vector<TCompilerErrorEntry> CompilerErrorList;
extern int nbCompilerErrorList;
extern std::string RuntimeError;

// The engine every script runs in, with the whole catalogue declared.
lumora::script::TScriptEngine& ScriptEngine();
// Binds the implementation of a declared host function (name in any case).
bool BindScriptFunction(std::string_view name, lumora::script::THostFunction fn);
// Installs the host into the world's hooks (ResetWorld compiles and runs through it).
void InitializeScriptHost();

// Compiles `source`. True when the compiler produced code (then in `code`); CompilerError holds
// every message, also the length message when the code was produced anyway.
bool CompileScript(const std::string& source, std::string& code);
void GetLineNumber(int pos, std::string_view source, int& line, int& col);

void ExecuteScript(const std::string& code);
void ExecuteOnPhoto(const std::string& code, const std::string& toolID, const std::string& lensID);
void ExecuteOnPhotoFlash(const std::string& code, const std::string& toolID,
                         const std::string& lensID);
void ExecuteOnMouseOver(const std::string& code, const std::string& toolID,
                        const std::string& lensID);
void ExecuteOnMouseOverLost(const std::string& code, const std::string& toolID,
                            const std::string& lensID);
void ExecuteOnPathNode(const std::string& code, const std::string& path, int nodeID);
void ExecuteOnPathEnd(const std::string& code, const std::string& path);
void ExecuteOnPathStart(const std::string& code, const std::string& path);
void ExecuteOnDialogClick(const std::string& code, const std::string& labelID);
void ExecuteOnAnimationFrame(const std::string& code, const std::string& animation, int frameID);
void ExecuteOnPlayerShowScreen(const std::string& code);
void ExecuteOnPlayerExitScreen(const std::string& code);
void ExecuteOnScreenSetLoad(const std::string& code);
void ExecuteOnScreenSetUnload(const std::string& code);
void ExecuteHintOverride(const std::string& code, const std::string& hintedObjectName, int orderID,
                         int repeatCount);
void ExecuteOnCutsceneCompleted(const std::string& code);
void ExecuteOnVideoCompleted(const std::string& code);
void ExecuteOnVignetteClosed(const std::string& code, const std::string& vVignetteID);

// True while a script runs (host functions that raise events need not care: they are queued).
bool IsScriptRunning();

// Told of every event procedure that runs (its name, upper case, and the item's name), for the
// run summary of scripted plays. Main thread only.
void SetScriptEventObserver(std::function<void(std::string_view procedure, std::string_view item)>);
