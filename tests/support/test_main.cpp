// Entry point of every unit-test executable. CTest runs each test in its own process and
// several at once, so each process gets private scratch folders: a test may use fixed names
// under the temporary or storage folder without racing a neighbour that uses the same names.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// Creates a fresh folder under the inherited TMPDIR and points the XDG folders and TMPDIR into it.
fs::path EnterPrivateFolders() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = (fs::path(base != nullptr ? base : "/tmp") / "run-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("test scratch folder");
        return {};
    }
    const fs::path root = pattern;
    for (const char* sub : {"data", "run", "tmp"}) fs::create_directory(root / sub);
    chmod((root / "run").c_str(), 0700);
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
    setenv("TMPDIR", (root / "tmp").c_str(), 1);
    return root;
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const fs::path root = EnterPrivateFolders();
    // Tests never open a real sound device (a machine without one would fail them); a test that
    // wants another driver, such as SDL's disk writer, sets it itself.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const int result = RUN_ALL_TESTS();
    std::error_code ignored;
    if (!root.empty()) fs::remove_all(root, ignored);
    return result;
}
