#include "tools/commands.h"

// Not built yet: the command exists so that --help lists the family.
void AddLevelCommand(CLI::App& app) {
    auto* command = app.add_subcommand("level", "screen-set files (not available yet)");
    command->callback([] { throw CLI::RuntimeError("lumora-tool level: not available yet", 1); });
}
