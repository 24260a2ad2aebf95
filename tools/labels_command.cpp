#include "tools/commands.h"

// Not built yet: the command exists so that --help lists the family.
void AddLabelsCommand(CLI::App& app) {
    auto* command = app.add_subcommand("labels", "label files (not available yet)");
    command->callback([] { throw CLI::RuntimeError("lumora-tool labels: not available yet", 1); });
}
