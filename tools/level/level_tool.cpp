#include "tools/level/level_tool.h"

#include "world/text_1252.h"

std::string ScriptTextTo1252(const std::string& text) {
    auto converted = lumora::text::Utf8To1252(text);
    return converted ? *converted : text;
}

void AddLevelScriptsCommand(CLI::App& level) {
    auto* scripts =
        level.add_subcommand("scripts", "compile every item's script and list failures");
    scripts->callback(
        [] { throw CLI::RuntimeError("lumora-tool level scripts: not available yet", 1); });
}
