/*
 * Gives a test its own uniquely named folder under the system temp directory, writes files into it
 * by relative path, and removes it with its contents when the object is destroyed; ReadFile reads
 * a file back whole.
 */
#pragma once
// A scratch folder under the test's TMPDIR, removed when the test ends.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

class TempFolder {
  public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "content-XXXXXX").string();
        // mkdtemp rewrites the six X characters in the buffer in place, which is why the pattern
        // is a mutable string.
        m_Path = mkdtemp(pattern.data());
    }
    ~TempFolder() {
        std::error_code ignored;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(m_Path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return m_Path; }

    void Write(const std::filesystem::path& relative, const std::string& bytes) const {
        // Parent folders are made first, so nested paths such as "a/b.txt" can be written.
        std::filesystem::create_directories((m_Path / relative).parent_path());
        std::ofstream(m_Path / relative, std::ios::binary) << bytes;
    }

  private:
    std::filesystem::path m_Path;
};

inline std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}
