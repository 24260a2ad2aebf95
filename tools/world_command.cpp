#include "tools/commands.h"

// Not built yet: the command exists so that --help lists the family.
void AddWorldCommand(CLI::App& app) {
    auto* command = app.add_subcommand("world", "world definition checks (not available yet)");
    command->callback([] { throw CLI::RuntimeError("lumora-tool world: not available yet", 1); });
}
