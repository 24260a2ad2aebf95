// lumora-tool: archives, labels, scripts, screen sets, particles, saved games and the sample
// content, for content authors.

#include <CLI/CLI.hpp>

#include "tools/commands.h"

int main(int argc, char** argv) {
    CLI::App app{"lumora-tool: the content author's toolbox for Lumora data", "lumora-tool"};
    app.require_subcommand(1);
    AddPakCommand(app);
    AddLabelsCommand(app);
    AddScriptCommand(app);
    AddLevelCommand(app);
    AddWorldCommand(app);
    AddContentCommand(app);
    AddParticlesCommand(app);
    AddSaveCommand(app);
    CLI11_PARSE(app, argc, argv);
    return 0;
}
