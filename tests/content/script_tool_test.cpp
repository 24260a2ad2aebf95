// lumora-tool's script commands and the game compile against the same host-function catalogue:
// what one accepts the other accepts.

#include <gtest/gtest.h>

#include <cctype>
#include <sstream>

#include "story/host_declarations.h"
#include "story/script_host.h"
#include "temp_folder.h"
#include "tools/content/run_program.h"

namespace {

namespace fs = std::filesystem;

// A call of the declared function with a plain value of each parameter's type.
std::string CallOf(std::string_view declaration) {
    std::string call = DeclaredFunctionName(declaration) + "(";
    const std::size_t open = declaration.find('(');
    const std::size_t close = declaration.find(')');
    if (open != std::string_view::npos && close != std::string_view::npos) {
        std::stringstream groups(std::string(declaration.substr(open + 1, close - open - 1)));
        std::string group;
        bool first = true;
        while (std::getline(groups, group, ';')) {
            const std::size_t colon = group.find(':');
            if (colon == std::string::npos) continue;
            std::string type = group.substr(colon + 1);
            for (char& c : type) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            const char* value = type.find("string") != std::string::npos    ? "''"
                                : type.find("single") != std::string::npos  ? "0.5"
                                : type.find("boolean") != std::string::npos ? "false"
                                                                            : "1";
            const std::size_t names = 1 + std::count(group.begin(), group.begin() + colon, ',');
            for (std::size_t i = 0; i < names; ++i) {
                call += (first ? "" : ", ") + std::string(value);
                first = false;
            }
        }
    }
    return call + ");";
}

// One script that calls every function of the catalogue.
std::string EveryHostFunctionScript() {
    std::string source = "begin\n";
    for (std::string_view declaration : HostFunctionDeclarations())
        source += "  " + CallOf(declaration) + "\n";
    return source + "end.\n";
}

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
    ASSERT_FALSE(files.empty());
    EXPECT_EQ(ToolCheck(files), 0);
}

TEST(ScriptTool, AcceptsAndRefusesWhatTheGameAcceptsAndRefuses) {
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
        EXPECT_EQ(CompileScript(c.source, code), c.compiles) << CompilerError;
        EXPECT_EQ(ToolCheck({(folder.Path() / c.name).string()}), c.compiles ? 0 : 1);
    }
}

TEST(ScriptTool, RunPrintsDebugLogAndCarriesOnPastOtherHostFunctions) {
    TempFolder folder;
    folder.Write("run.pas",
                 "begin\n  SetVisible(true);\n  DebugLog('visible? ' + IntToStr(Ord(IsVisible())));\n"
                 "end.\n");
    EXPECT_EQ(content::RunProgram(LUMORA_TOOL,
                                  {"script", "run", (folder.Path() / "run.pas").string()}),
              0);
}

}  // namespace
