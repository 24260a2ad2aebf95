#include "tools/commands.h"

// Not built yet: the command exists so that --help lists the family.
void AddPakCommand(CLI::App& app) {
    auto* command = app.add_subcommand("pak", "data archives (not available yet)");
    command->callback([] { throw CLI::RuntimeError("lumora-tool pak: not available yet", 1); });
}
