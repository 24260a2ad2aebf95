#include "tools/commands.h"

// Not built yet: the command exists so that --help lists the family.
void AddContentCommand(CLI::App& app) {
    auto* command = app.add_subcommand("content", "sample content generation (not available yet)");
    command->callback([] { throw CLI::RuntimeError("lumora-tool content: not available yet", 1); });
}
