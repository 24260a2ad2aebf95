/*
 * Reads and writes the archive format. A fixed header holds a signature plus the directory's
 * offset and length. Entry data is XORed with a repeating key. The directory is a run of
 * fixed-size sections, each holding a name, an offset and a length. TPakReader works either on a
 * file descriptor read with pread or on an in-memory copy. Open or OpenMemory parses and
 * bounds-checks the whole directory and builds a case-insensitive name index, which Find,
 * ReadEntry and CopyEntryTo then use. WritePak builds an archive in a temporary file and renames
 * it into place.
 */
#include "platform/archive/pak_format.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "base/text.h"

namespace fs = std::filesystem;

namespace lumora {

namespace {

// Extraction copies at most 1 MiB at a time.
constexpr size_t COPY_CHUNK = 1 << 20;
// Offsets and lengths are signed 32-bit numbers in the format's own reader.
constexpr uint32_t PAK_MAX_POSITION = 0x7FFFFFFFu;

// Little-endian, so bytes 01 00 00 00 read as 1.
uint32_t GetLE32(const uint8_t* in) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(in[i]) << (8 * i);
    return value;
}

void PutLE32(uint8_t* out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Retries on EINTR and continues after short writes. A zero-byte write counts as failure, so the
// loop cannot spin.
bool WriteAll(int fd, const uint8_t* data, size_t count) {
    while (count > 0) {
        ssize_t put = ::write(fd, data, count);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        data += put;
        count -= static_cast<size_t>(put);
    }
    return true;
}

// Every reader and the writer cut keys the same way, so both sides use the same bytes.
std::string_view ClampKey(std::string_view key) {
    return key.substr(0, PAK_MAX_KEY);
}

}  // namespace

// The key byte for each data byte depends on its absolute position in the entry, so chunks can be
// handled separately. For example, with a 3-byte key, byte 4 uses key[1] whether it is processed
// alone at position 4 or within the whole entry. Applying the same call twice restores the data.
void ScrambleBytes(std::span<uint8_t> bytes, uint64_t position, std::string_view key) {
    key = ClampKey(key);
    // An empty key leaves the data unchanged.
    if (key.empty()) return;
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] ^= static_cast<uint8_t>(key[(position + i) % key.size()]);
    }
}

std::string PakLookupName(std::string_view name) {
    // Lookups ignore surrounding whitespace and letter case.
    return UpperCase1252(Trim(name));
}

TPakReader::~TPakReader() {
    Close();
}

void TPakReader::Close() {
    // Close resets every field, so it can run on an unopened reader and before each open.
    if (m_Fd >= 0) ::close(m_Fd);
    m_Fd = -1;
    m_InMemory = false;
    m_Memory.clear();
    m_Size = 0;
    m_Entries.clear();
    m_ByName.clear();
}

bool TPakReader::Open(const fs::path& vPath, std::string_view vKey, std::string& error) {
    Close();
    int fd = ::open(vPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open " + vPath.string() + ": " + std::strerror(errno);
        return false;
    }
    // The size comes from seeking to the end, and a failure leaves it at 0, which the header read
    // then rejects. pread ignores the file position, so no rewind is needed.
    off_t size = ::lseek(fd, 0, SEEK_END);
    m_Fd = fd;
    m_Size = size < 0 ? 0 : static_cast<uint64_t>(size);
    m_Key = std::string(ClampKey(vKey));
    if (!ParseDirectory(error)) {
        Close();
        return false;
    }
    return true;
}

bool TPakReader::OpenMemory(std::vector<uint8_t> vBytes, std::string_view vKey,
                            std::string& error) {
    Close();
    m_Memory = std::move(vBytes);
    m_InMemory = true;
    m_Size = m_Memory.size();
    m_Key = std::string(ClampKey(vKey));
    if (!ParseDirectory(error)) {
        Close();
        return false;
    }
    return true;
}

