/*
 * Serves content as real file paths. A loose file found by the data-name resolver is returned
 * directly. Otherwise the entry is looked up in the open archive and extracted into a private
 * temporary folder, which is created on demand and registered as a trusted root. One global
 * TPakFile, guarded by a recursive mutex, holds the reader, the temporary folder, the single
 * transient extract (CurrentFile) and the list of persistent extracts. A new transient request
 * first releases the previous transient file. pck_SetDataSource must open the archive before
 * packed content can be found.
 */
#include "platform/archive/packer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <vector>

#include "base/files.h"
#include "base/log.h"
#include "base/text.h"
#include "platform/archive/data_names.h"
#include "platform/archive/pak_format.h"

namespace fs = std::filesystem;

namespace {

// Flat extract names are cut to this many bytes, keeping the end.
constexpr size_t MAX_FILE_NAME = 255;

struct TPakFile {
    // A recursive mutex lets the same thread take the lock again without deadlock.
    std::recursive_mutex Lock;
    lumora::TPakReader Reader;
    fs::path TempFolder;
    // The full path of the current transient extract, or empty when there is none.
    std::string CurrentFile;
    // The full paths of persistent extracts; LoadPackedLocked adds a path only when it is not
    // already listed.
    std::vector<std::string> g_PersistentFiles;
    // Set by pck_SetAutoDelete(false), in which case released extracts are left on disk.
    bool g_autoDeleteDisabled = false;
};

TPakFile& PAKFILE() {
    static TPakFile pak;
    return pak;
}

bool IsFile(const std::string& path) {
    std::error_code error;
    return !path.empty() && fs::is_regular_file(path, error);
}

bool Contains(const std::vector<std::string>& list, const std::string& path) {
    return std::find(list.begin(), list.end(), path) != list.end();
}

const fs::path& TempFolderLocked(TPakFile& pak) {
    if (!pak.TempFolder.empty()) return pak.TempFolder;
    // TMPDIR is used when it is set and non-empty, otherwise /tmp. mkdtemp replaces the X's with a
    // unique suffix and creates the folder with mode 0700.
    const char* base = std::getenv("TMPDIR");
    std::string pattern = (base != nullptr && *base != '\0' ? std::string(base) : "/tmp");
    pattern += "/lumorahollow-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr) {
        Log.LogError("Cannot create the temporary folder " + pattern +
                         ",error code:" + std::to_string(errno),
                     "pck_TempFolder");
        // The still-empty path tells callers the folder could not be made; the next call tries
        // again.
        return pak.TempFolder;
    }
    pak.TempFolder = buffer.data();
    // Registering the folder lets the resolver accept the extract paths handed out, so one passed
    // back to pck_LoadFile is served as a loose file.
    lumora::AddTrustedRoot(pak.TempFolder);
    return pak.TempFolder;
}

// The archive's entry name and the flat file name of a request, or false when refused.
bool EntryNames(const std::string& name, std::string& entry, std::string& flat) {
    // For example, "data/Art/x.png" gives entry "\data\Art\x.png" and flat name "data_Art_x.png".
    std::string normalised = name;
    std::replace(normalised.begin(), normalised.end(), '/', '\\');
    std::string_view relative(normalised);
    // One leading separator is tolerated here; the rest must pass as a data name.
    if (!relative.empty() && relative.front() == '\\') relative.remove_prefix(1);
    if (!lumora::SplitDataName(relative)) return false;
    flat = normalised;
    std::replace(flat.begin(), flat.end(), '\\', '_');
    // Keep the tail: the file-name limit of the system, like the path limit it stands for.
    if (flat.size() > MAX_FILE_NAME) flat.erase(0, flat.size() - MAX_FILE_NAME);
    // Entry names carry exactly one leading backslash, the form CollectPakSources writes.
    entry = normalised.front() == '\\' ? normalised : "\\" + normalised;
    return true;
}

bool ExtractLocked(TPakFile& pak, const std::string& identifier, const std::string& fileName) {
    const lumora::TPakEntry* entry = pak.Reader.Find(identifier);
    if (entry == nullptr) return false;
    // Never reuse what is there: it may be stale or not ours.
    if (::unlink(fileName.c_str()) != 0 && errno != ENOENT) {
        Log.LogError(
            "Cannot replace extracted file " + fileName + ",error code:" + std::to_string(errno),
            "PAK_ExtractFile");
        return false;
    }
    // O_EXCL together with O_NOFOLLOW makes the open fail rather than write through a file or link
    // that reappeared after the unlink. Mode 0600 keeps the extract private.
    int fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        Log.LogError(
            "Cannot create extracted file " + fileName + ",error code:" + std::to_string(errno),
            "PAK_ExtractFile");
        return false;
    }
    std::string error;
    bool ok = pak.Reader.CopyEntryTo(*entry, fd, error);
    // close is checked too, since a write error may only show up there. The close always runs,
    // whatever the copy returned.
    ok = (::close(fd) == 0) && ok;
    if (!ok) {
        ::unlink(fileName.c_str());
        Log.LogError("Cannot extract " + identifier + ": " + error, "PAK_ExtractFile");
    }
    return ok;
}

