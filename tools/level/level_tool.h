#pragma once
// Helpers of `lumora-tool level`: script text conversion and the `scripts` subcommand.

#include <CLI/CLI.hpp>
#include <string>

// Script files are UTF-8 when they decode as such (and fit Windows-1252); otherwise their bytes
// are taken as Windows-1252 already.
std::string ScriptTextTo1252(const std::string& text);

void AddLevelScriptsCommand(CLI::App& level);
