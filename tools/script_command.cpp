#include "tools/commands.h"

// Not built yet: the command exists so that --help lists the family.
void AddScriptCommand(CLI::App& app) {
    auto* command = app.add_subcommand("script", "item scripts (not available yet)");
    command->callback([] { throw CLI::RuntimeError("lumora-tool script: not available yet", 1); });
}