void DeleteExtract(const std::string& path) {
    // Errors from unlink are ignored.
    if (!path.empty()) ::unlink(path.c_str());
}

// `path` is a copy: callers pass entries of the very list this erases from.
void EndFileLocked(TPakFile& pak, const std::string path) {
    if (path.empty()) return;
    // A path that is neither the current transient file nor a listed persistent one is left alone,
    // so a loose file passed here is never touched.
    if (path != pak.CurrentFile) {
        auto found = std::find(pak.g_PersistentFiles.begin(), pak.g_PersistentFiles.end(), path);
        if (found == pak.g_PersistentFiles.end()) return;
        pak.g_PersistentFiles.erase(found);
        // The path is unlisted even when auto-delete is off; only the deletion is skipped.
        if (!pak.g_autoDeleteDisabled) DeleteExtract(path);
        return;
    }
    // With auto-delete off, the transient file stays recorded as current.
    if (pak.g_autoDeleteDisabled) return;
    DeleteExtract(path);
    pak.CurrentFile.clear();
}

std::string LoadPackedLocked(TPakFile& pak, const std::string& name, bool persistent) {
    std::string entry;
    std::string flat;
    // Unknown or refused names fail before the temporary folder is created.
    if (!EntryNames(name, entry, flat) || pak.Reader.Find(entry) == nullptr) return {};
    const fs::path& folder = TempFolderLocked(pak);
    if (folder.empty()) return {};
    // For example, "data\Art\x.png" lands at <temp>/data_Art_x.png. Names that differ only in
    // their separators map to the same file.
    std::string target = (folder / flat).string();

    // The cases, in order: a listed persistent extract that still exists is reused; the current
    // transient file is promoted when it is now asked for as persistent; a repeated transient
    // request reuses the file; anything else is extracted afresh.
    bool isPersistent = Contains(pak.g_PersistentFiles, target);
    if (isPersistent && IsFile(target)) return target;
    if (persistent && target == pak.CurrentFile && IsFile(target)) {
        // Already extracted as the transient file: keep it, now as a persistent one.
        pak.CurrentFile.clear();
        pak.g_PersistentFiles.push_back(target);
        return target;
    }
    if (!persistent && target == pak.CurrentFile && IsFile(target)) return target;

    // Only a transient request evicts the previous transient file; persistent requests leave it in
    // place.
    if (!persistent) EndFileLocked(pak, pak.CurrentFile);
    if (!ExtractLocked(pak, entry, target)) return {};
    if (persistent) {
        // A listed persistent target whose file had vanished is extracted again but not listed
        // twice.
        if (!isPersistent) pak.g_PersistentFiles.push_back(target);
    } else if (!isPersistent) {
        pak.CurrentFile = target;
    }
    return target;
}

}  // namespace

bool pck_SetDataSource(const std::string& Filename, const std::string& Passwd) {
    TPakFile& pak = PAKFILE();
    std::lock_guard lock(pak.Lock);
    // Installs pck_LoadFile, as a transient load, as the file-source resolver.
    SetFileSourceResolver([](const std::string& name) { return pck_LoadFile(name, false); });
    // Any previous archive is closed first, so a failed open leaves no archive open.
    pak.Reader.Close();
    // The archive itself must be a loose file or lie in a trusted root.
    auto path = lumora::ResolveDataName(Filename);
    if (!path) return false;
    std::string error;
    if (!pak.Reader.Open(*path, Passwd, error)) {
        Log.LogError("Data archive " + Filename + " refused: " + error, "pck_SetDataSource");
        return false;
    }
    // The temporary folder is created up front. A failure here does not fail the open.
    TempFolderLocked(pak);
    pak.CurrentFile.clear();
    return true;
}

void pck_LoadFile(const std::string& Filename, bool vPersistantFile, std::string& path) {
    path = pck_LoadFile(Filename, vPersistantFile);
}

std::string pck_LoadFile(const std::string& Filename, bool vPersistantFile) {
    if (Filename.empty()) return {};
    // A loose file always wins and is never recorded, so pck_EndFile leaves it alone.
    if (auto loose = lumora::ResolveDataName(Filename)) return loose->string();
    TPakFile& pak = PAKFILE();
    std::lock_guard lock(pak.Lock);
    // Names without a dot are never looked up in the archive.
    if (Filename.find('.') == std::string::npos || !pak.Reader.IsOpen()) return {};
    return LoadPackedLocked(pak, Filename, vPersistantFile);
}

