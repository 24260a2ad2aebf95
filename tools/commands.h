#pragma once
// One registration function per command family of lumora-tool. Each adds its subcommands to the
// application and installs their callbacks; a callback reports failure by throwing
// CLI::RuntimeError with the exit code to use.

#include <CLI/CLI.hpp>

void AddPakCommand(CLI::App& app);
void AddLabelsCommand(CLI::App& app);
void AddScriptCommand(CLI::App& app);
void AddLevelCommand(CLI::App& app);
void AddWorldCommand(CLI::App& app);
void AddContentCommand(CLI::App& app);
void AddParticlesCommand(CLI::App& app);
void AddSaveCommand(CLI::App& app);