bool TPakReader::ReadAt(uint64_t offset, void* dest, size_t count) const {
    // The test never computes offset + count, so it cannot overflow. For example, with a 100-byte
    // archive, offset 90 and count 20 fail because 20 > 10.
    if (offset > m_Size || count > m_Size - offset) return false;
    if (m_InMemory) {
        if (count > 0) std::memcpy(dest, m_Memory.data() + offset, count);
        return true;
    }
    auto* to = static_cast<uint8_t*>(dest);
    while (count > 0) {
        // pread reads at an explicit offset and loops over short reads. A return of 0 (end of
        // file) counts as failure.
        ssize_t got = ::pread(m_Fd, to, count, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        to += got;
        offset += static_cast<uint64_t>(got);
        count -= static_cast<size_t>(got);
    }
    return true;
}

bool TPakReader::ParseDirectory(std::string& error) {
    std::array<uint8_t, PAK_HEADER_SIZE> header{};
    if (!ReadAt(0, header.data(), header.size())) {
        error = "archive too short for its header";
        return false;
    }
    if (std::memcmp(header.data(), PAK_SIGNATURE.data(), PAK_SIGNATURE.size()) != 0) {
        error = "not an archive (bad signature)";
        return false;
    }
    // Header fields are little-endian: the directory offset starts at byte 7 and its length at
    // byte 11.
    uint32_t dirOffset = GetLE32(header.data() + 7);
    uint32_t dirLength = GetLE32(header.data() + 11);
    if (dirOffset > PAK_MAX_POSITION) {
        error = "directory offset " + std::to_string(dirOffset) + " lies beyond the " +
                std::to_string(PAK_MAX_POSITION) + " bytes an archive can address";
        return false;
    }
    if (dirLength > PAK_MAX_POSITION) {
        error = "directory length " + std::to_string(dirLength) + " is larger than the " +
                std::to_string(PAK_MAX_POSITION) + " bytes an archive can address";
        return false;
    }
    // The stored length counts PAK_DIR_LENGTH_UNIT per entry rather than real bytes, so 192 means
    // three entries.
    if (dirLength % PAK_DIR_LENGTH_UNIT != 0) {
        error = "directory length " + std::to_string(dirLength) + " is not a multiple of 64";
        return false;
    }
    uint64_t count = dirLength / PAK_DIR_LENGTH_UNIT;
    // The check divides rather than multiplies, so count times the section size cannot overflow.
    // All sections must fit between dirOffset and the end of the file.
    if (dirOffset > m_Size || count > (m_Size - dirOffset) / PAK_DIR_SECTION_SIZE) {
        error = "directory of " + std::to_string(count) + " entries at " +
                std::to_string(dirOffset) + " runs past the end of the archive (" +
                std::to_string(m_Size) + " bytes)";
        return false;
    }
    std::vector<uint8_t> directory(count * PAK_DIR_SECTION_SIZE);
    if (!ReadAt(dirOffset, directory.data(), directory.size())) {
        error = "cannot read the directory";
        return false;
    }
    m_Entries.reserve(count);
    for (uint64_t i = 0; i < count; ++i) {
        const uint8_t* section = directory.data() + i * PAK_DIR_SECTION_SIZE;
        const auto* nameStart = reinterpret_cast<const char*>(section);
        TPakEntry entry;
        // A name fills at most PAK_NAME_SIZE bytes and has a NUL only when shorter. strnlen keeps
        // an unterminated name within its section.
        entry.FileName.assign(nameStart, strnlen(nameStart, PAK_NAME_SIZE));
        entry.FileOffSet = GetLE32(section + PAK_NAME_SIZE);
        entry.FileLength = GetLE32(section + PAK_NAME_SIZE + 4);
        // Each entry must lie inside the file, tested by subtraction to avoid overflow. One bad
        // entry rejects the whole archive.
        if (entry.FileOffSet > PAK_MAX_POSITION || entry.FileLength > PAK_MAX_POSITION ||
            entry.FileOffSet > m_Size || entry.FileLength > m_Size - entry.FileOffSet) {
            error = "entry " + entry.FileName + " lies outside the archive";
            m_Entries.clear();
            return false;
        }
        // try_emplace keeps the first of several entries whose names match after trimming and
        // upper-casing.
        m_ByName.try_emplace(PakLookupName(entry.FileName), m_Entries.size());
        m_Entries.push_back(std::move(entry));
    }
    return true;
}

const TPakEntry* TPakReader::Find(std::string_view identifier) const {
    auto hit = m_ByName.find(PakLookupName(identifier));
    // The pointer stays valid until the next Close or open, which clear m_Entries.
    return hit == m_ByName.end() ? nullptr : &m_Entries[hit->second];
}

bool TPakReader::ReadEntry(const TPakEntry& entry, std::vector<uint8_t>& out,
                           std::string& error) const {
    // An empty entry gives an empty buffer and succeeds.
    out.resize(entry.FileLength);
    if (!ReadAt(entry.FileOffSet, out.data(), out.size())) {
        error = "cannot read " + entry.FileName + " from the archive";
        return false;
    }
    ScrambleBytes(out, 0, m_Key);
    return true;
}

bool TPakReader::CopyEntryTo(const TPakEntry& entry, int fd, std::string& error) const {
    // The buffer is never bigger than the entry. For an empty entry the loop does not run and
    // nothing is written.
    std::vector<uint8_t> chunk(std::min<size_t>(COPY_CHUNK, entry.FileLength));
    uint64_t done = 0;
    while (done < entry.FileLength) {
        size_t count = std::min<uint64_t>(chunk.size(), entry.FileLength - done);
        if (!ReadAt(entry.FileOffSet + done, chunk.data(), count)) {
            error = "cannot read " + entry.FileName + " from the archive";
            return false;
        }
        // Passing `done` as the position keeps the key aligned across chunk boundaries.
        ScrambleBytes(std::span(chunk.data(), count), done, m_Key);
        if (!WriteAll(fd, chunk.data(), count)) {
            error = std::string("cannot write the extracted file: ") + std::strerror(errno);
            return false;
        }
        done += count;
    }
    return true;
}

bool WritePak(const fs::path& vArchive, const std::vector<TPakSource>& sources,
              std::string_view vKey, std::string& error) {
    std::string key(ClampKey(vKey));
    // The archive is built as "<archive>.partial" and renamed at the end, so a failed build never
    // leaves a half-written file under the real name.
    fs::path temporary = vArchive;
    temporary += ".partial";
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot create " + temporary.string() + ": " + std::strerror(errno);
        return false;
    }
    // Every failure after the open closes and deletes the partial file.
    auto fail = [&](std::string message) {
        ::close(fd);
        ::unlink(temporary.c_str());
        error = std::move(message);
        return false;
    };

    // A zeroed header is written first to reserve its space; the real header follows once the
    // directory offset is known.
    std::array<uint8_t, PAK_HEADER_SIZE> header{};
    if (!WriteAll(fd, header.data(), header.size())) return fail("cannot write the header");
    uint64_t offset = PAK_HEADER_SIZE;
    std::vector<uint8_t> directory;
    for (const TPakSource& source : sources) {
        // A name of exactly PAK_NAME_SIZE bytes is stored without a NUL, which the reader's
        // strnlen handles.
        if (source.Name.size() > PAK_NAME_SIZE) return fail("name too long: " + source.Name);
        std::ifstream in(source.Path, std::ios::binary);
        std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        // Reaching end of file is the normal end of reading; any other failed state, such as a
        // file that could not be opened, is an error.
        if (!in.good() && !in.eof()) return fail("cannot read " + source.Path.string());
        // The check comes before the write, so every offset and length fits the format's 32-bit
        // fields.
        if (offset + bytes.size() > 0x7FFFFFFFu) return fail("archive would exceed 2 GB");
        ScrambleBytes(bytes, 0, key);
        if (!WriteAll(fd, bytes.data(), bytes.size())) return fail("cannot write entry data");
        std::array<uint8_t, PAK_DIR_SECTION_SIZE> section{};
        std::memcpy(section.data(), source.Name.data(), source.Name.size());
        PutLE32(section.data() + PAK_NAME_SIZE, static_cast<uint32_t>(offset));
        PutLE32(section.data() + PAK_NAME_SIZE + 4, static_cast<uint32_t>(bytes.size()));
        directory.insert(directory.end(), section.begin(), section.end());
        offset += bytes.size();
    }
    // The directory follows the last entry's data, so its offset is the final value of `offset`.
    if (!WriteAll(fd, directory.data(), directory.size())) return fail("cannot write directory");
    std::memcpy(header.data(), PAK_SIGNATURE.data(), PAK_SIGNATURE.size());
    PutLE32(header.data() + 7, static_cast<uint32_t>(offset));
    // The length field counts PAK_DIR_LENGTH_UNIT per entry, as ParseDirectory expects.
    PutLE32(header.data() + 11, static_cast<uint32_t>(sources.size() * PAK_DIR_LENGTH_UNIT));
    // pwrite at offset 0 overwrites the placeholder header in place.
    if (::pwrite(fd, header.data(), header.size(), 0) != PAK_HEADER_SIZE) {
        return fail("cannot write the header");
    }
    if (::close(fd) != 0) {
        ::unlink(temporary.c_str());
        error = "cannot close the archive";
        return false;
    }
    std::error_code renameError;
    // The rename replaces any existing archive of that name.
    fs::rename(temporary, vArchive, renameError);
    if (renameError) {
        ::unlink(temporary.c_str());
        error = "cannot rename into " + vArchive.string() + ": " + renameError.message();
        return false;
    }
    return true;
}

std::vector<TPakSource> CollectPakSources(const fs::path& vFolder) {
    std::vector<TPakSource> sources;
    std::error_code error;
    for (fs::recursive_directory_iterator it(vFolder, error), end; !error && it != end;
         it.increment(error)) {
        if (!it->is_regular_file()) continue;
        // Entry names are paths relative to the folder with a leading backslash, so
        // <folder>/Art/x.png becomes "\Art\x.png".
        std::string name = "\\" + it->path().lexically_relative(vFolder).string();
        std::replace(name.begin(), name.end(), '/', '\\');
        sources.push_back({name, it->path()});
    }
    // Sorting by name makes the archive layout independent of the order in which the directory is
    // iterated.
    std::sort(sources.begin(), sources.end(),
              [](const TPakSource& a, const TPakSource& b) { return a.Name < b.Name; });
    return sources;
}

}  // namespace lumora
