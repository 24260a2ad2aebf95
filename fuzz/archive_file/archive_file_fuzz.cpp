// An archive read from a real file, through the same reads the game makes: any bytes are
// refused or give exactly what the same bytes give from memory, entry by entry, whether an
// entry is read whole or copied out in pieces.

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/archive/pak_format.h"

namespace {

namespace fs = std::filesystem;

void Check(bool condition) {
    if (!condition) std::abort();
}

// A scratch folder of this run: the archive file and the file entries are copied into.
const fs::path& Scratch() {
    static const fs::path folder = [] {
        std::string pattern = (fs::temp_directory_path() / "lumora-pak-fuzz-XXXXXX").string();
        Check(::mkdtemp(pattern.data()) != nullptr);
        return fs::path(pattern);
    }();
    return folder;
}

void WriteFile(const fs::path& path, const uint8_t* data, size_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    Check(fd >= 0);
    Check(size == 0 || ::write(fd, data, size) == static_cast<ssize_t>(size));
    ::close(fd);
}

std::vector<uint8_t> Copied(const lumora::TPakReader& reader, const lumora::TPakEntry& entry) {
    const fs::path out = Scratch() / "entry";
    const int fd = ::open(out.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    Check(fd >= 0);
    std::string error;
    Check(reader.CopyEntryTo(entry, fd, error));
    std::vector<uint8_t> bytes(entry.FileLength);
    Check(::pread(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()));
    ::close(fd);
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path archive = Scratch() / "data.pak";
    WriteFile(archive, data, size);
    lumora::TPakReader file, memory;
    std::string fileError, memoryError;
    const bool opened = file.Open(archive, "7", fileError);
    Check(opened == memory.OpenMemory(std::vector<uint8_t>(data, data + size), "7", memoryError));
    Check(fileError == memoryError);
    if (!opened) return 0;
    Check(file.Entries().size() == memory.Entries().size());
    std::vector<uint8_t> fromFile, fromMemory;
    for (size_t i = 0; i < file.Entries().size(); ++i) {
        const lumora::TPakEntry& entry = file.Entries()[i];
        Check(entry.FileName == memory.Entries()[i].FileName);
        Check(file.ReadEntry(entry, fromFile, fileError));
        Check(memory.ReadEntry(memory.Entries()[i], fromMemory, memoryError));
        Check(fromFile == fromMemory);
        Check(Copied(file, entry) == fromFile);
        Check(file.Find(entry.FileName) != nullptr);
    }
    return 0;
}
