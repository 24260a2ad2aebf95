/*
 * Writes the bytes to the target's name plus ".raw", flushes them with fsync, then renames that
 * file over the target. Reading sizes the buffer from the file's current length and fills it with
 * a single read. Every failed step is passed to vFail.
 */
#include "bench/support/raw_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace bench {

void RawWrite(const std::filesystem::path& vPath, const std::vector<uint8_t>& vBytes,
              TFailure vFail) {
    const std::filesystem::path temporary = vPath.string() + ".raw";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 ||
        ::write(fd, vBytes.data(), vBytes.size()) != static_cast<ssize_t>(vBytes.size()) ||
        ::fsync(fd) != 0) {
        vFail("raw write failed");
    }
    ::close(fd);
    if (std::rename(temporary.c_str(), vPath.c_str()) != 0) vFail("raw rename failed");
}

std::vector<uint8_t> RawRead(const std::filesystem::path& vPath, TFailure vFail) {
    std::vector<uint8_t> bytes(std::filesystem::file_size(vPath));
    const int fd = ::open(vPath.c_str(), O_RDONLY);
    // A short read, such as from a file that shrank after file_size, counts as a failure.
    if (fd < 0 || ::read(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        vFail("raw read failed");
    ::close(fd);
    return bytes;
}

}  // namespace bench
