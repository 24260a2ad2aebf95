/*
 * Implements positioned binary file I/O over POSIX descriptors, plus small helpers used by the
 * saved-data formats. Each read or write goes through pread or pwrite at an explicit offset, so a
 * handle carries no file cursor. The handle's cached size bounds every read and grows with every
 * write. String lists are stored as a little-endian count followed by fixed 256-byte records.
 * Content names pass through a process-wide resolver that callers may replace at any time, guarded
 * by a mutex.
 */
#include "base/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <mutex>
#include <utility>

#include "base/log.h"

namespace {

// Guards g_Resolver: SetFileSourceResolver replaces it under this lock, and ResolveFileSource
// copies it under the same lock.
std::mutex g_ResolverLock;
TFileSourceResolver g_Resolver;

// A failing fstat reports size 0, which puts every later read of a nonzero length out of range.
int64_t FileSizeOf(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return 0;
    return info.st_size;
}

// The byte order is fixed whatever the host uses: 0x00000102 becomes the bytes 02 01 00 00.
void PutLE32(uint8_t* out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t GetLE32(const uint8_t* in) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(in[i]) << (8 * i);
    return value;
}

// Bytes per encoded string: one length byte plus up to 255 characters.
constexpr int64_t STRING_RECORD = 256;

}  // namespace

TFileHandle::~TFileHandle() {
    Close();
}

// The moved-from handle is left at fd -1, so its destructor closes nothing.
TFileHandle::TFileHandle(TFileHandle&& other) noexcept
    : m_Fd(std::exchange(other.m_Fd, -1)), m_Size(std::exchange(other.m_Size, 0)) {}

TFileHandle& TFileHandle::operator=(TFileHandle&& other) noexcept {
    // The self-check keeps Close from shutting the descriptor that is about to be kept.
    if (this != &other) {
        Close();
        m_Fd = std::exchange(other.m_Fd, -1);
        m_Size = std::exchange(other.m_Size, 0);
    }
    return *this;
}

void TFileHandle::Close() {
    if (m_Fd >= 0) ::close(m_Fd);
    m_Fd = -1;
    m_Size = 0;
}

std::string ToNativePath(std::string_view filename) {
    std::string path(filename);
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

bool OpenFichier(std::string_view filename, TFileHandle& handle, int64_t& longueur) {
    handle.Close();
    longueur = 0;
    std::string path = ToNativePath(filename);
    // O_TRUNC empties any existing file, so the reported size is 0 whenever the open succeeds; the
    // handle's size then grows as WriteFichier writes.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    handle.m_Fd = fd;
    handle.m_Size = longueur = FileSizeOf(fd);
    return true;
}

bool OpenFichierRead(std::string_view filename, TFileHandle& handle, int64_t& longueur) {
    handle.Close();
    longueur = 0;
    std::string path = ToNativePath(filename);
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    handle.m_Fd = fd;
    handle.m_Size = longueur = FileSizeOf(fd);
    return true;
}

void CloseFichier(TFileHandle& handle) {
    handle.Close();
}

void ReadFichier(void* PointerDest, TFileHandle& handle, int64_t position, int64_t nombre) {
    // The bounds are tested by subtraction so that position + nombre cannot overflow: with a size
    // of 100 and position 90, nombre 10 passes and nombre 11 throws.
    if (!handle.IsOpen() || position < 0 || nombre < 0 || position > handle.m_Size ||
        nombre > handle.m_Size - position) {
        throw EFileError("Error reading out of EOF");
    }
    auto* dest = static_cast<char*>(PointerDest);
    while (nombre > 0) {
        // pread may return fewer bytes than asked, so the loop continues from where it stopped;
        // EINTR retries without moving.
        ssize_t got = ::pread(handle.m_Fd, dest, static_cast<size_t>(nombre), position);
        if (got < 0 && errno == EINTR) continue;
        // The file shrank under us: the bytes promised by its size are not there.
        if (got <= 0) throw EFileError("Error reading out of EOF");
        dest += got;
        position += got;
        nombre -= got;
    }
}

void WriteFichier(const void* source, TFileHandle& handle, int64_t position, int64_t count) {
    if (!handle.IsOpen() || position < 0 || count < 0) throw EFileError("Error writing file");
    const auto* from = static_cast<const char*>(source);
    int64_t at = position;
    int64_t left = count;
    while (left > 0) {
        ssize_t put = ::pwrite(handle.m_Fd, from, static_cast<size_t>(left), at);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) throw EFileError(std::string("Error writing file: ") + std::strerror(errno));
        from += put;
        at += put;
        left -= put;
    }
    // The size only grows: writing 10 bytes at 95 into a 100-byte file gives 105, while writing
    // inside the file leaves 100.
    handle.m_Size = std::max(handle.m_Size, position + count);
}

