#pragma once
// Runs another program with fixed arguments (no shell, so no word in them is ever interpreted)
// and waits for it; its output goes to ours.

#include <filesystem>
#include <string>
#include <vector>

namespace content {

// The program's exit code, or -1 when it could not be started or did not exit normally.
int RunProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments);

}  // namespace content
