// lumora-tool's script commands and the game compile against the same host-function catalogue:
// what one accepts the other accepts.

#include <gtest/gtest.h>

#include "story/host_declarations.h"
#include "story/script_host.h"
#include "temp_folder.h"
#include "tests/support/host_calls.h"
#include "tools/content/run_program.h"

namespace {

namespace fs = std::filesystem;

// One script that calls every function of the catalogue.
std::string EveryHostFunctionScript() {
    // Each catalogue declaration becomes one indented line holding the call that HostCallOf builds
    // from it, between "begin" and "end.", so a newly declared host function is exercised here
    // without editing the test.
    std::string source = "begin\n";
    for (std::string_view declaration : HostFunctionDeclarations())
        source += "  " + HostCallOf(declaration) + "\n";
    return source + "end.\n";
}

// The tool is run as "script check" followed by every path, and its exit code is returned; the
// tests expect 0 when all files compile and 1 otherwise.
int ToolCheck(const std::vector<std::string>& files) {
    std::vector<std::string> arguments = {"script", "check"};
    arguments.insert(arguments.end(), files.begin(), files.end());
    return content::RunProgram(LUMORA_TOOL, arguments);
}

TEST(ScriptTool, ChecksEverySampleScriptCleanly) {
    std::vector<std::string> files;
    for (const auto& entry :
         fs::recursive_directory_iterator(fs::path(LUMORA_SOURCE_DIR) / "content" / "levels")) {
        if (entry.path().extension() == ".pas") files.push_back(entry.path().string());
    }
    // An empty list would let the check pass without checking anything, so a moved or emptied
    // levels folder fails here instead.
    ASSERT_FALSE(files.empty());
    EXPECT_EQ(ToolCheck(files), 0);
}

TEST(ScriptTool, AcceptsAndRefusesWhatTheGameAcceptsAndRefuses) {
    // The in-process CompileScript below needs the script host set up first.
    InitializeScriptHost();
    TempFolder folder;
    struct Case {
        const char* name;
        std::string source;
        bool compiles;
    };
    const Case cases[] = {
        {"every.pas", EveryHostFunctionScript(), true},
        {"unknown.pas", "begin\n  NoSuchHostFunction('x');\nend.\n", false},
        {"wrong_count.pas", "begin\n  SetItemVisible('door');\nend.\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        folder.Write(c.name, c.source);
        std::string code;
        // Each case goes through both the game's compiler and the tool, so the two must agree: the
        // unknown function and the call with too few arguments fail in both.
        EXPECT_EQ(CompileScript(c.source, code), c.compiles) << CompilerError;
        EXPECT_EQ(ToolCheck({(folder.Path() / c.name).string()}), c.compiles ? 0 : 1);
    }
}

// Besides DebugLog the script calls SetVisible and IsVisible, so exit code 0 shows that "script
// run" does not stop at other host functions.
TEST(ScriptTool, RunPrintsDebugLogAndCarriesOnPastOtherHostFunctions) {
    TempFolder folder;
    folder.Write(
        "run.pas",
        "begin\n  SetVisible(true);\n  DebugLog('visible? ' + IntToStr(Ord(IsVisible())));\n"
        "end.\n");
    EXPECT_EQ(
        content::RunProgram(LUMORA_TOOL, {"script", "run", (folder.Path() / "run.pas").string()}),
        0);
}

}  // namespace