void WriteVariable(const void* source, TFileHandle& handle, int64_t& position, int64_t size) {
    WriteFichier(source, handle, position, size);
    position += size;
}

void ReadVariable(void* dest, TFileHandle& handle, int64_t& position, int64_t size) {
    ReadFichier(dest, handle, position, size);
    position += size;
}

void EncodeStringList(const std::vector<std::string>& list, TFileHandle& handle,
                      int64_t& position) {
    std::array<uint8_t, 4> count{};
    PutLE32(count.data(), static_cast<uint32_t>(list.size()));
    WriteVariable(count.data(), handle, position, 4);
    for (const std::string& item : list) {
        std::array<uint8_t, STRING_RECORD> record{};
        // Example: a 300-character item is stored with length byte 255 and its first 255
        // characters; a 3-character item leaves bytes 4 to 255 zero.
        size_t length = std::min<size_t>(item.size(), STRING_RECORD - 1);
        record[0] = static_cast<uint8_t>(length);
        std::memcpy(record.data() + 1, item.data(), length);
        WriteVariable(record.data(), handle, position, STRING_RECORD);
    }
}

void DecodeStringList(std::vector<std::string>& list, TFileHandle& handle, int64_t& position) {
    std::array<uint8_t, 4> countBytes{};
    ReadVariable(countBytes.data(), handle, position, 4);
    int64_t count = GetLE32(countBytes.data());
    // Rejects a count the remaining bytes cannot hold before anything is read: with 996 bytes left
    // after the count, at most 3 records fit, so a count of 4 throws.
    if (count > (handle.Size() - position) / STRING_RECORD) {
        throw EFileError("Error reading out of EOF");
    }
    for (int64_t i = 0; i < count; ++i) {
        std::array<uint8_t, STRING_RECORD> record{};
        ReadVariable(record.data(), handle, position, STRING_RECORD);
        // The length byte bounds the copy, so the zero fill after the text is ignored.
        list.emplace_back(reinterpret_cast<const char*>(record.data() + 1), record[0]);
    }
}

// Empty pieces are kept: ",a," split on ',' gives "", "a", "". An empty text gives one empty
// string.
void SplitString(char delimiter, std::string_view text, std::vector<std::string>& list) {
    list.clear();
    size_t start = 0;
    while (true) {
        size_t end = text.find(delimiter, start);
        list.emplace_back(text.substr(start, end - start));
        if (end == std::string_view::npos) return;
        start = end + 1;
    }
}

void SetFileSourceResolver(TFileSourceResolver vResolver) {
    std::lock_guard lock(g_ResolverLock);
    g_Resolver = std::move(vResolver);
}

std::string ResolveFileSource(const std::string& name) {
    // The resolver is copied and then called outside the lock, so a slow resolver does not block
    // SetFileSourceResolver, and a resolver that calls it does not deadlock.
    TFileSourceResolver resolver;
    {
        std::lock_guard lock(g_ResolverLock);
        resolver = g_Resolver;
    }
    return resolver ? resolver(name) : ToNativePath(name);
}

bool FileCopy(const std::string& sourceFile, const std::string& destFile) {
    // Only the source goes through the resolver; the destination name is used as given, apart from
    // the backslash conversion inside OpenFichier.
    std::string source = ResolveFileSource(sourceFile);
    try {
        TFileHandle in;
        int64_t size = 0;
        if (source.empty() || !OpenFichierRead(source, in, size)) {
            Log.LogError("FileCopy: cannot open " + sourceFile, "FileCopy");
            return false;
        }
        // The whole file is held in memory between the read and the write.
        std::vector<char> bytes(static_cast<size_t>(size));
        ReadFichier(bytes.data(), in, 0, size);
        TFileHandle out;
        int64_t ignored = 0;
        if (!OpenFichier(destFile, out, ignored)) {
            Log.LogError("FileCopy: cannot create " + destFile, "FileCopy");
            return false;
        }
        WriteFichier(bytes.data(), out, 0, size);
        return true;
    } catch (const std::exception& error) {
        Log.LogError(std::string("FileCopy: ") + error.what(), "FileCopy");
        return false;
    }
}

uint64_t getUsedRAM() {
    std::ifstream statm("/proc/self/statm");
    uint64_t totalPages = 0;
    uint64_t residentPages = 0;
    // /proc/self/statm lists program size, then resident set, both in pages; a missing or
    // unparsable file gives 0.
    if (!(statm >> totalPages >> residentPages)) return 0;
    return residentPages * static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
}

uint64_t getTotalRAM() {
    long pages = ::sysconf(_SC_PHYS_PAGES);
    long pageSize = ::sysconf(_SC_PAGESIZE);
    // sysconf reports -1 when a value is unavailable, and that case is mapped to 0.
    if (pages <= 0 || pageSize <= 0) return 0;
    return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
}