bool pck_FileExists(const std::string& name) {
    if (name.empty()) return false;
    if (lumora::ResolveDataName(name)) return true;
    TPakFile& pak = PAKFILE();
    std::lock_guard lock(pak.Lock);
    std::string entry;
    std::string flat;
    return name.find('.') != std::string::npos && pak.Reader.IsOpen() &&
           EntryNames(name, entry, flat) && pak.Reader.Find(entry) != nullptr;
}

int64_t pck_getFileSize(const std::string& name) {
    if (name.empty()) return 0;
    if (auto loose = lumora::ResolveDataName(name)) {
        std::error_code error;
        auto size = fs::file_size(*loose, error);
        // A size error on a loose file gives 0.
        return error ? 0 : static_cast<int64_t>(size);
    }
    TPakFile& pak = PAKFILE();
    std::lock_guard lock(pak.Lock);
    std::string entry;
    std::string flat;
    if (name.find('.') == std::string::npos || !pak.Reader.IsOpen() ||
        !EntryNames(name, entry, flat)) {
        return 0;
    }
    const lumora::TPakEntry* found = pak.Reader.Find(entry);
    return found == nullptr ? 0 : found->FileLength;
}

void pck_EndFile(const std::string& path) {
    TPakFile& pak = PAKFILE();
    std::lock_guard lock(pak.Lock);
    EndFileLocked(pak, path);
}

void pck_PurgeFiles() {
    TPakFile& pak = PAKFILE();
    std::lock_guard lock(pak.Lock);
    // There is nothing to purge before the folder exists.
    if (pak.TempFolder.empty()) return;
    std::error_code error;
    for (fs::directory_iterator it(pak.TempFolder, error), end; !error && it != end;
         it.increment(error)) {
        std::error_code ignored;
        // Only non-folder entries are removed; subfolders are skipped.
        if (it->is_directory(ignored)) continue;
        std::string path = it->path().string();
        if (Contains(pak.g_PersistentFiles, path)) continue;
        fs::remove(it->path(), ignored);
        // The current transient file is forgotten when it was among the files deleted.
        if (path == pak.CurrentFile) pak.CurrentFile.clear();
    }
}

void pck_SetAutoDelete(bool value) {
    TPakFile& pak = PAKFILE();
    std::lock_guard lock(pak.Lock);
    // The flag is stored inverted: true means that releases keep files on disk.
    pak.g_autoDeleteDisabled = !value;
}

bool isPersistentFile(const std::string& name) {
    TPakFile& pak = PAKFILE();
    std::lock_guard lock(pak.Lock);
    // Only the final file name is compared, case ignored, against the flat names of the extracts.
    std::string wanted = fs::path(ToNativePath(name)).filename().string();
    return std::any_of(pak.g_PersistentFiles.begin(), pak.g_PersistentFiles.end(),
                       [&wanted](const std::string& path) {
                           return lumora::SameText(fs::path(path).filename().string(), wanted);
                       });
}

void pck_End() {
    TPakFile& pak = PAKFILE();
    std::lock_guard lock(pak.Lock);
    EndFileLocked(pak, pak.CurrentFile);
    while (!pak.g_PersistentFiles.empty()) EndFileLocked(pak, pak.g_PersistentFiles.front());
    // Cleared here as well, because with auto-delete off EndFileLocked leaves it set.
    pak.CurrentFile.clear();
    if (!pak.TempFolder.empty()) {
        std::error_code ignored;
        // Removing the whole folder also deletes any extracts kept while auto-delete was off. The
        // next use creates a new folder.
        fs::remove_all(pak.TempFolder, ignored);
        pak.TempFolder.clear();
    }
    pak.Reader.Close();
}

bool PAK_ExtractFile(const std::string& Identifier, const std::string& FileName) {
    TPakFile& pak = PAKFILE();
    std::lock_guard lock(pak.Lock);
    // Writes to whatever path the caller gives; nothing is recorded for later release.
    return ExtractLocked(pak, Identifier, FileName);
}

int64_t PAK_ExtractFileSize(const std::string& Identifier) {
    TPakFile& pak = PAKFILE();
    std::lock_guard lock(pak.Lock);
    const lumora::TPakEntry* found = pak.Reader.Find(Identifier);
    // The identifier is looked up only trimmed and upper-cased, without the leading-backslash
    // handling of EntryNames.
    return found == nullptr ? 0 : found->FileLength;
}

fs::path pck_TempFolder() {
    TPakFile& pak = PAKFILE();
    std::lock_guard lock(pak.Lock);
    return TempFolderLocked(pak);
}
