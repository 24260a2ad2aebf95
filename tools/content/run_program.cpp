/*
 * Starts a program directly, without a shell, with an argv made of its path followed by the given
 * words, and with this process's environment. It then waits for that child and turns its status
 * into an exit code.
 */
#include "tools/content/run_program.h"

#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>

extern char** environ;

namespace content {

int RunProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
    std::vector<std::string> words{program.string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // The argv pointers point into `words`, so `words` must stay unchanged until posix_spawn
    // returns; the final null ends the list.
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    // posix_spawn does not search PATH, so `program` must name the file itself.
    if (posix_spawn(&child, words[0].c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace content
