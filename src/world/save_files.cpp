#include "world/save_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <random>

namespace fs = std::filesystem;

namespace {

constexpr const char* MANIFEST_MAGIC = "lumora-save-manifest 1";
constexpr std::size_t MAX_MANIFEST_FILES = 1000;

// A file descriptor closed on every path out.
class TFd {
  public:
    explicit TFd(int fd) : m_Fd(fd) {}
    ~TFd() {
        if (m_Fd >= 0) ::close(m_Fd);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return m_Fd; }
    // Closes now, reporting a failed close (a delayed write error shows there).
    bool Close() {
        const int fd = m_Fd;
        m_Fd = -1;
        return ::close(fd) == 0;
    }

  private:
    int m_Fd;
};

std::string SystemError(const std::string& what, const fs::path& path) {
    return what + " " + path.string() + ": " + std::strerror(errno);
}

bool SyncFolder(const fs::path& folder, std::string& error) {
    TFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() < 0 || ::fsync(fd.Get()) != 0) {
        error = SystemError("cannot flush folder", folder);
        return false;
    }
    return true;
}

bool WriteAll(int fd, std::span<const uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

// A new, exclusive temporary name beside `path`; -1 (errno set) when none can be made.
int CreateTemporary(const fs::path& path, fs::path& temporary) {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    for (int attempt = 0; attempt < 16; ++attempt) {
        char suffix[24];
        const auto end = std::to_chars(suffix, suffix + sizeof suffix, random(), 36).ptr;
        temporary = path;
        temporary += ".tmp-" + std::string(suffix, end);
        const int fd =
            ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Writes and flushes a temporary file beside `path`, leaving it for the caller to rename.
bool WriteTemporary(const fs::path& path, std::span<const uint8_t> bytes, fs::path& temporary,
                    std::string& error, bool flush = true) {
    TFd fd(CreateTemporary(path, temporary));
    if (fd.Get() < 0) {
        error = SystemError("cannot create a temporary file for", path);
        return false;
    }
    if (!WriteAll(fd.Get(), bytes) || (flush && ::fsync(fd.Get()) != 0) || !fd.Close()) {
        error = SystemError("cannot write", temporary);
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

bool RenameOver(const fs::path& from, const fs::path& to, std::string& error) {
    if (::rename(from.c_str(), to.c_str()) != 0) {
        error = SystemError("cannot rename over", to);
        ::unlink(from.c_str());
        return false;
    }
    return true;
}

// `to` becomes another name of `from`'s contents: a hard link where the file system has them,
// else a flushed copy; in both cases through a temporary name renamed over `to`.
bool LinkOver(const fs::path& from, const fs::path& to, std::string& error) {
    fs::path temporary = to;
    temporary += ".tmp-link";
    ::unlink(temporary.c_str());
    if (::link(from.c_str(), temporary.c_str()) != 0) {
        std::vector<uint8_t> bytes;
        if (!ReadWholeFile(from, bytes, error)) return false;
        if (!WriteTemporary(to, bytes, temporary, error)) return false;
    }
    if (!RenameOver(temporary, to, error)) return false;
    // Renaming one name of a file over another name of the same file succeeds and does
    // nothing, which leaves the temporary name behind when `to` already was `from`.
    ::unlink(temporary.c_str());
    return true;
}

fs::path BackupName(const fs::path& folder, const std::string& file) {
    return folder / (file + BACKUP_SUFFIX);
}

bool PlainFileName(std::string_view name) {
    if (name.empty() || name.size() > 255 || name == "." || name == "..") return false;
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || u < 0x20 || u == 0x7f) return false;
    }
    return true;
}

uint64_t Rotl(uint64_t x, int r) {
    return (x << r) | (x >> (64 - r));
}

uint64_t Load64(const uint8_t* at) {
    uint64_t value;
    std::memcpy(&value, at, 8);
    return value;
}

// The current pair becomes the backup; its manifest goes last, so a backup cut short by a
// crash does not verify (and the current pair, untouched, still does).
bool KeepAsBackup(const fs::path& folder, const TSaveManifest& previous, std::string& error) {
    for (const TManifestEntry& entry : previous.files) {
        if (!LinkOver(folder / entry.file, BackupName(folder, entry.file), error)) return false;
    }
    // The backup manifest is linked last, so that a crash before the flush below leaves a
    // backup that does not verify rather than one that lies.
    return LinkOver(folder / MANIFEST_FILE, BackupName(folder, MANIFEST_FILE), error) &&
           SyncFolder(folder, error);
}

}  // namespace

namespace {

constexpr uint64_t P1 = 0x9E3779B185EBCA87ULL;
constexpr uint64_t P2 = 0xC2B2AE3D27D4EB4FULL;

// The content hash over bytes given in pieces: four independent lanes keep the multiplier busy,
// each 8-byte word mixed with a multiply and a rotation; the lanes, the length and the last
// bytes are folded together at the end.
class TContentHasher {
  public:
    void Update(std::span<const uint8_t> bytes) {
        m_Total += bytes.size();
        const uint8_t* at = bytes.data();
        std::size_t left = bytes.size();
        if (m_Pending > 0) {
            const std::size_t take = std::min(left, BLOCK - m_Pending);
            std::memcpy(m_Block.data() + m_Pending, at, take);
            m_Pending += take;
            at += take;
            left -= take;
            if (m_Pending < BLOCK) return;
            Mix(m_Block.data());
            m_Pending = 0;
        }
        uint64_t a = m_Lane[0], b = m_Lane[1], c = m_Lane[2], d = m_Lane[3];
        while (left >= BLOCK) {
            a = Rotl(a + Load64(at) * P2, 31) * P1;
            b = Rotl(b + Load64(at + 8) * P2, 31) * P1;
            c = Rotl(c + Load64(at + 16) * P2, 31) * P1;
            d = Rotl(d + Load64(at + 24) * P2, 31) * P1;
            at += BLOCK;
            left -= BLOCK;
        }
        m_Lane = {a, b, c, d};
        std::memcpy(m_Block.data(), at, left);
        m_Pending = left;
    }

    uint64_t Finish() const {
        uint64_t h =
            Rotl(m_Lane[0], 1) + Rotl(m_Lane[1], 7) + Rotl(m_Lane[2], 12) + Rotl(m_Lane[3], 18);
        h += m_Total;
        const uint8_t* at = m_Block.data();
        std::size_t left = m_Pending;
        while (left >= 8) {
            h = Rotl(h ^ (Rotl(Load64(at) * P2, 31) * P1), 27) * P1 + P2;
            at += 8;
            left -= 8;
        }
        while (left > 0) {
            h = Rotl(h ^ (*at * P1), 11) * P2;
            ++at;
            --left;
        }
        h ^= h >> 33;
        h *= P2;
        h ^= h >> 29;
        return h;
    }

  private:
    static constexpr std::size_t BLOCK = 32;
    void Mix(const uint8_t* at) {
        for (int i = 0; i < 4; ++i) m_Lane[i] = Rotl(m_Lane[i] + Load64(at + 8 * i) * P2, 31) * P1;
    }
    std::array<uint64_t, 4> m_Lane = {P1 + P2, P2, 0, 0 - P1};
    std::array<uint8_t, BLOCK> m_Block{};
    std::size_t m_Pending = 0;
    uint64_t m_Total = 0;
};

// Whether `path` is a plain file of `size` bytes whose content hash is `hash`, read in pieces
// so that checking a large copy needs no buffer of its size.
bool FileMatches(const fs::path& path, uint64_t size, uint64_t hash, std::string& error) {
    TFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (fd.Get() < 0 || ::fstat(fd.Get(), &info) != 0) {
        error = SystemError("cannot open", path);
        return false;
    }
    if (!S_ISREG(info.st_mode) || static_cast<uint64_t>(info.st_size) != size) return false;
    static thread_local std::vector<uint8_t> piece(1 << 20);
    TContentHasher hasher;
    for (;;) {
        const ssize_t got = ::read(fd.Get(), piece.data(), piece.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = SystemError("cannot read", path);
            return false;
        }
        if (got == 0) break;
        hasher.Update({piece.data(), static_cast<std::size_t>(got)});
    }
    return hasher.Finish() == hash;
}

}  // namespace

uint64_t ContentHash(std::span<const uint8_t> bytes) {
    TContentHasher hasher;
    hasher.Update(bytes);
    return hasher.Finish();
}

const TManifestEntry* TSaveManifest::Find(std::string_view file) const {
    for (const TManifestEntry& entry : files) {
        if (entry.file == file) return &entry;
    }
    return nullptr;
}

std::string EncodeManifest(const TSaveManifest& manifest) {
    std::string text = std::string(MANIFEST_MAGIC) + "\n";
    text += "generation " + std::to_string(manifest.generation) + "\n";
    for (const TManifestEntry& entry : manifest.files) {
        char hash[17];
        const auto end = std::to_chars(hash, hash + 16, entry.hash, 16).ptr;
        text += "file " + std::to_string(entry.size) + " " + std::string(hash, end) + " " +
                entry.file + "\n";
    }
    text += "end\n";
    return text;
}

bool DecodeManifest(std::string_view text, TSaveManifest& out, std::string& error) {
    out = TSaveManifest{};
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t newline = text.find('\n');
        if (newline == std::string_view::npos) {
            error = "manifest does not end with a line break";
            return false;
        }
        lines.push_back(text.substr(0, newline));
        text.remove_prefix(newline + 1);
    }
    if (lines.size() < 3 || lines.front() != MANIFEST_MAGIC || lines.back() != "end") {
        error = "not a complete manifest";
        return false;
    }
    auto number = [](std::string_view word, uint64_t& value, int base) {
        const auto result = std::from_chars(word.data(), word.data() + word.size(), value, base);
        return !word.empty() && result.ec == std::errc() && result.ptr == word.data() + word.size();
    };
    const std::string_view generation = lines[1];
    if (!generation.starts_with("generation ") ||
        !number(generation.substr(11), out.generation, 10)) {
        error = "bad manifest generation";
        return false;
    }
    if (lines.size() - 3 > MAX_MANIFEST_FILES) {
        error = "too many files in the manifest";
        return false;
    }
    for (std::size_t i = 2; i + 1 < lines.size(); ++i) {
        std::string_view line = lines[i];
        TManifestEntry entry;
        if (!line.starts_with("file ")) {
            error = "bad manifest line " + std::to_string(i + 1);
            return false;
        }
        line.remove_prefix(5);
        const std::size_t sizeEnd = line.find(' ');
        const std::size_t hashEnd =
            sizeEnd == std::string_view::npos ? sizeEnd : line.find(' ', sizeEnd + 1);
        if (hashEnd == std::string_view::npos || !number(line.substr(0, sizeEnd), entry.size, 10) ||
            !number(line.substr(sizeEnd + 1, hashEnd - sizeEnd - 1), entry.hash, 16) ||
            !PlainFileName(line.substr(hashEnd + 1)) || out.Find(line.substr(hashEnd + 1))) {
            error = "bad manifest line " + std::to_string(i + 1);
            return false;
        }
        entry.file = std::string(line.substr(hashEnd + 1));
        out.files.push_back(std::move(entry));
    }
    if (out.Find(PROGRESS_FILE) == nullptr) {
        error = "the manifest does not name progress.save";
        return false;
    }
    return true;
}

bool ReadWholeFile(const fs::path& path, std::vector<uint8_t>& out, std::string& error) {
    TFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (fd.Get() < 0 || ::fstat(fd.Get(), &info) != 0) {
        error = SystemError("cannot open", path);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        error = path.string() + " is not a file";
        return false;
    }
    out.resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t got = ::read(fd.Get(), out.data() + done, out.size() - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = SystemError("cannot read", path);
            return false;
        }
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    out.resize(done);
    return true;
}

bool WriteFileDurably(const fs::path& path, std::span<const uint8_t> bytes, std::string& error) {
    fs::path temporary;
    if (!WriteTemporary(path, bytes, temporary, error)) return false;
    if (!RenameOver(temporary, path, error)) return false;
    return SyncFolder(path.parent_path(), error);
}

TPairCheck CheckPair(const fs::path& folder, bool backup) {
    TPairCheck check;
    const std::string suffix = backup ? BACKUP_SUFFIX : "";
    const fs::path progress = folder / (std::string(PROGRESS_FILE) + suffix);
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(progress, ec))) {
        check.reason = progress.string() + " does not exist";
        return check;
    }
    std::vector<uint8_t> text;
    std::string error;
    const fs::path manifestPath = folder / (std::string(MANIFEST_FILE) + suffix);
    if (!fs::exists(fs::symlink_status(manifestPath, ec))) {
        check.state = TPairState::Unchecked;
        return check;
    }
    check.state = TPairState::Broken;
    if (!ReadWholeFile(manifestPath, text, error) ||
        !DecodeManifest({reinterpret_cast<const char*>(text.data()), text.size()}, check.manifest,
                        error)) {
        check.reason = error;
        return check;
    }
    for (const TManifestEntry& entry : check.manifest.files) {
        const fs::path file = folder / (entry.file + suffix);
        error.clear();
        if (!FileMatches(file, entry.size, entry.hash, error)) {
            check.reason = !error.empty()
                               ? error
                               : file.filename().string() + " is not the file of generation " +
                                     std::to_string(check.manifest.generation);
            return check;
        }
    }
    check.state = TPairState::Whole;
    return check;
}

