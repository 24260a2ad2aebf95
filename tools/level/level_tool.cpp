/*
 * Converts script text to Windows-1252 and provides `level scripts`, which reads a screen set,
 * compiles each item that has script source and prints the compiler's messages for each item,
 * tagged with its key.
 */
#include "tools/level/level_tool.h"

#include <algorithm>
#include <iostream>

#include "story/script_host.h"
#include "world/level_file.h"
#include "world/text_1252.h"

std::string ScriptTextTo1252(const std::string& text) {
    auto converted = lumora::text::Utf8To1252(text);
    // When the text is not convertible, its bytes are returned as they are.
    return converted ? *converted : text;
}

namespace {

// Compiles every item's script; prints one line per message of each failing item.
int CheckScripts(const std::string& file) {
    auto lvl = std::make_unique<TLevelCoreStuff>();
    if (!ReadScreenSetFile(file, *lvl)) {
        std::cerr << "lumora-tool level scripts: cannot read " << file << "\n";
        throw CLI::RuntimeError(1);
    }
    int failures = 0;
    int compiledCount = 0;
    for (const TItemCoreStuff& it : lvl->item) {
        // Items without script source are skipped and not counted as compiled.
        if (it.source.size < 1) continue;
        std::string code;
        const std::string source = CodeToString(it.source);
        const bool compiled = CompileScript(source, code);
        ++compiledCount;
        // CompileScript fills the shared CompilerErrorList; a script that compiles but leaves
        // messages prints them as warnings without counting as a failure.
        if (compiled && CompilerErrorList.empty()) continue;
        if (!compiled) ++failures;
        for (const TCompilerErrorEntry& entry : CompilerErrorList) {
            // Item keys and messages are held in Windows-1252 and are converted to UTF-8 for the
            // terminal.
            std::cout << lumora::text::Utf8From1252(it.key.key.View()) << ":" << entry.line << ":"
                      << entry.col << ": " << (compiled ? "warning: " : "error: ")
                      << lumora::text::Utf8From1252(entry.error) << "\n";
        }
    }
    std::cout << compiledCount << " scripts compiled, " << failures << " failed\n";
    return failures;
}

}  // namespace

void AddLevelScriptsCommand(CLI::App& level) {
    auto file = std::make_shared<std::string>();
    auto* scripts = level.add_subcommand(
        "scripts", "compile every item's script and list the failures (item:line:column: message)");
    scripts->add_option("FILE", *file, "screen-set file")->required();
    scripts->callback([file] {
        // Exit code 1 when at least one script failed to compile.
        if (CheckScripts(*file) > 0) throw CLI::RuntimeError(1);
    });
}