bool SavePair(const fs::path& folder, const TSaveManifest& previous, bool& currentIsWhole,
              std::span<const TSaveFile> changed, TSaveManifest& written, std::string& error) {
    // 1. The current pair becomes the backup; its manifest goes last, so a backup cut short
    //    by a crash does not verify (and the current pair, untouched, still does).
    error.clear();
    if (currentIsWhole && !KeepAsBackup(folder, previous, error)) {
        // The current pair is not what its manifest says (a file went missing behind our
        // back): it is no backup worth keeping, and the new pair is written all the same.
        error = "the previous save could not be kept as the backup: " + error;
        currentIsWhole = false;
    }
    // The new files, each whole on the disk before any replaces its old name.
    TSaveManifest next;
    next.generation = previous.generation + 1;
    std::vector<fs::path> temporaries;
    auto discard = [&temporaries] {
        for (const fs::path& temporary : temporaries) ::unlink(temporary.c_str());
    };
    for (const TSaveFile& file : changed) {
        if (!PlainFileName(file.file)) {
            error = "not a file name: \"" + file.file + "\"";
            discard();
            return false;
        }
        fs::path temporary;
        if (!WriteTemporary(folder / file.file, file.bytes, temporary, error)) {
            discard();
            return false;
        }
        temporaries.push_back(temporary);
        next.files.push_back({file.file, file.bytes.size(), ContentHash(file.bytes)});
    }
    for (const TManifestEntry& entry : previous.files) {
        if (next.Find(entry.file) == nullptr) next.files.push_back(entry);
    }
    // From the first rename on, the current pair is a mix until the manifest names it.
    currentIsWhole = false;
    for (std::size_t i = 0; i < temporaries.size(); ++i) {
        if (!RenameOver(temporaries[i], folder / changed[i].file, error)) {
            temporaries.erase(temporaries.begin(), temporaries.begin() + static_cast<long>(i) + 1);
            discard();
            return false;
        }
    }
    // The manifest that ties them together.
    // Its content needs no flush of its own: a manifest cut short by a power loss does not parse,
    // and the load then takes the backup, which the flush of the folder before made safe.
    const std::string manifest = EncodeManifest(next);
    fs::path temporary;
    if (!WriteTemporary(folder / MANIFEST_FILE,
                        {reinterpret_cast<const uint8_t*>(manifest.data()), manifest.size()},
                        temporary, error, false) ||
        !RenameOver(temporary, folder / MANIFEST_FILE, error) || !SyncFolder(folder, error)) {
        return false;
    }
    written = std::move(next);
    currentIsWhole = true;
    return true;
}

bool RestoreBackupPair(const fs::path& folder, const TSaveManifest& backup, std::string& error) {
    for (const TManifestEntry& entry : backup.files) {
        if (!LinkOver(BackupName(folder, entry.file), folder / entry.file, error)) return false;
    }
    if (!SyncFolder(folder, error)) return false;
    return LinkOver(BackupName(folder, MANIFEST_FILE), folder / MANIFEST_FILE, error) &&
           SyncFolder(folder, error);
}

void RemoveLeftoverTemporaries(const fs::path& folder) {
    std::error_code ec;
    std::vector<fs::path> leftovers;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find(".tmp-") != std::string::npos && entry.is_regular_file(ec) &&
            !entry.is_symlink(ec)) {
            leftovers.push_back(entry.path());
        }
    }
    for (const fs::path& leftover : leftovers) fs::remove(leftover, ec);
}
