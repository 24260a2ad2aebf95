/*
 * Reads, writes and converts screen-set files, and swaps a freshly read one into the global
 * `level`. TScreenSetFile checks the file with fstat and feeds its bytes piecemeal to a
 * TLevelByteReader for DecodeLevel; DecodeInto turns any TFileFormatError into a logged false.
 * LoadScreenSetFromFile decodes into a heap temporary and only on success moves it into `level`,
 * then resizes the display table, loads labels and calls the level-changed hook. Saving writes a
 * ".saving" file, fsyncs it and renames it over the target. MigrateAllLevels reads each matching
 * file whole, skips current-format ones and rewrites the rest through MigrateLevel.
 */
#include "world/level_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <span>
#include <utility>

#include "platform/archive/packer.h"
#include "base/labels.h"
#include "base/log.h"
#include "world/level_codec.h"
#include "world/level_display.h"
#include "world/text_1252.h"
#include "world/world_hooks.h"

// Assigned in this file only by LoadScreenSetFromFile and MigrateLevelFromPreviousFormat, and in
// both cases by moving in a fully built object.
TLevelCoreStuff level;
// Set only after a successful load; the next LoadScreenSetFromFile compares the resolved name
// against it to skip rereading.
std::string lastScreensetLoaded;
std::string currScreenSet;
// Reset to false at the start of every load call, including ones that return early.
bool lastLevelLoaded = false;
// Set to true at the start of every load call, so it holds even when the same file is requested
// again or the load fails.
bool MustPlayOnScreenLoadEvent = false;
// Raised only when a load actually replaced `level`; a repeated load of the same file leaves it as
// it was.
bool refreshSceneCache = false;

namespace {

// Origin labels passed with each log line so that messages can be traced to the operation that
// wrote them.
constexpr const char* LOAD_ORIGIN = "LoadScreenSetFromFile";
constexpr const char* SAVE_ORIGIN = "SaveScreenSetToFile";
constexpr const char* MIGRATE_ORIGIN = "MigrateAllLevels";
// Far above any real screen set (300 items are about 9 MB); refuses absurd files up front.
constexpr std::size_t MAX_LEVEL_FILE_SIZE = std::size_t{1} << 30;

// Owns one POSIX descriptor, with -1 meaning none, and closes it in Reset or the destructor;
// copying is deleted so that the descriptor is closed exactly once.
class TFd {
  public:
    TFd() = default;
    explicit TFd(int fd) : m_Fd(fd) {}
    ~TFd() { Reset(-1); }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return m_Fd; }
    // Hands the descriptor back without closing it, so that the caller can close it itself and
    // check the result, as WriteScreenSetFile does.
    int Release() { return std::exchange(m_Fd, -1); }
    // Closes the current descriptor before taking the new one; passing a negative value just
    // empties the holder.
    void Reset(int fd) {
        if (m_Fd >= 0) ::close(m_Fd);
        m_Fd = fd;
    }

  private:
    int m_Fd = -1;
};

// strerror describes the current errno, so this must be called right after the failing call,
// before anything else can change errno.
std::string ErrnoText() {
    return std::strerror(errno);
}

// write may accept fewer bytes than asked, so this loops from the offset reached: a 10 MB buffer
// whose first write takes 4 MB is resumed at 4 MB. Interrupted calls are retried, and a zero-byte
// write counts as failure so the loop cannot spin. Empty data returns true without writing.
bool WriteAll(int fd, const std::vector<uint8_t>& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t put = ::write(fd, data.data() + done, data.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

// A screen-set file opened for reading: its size, and its bytes in pieces for a reader. Loads
// read it through the reader's small window rather than mapping it or reading it whole: copying
// out of a mapping (with its faults and unmapping) cost about three times a read's copy, and a
// whole-file buffer is 10 MB of fresh memory per load for bytes that are each used once.
class TScreenSetFile : public TLevelByteSource {
  public:
    // fstat runs on the open descriptor rather than the path, so the size belongs to the file
    // actually opened. Reopening first closes any descriptor already held. On failure the
    // descriptor stays in m_Fd and is closed by its destructor.
    bool Open(const std::filesystem::path& path, const char* origin) {
        m_Fd.Reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        struct stat info {};
        if (m_Fd.Get() < 0 || ::fstat(m_Fd.Get(), &info) != 0) {
            Log.LogError("Cannot open screen-set file " + path.string() + ": " + ErrnoText(),
                         origin);
            return false;
        }
        // Directories, pipes and devices are refused, as are sizes above MAX_LEVEL_FILE_SIZE,
        // before a single byte is read.
        if (!S_ISREG(info.st_mode) || info.st_size < 0 ||
            static_cast<std::size_t>(info.st_size) > MAX_LEVEL_FILE_SIZE) {
            Log.LogError("Screen-set file cannot be read (bad size): " + path.string(), origin);
            return false;
        }
        // Used both as the byte bound of the reader in DecodeInto and as the buffer size in
        // ReadAll.
        m_Size = static_cast<std::size_t>(info.st_size);
        return true;
    }
    std::size_t Size() const { return m_Size; }

    // Returns the number of bytes read, which may be fewer than asked, and 0 at end of file.
    // Interrupted reads are retried; any other error throws TFileFormatError, so that callers
    // report it the same way as a malformed file.
    std::size_t ReadSome(std::span<uint8_t> out) override {
        while (true) {
            const ssize_t got = ::read(m_Fd.Get(), out.data(), out.size());
            if (got >= 0) return static_cast<std::size_t>(got);
            if (errno != EINTR) throw TFileFormatError("read failed: " + ErrnoText());
        }
    }

    // The whole file, for the few callers that need it at once.
    std::vector<uint8_t> ReadAll() {
        // Sized from the fstat size taken at Open; if the file has grown since then, only that
        // many bytes are read.
        std::vector<uint8_t> data(m_Size);
        std::size_t done = 0;
        while (done < data.size()) {
            const std::size_t got = ReadSome({data.data() + done, data.size() - done});
            // A file that shrank after Open reaches end of file before the buffer is full and is
            // reported rather than returned short.
            if (got == 0) throw TFileFormatError("file ended early");
            done += got;
        }
        return data;
    }

  private:
    TFd m_Fd;
    std::size_t m_Size = 0;
};

// Returns false, with a log line, if the file cannot be opened or cannot be decoded. Only
// TFileFormatError is caught; other exceptions pass to the caller. LoadScreenSetFromFile passes a
// fresh temporary, so only a fully decoded file can reach `level`.
bool DecodeInto(const std::filesystem::path& path, TLevelFileFormat format, TLevelCoreStuff& out) {
    TScreenSetFile file;
    if (!file.Open(path, LOAD_ORIGIN)) return false;
    try {
        TLevelByteReader in(file, file.Size());
        DecodeLevel(in, format, out);
    } catch (const TFileFormatError& error) {
        Log.LogError("Screen-set file " + path.string() + " cannot be read: " + error.what(),
                     LOAD_ORIGIN);
        return false;
    }
    return true;
}

// Copies the definition fields one by one. Fields not named here, such as X, Y and the current
// animation, frame and move, keep the defaults of the freshly made `to`, so runtime state starts
// afresh.
void MigrateItem(const TItemCoreStuff& from, TItemCoreStuff& to) {
    to.filename = from.filename;
    to.key = from.key;
    to.location = from.location;
    to.icon = from.icon;
    to.glowImage = from.glowImage;
    to.specificRole = from.specificRole;
    to.specificCursor = from.specificCursor;
    // The stored size is clamped before copying, so a negative size copies nothing and an
    // oversized one copies at most ITEM_MAX_SCRIPT_SIZE bytes.
    to.source.size = std::clamp(from.source.size, 0, ITEM_MAX_SCRIPT_SIZE);
    // Only the counted bytes are copied; the rest of the script buffer keeps what the fresh item
    // held.
    std::copy_n(from.source.script.begin(), to.source.size, to.source.script.begin());
    to.handleEvent = from.handleEvent;
    to.defaultMove = from.defaultMove;
    to.XStart = from.XStart;
    to.YStart = from.YStart;
    to.ANStart = from.ANStart;
    to.ZoomStartX = from.ZoomStartX;
    to.ZoomStartY = from.ZoomStartY;
    to.layer = from.layer;
    to.slowMotionFactor = from.slowMotionFactor;
    to.displayMask = from.displayMask;
    to.zOrder = from.zOrder;
    to.visible = from.visible;
    to.active = from.active;
    to.showHint = from.showHint;
    to.glowFactor = from.glowFactor;
    to.glowCenterX = from.glowCenterX;
    to.glowCenterY = from.glowCenterY;
    to.glowZOrder = from.glowZOrder;
    to.hintName = from.hintName;
    to.variable = from.variable;
    to.nbFriendlyVariables = from.nbFriendlyVariables;
    // Runs over every slot rather than nbFriendlyVariables, so slots beyond the count carry over
    // too. Only key and string are copied; the float values keep the defaults of `to`.
    for (int v = 0; v < ITEM_MAX_PARAMS; ++v) {
        to.friendlyVariable[v].key = from.friendlyVariable[v].key;
        to.friendlyVariable[v].stringValue = from.friendlyVariable[v].stringValue;
    }
    to.nbAnimations = from.nbAnimations;
    to.animation = from.animation;
    to.nbMoves = from.nbMoves;
    to.move = from.move;
    to.MustApplyClipping = from.MustApplyClipping;
    to.ClipX = from.ClipX;
    to.ClipY = from.ClipY;
    to.ClipWidth = from.ClipWidth;
    to.ClipHeight = from.ClipHeight;
    to.m_NumEmitters = from.m_NumEmitters;
    to.m_Emitters = from.m_Emitters;
    to.m_RenderEmitterAboveItem = from.m_RenderEmitterAboveItem;
    to.m_EmitterInheritItemRotation = from.m_EmitterInheritItemRotation;
    to.m_EmitterInheritItemScale = from.m_EmitterInheritItemScale;
    to.m_EmitterInheritItemAlpha = from.m_EmitterInheritItemAlpha;
    to.m_BoundingHierarchy = from.m_BoundingHierarchy;
}

// Compared without regard to case under Windows-1252 rules, so ".LEVEL" also matches; a name
// without an extension gives an empty string and fails.
bool HasLevelExtension(const std::filesystem::path& path) {
    return lumora::text::SameText1252(path.extension().string(), ".level");
}

}  // namespace

bool ReadScreenSetFile(const std::filesystem::path& path, TLevelCoreStuff& out) {
    return DecodeInto(path, TLevelFileFormat::Current, out);
}

bool ReadPreviousScreenSetFile(const std::filesystem::path& path, TLevelCoreStuffPrevious& out) {
    return DecodeInto(path, TLevelFileFormat::Previous, out);
}

// Encodes entirely in memory first. The temporary sits beside the target, so the final rename
// replaces the target in one step and readers see either the old file or the new one. O_TRUNC
// discards a stale temporary from an earlier failed save, and O_NOFOLLOW makes open fail if that
// name is a symbolic link.
bool WriteScreenSetFile(const std::filesystem::path& path, const TLevelCoreStuff& source) {
    const std::vector<uint8_t> data = EncodeLevel(source, TLevelFileFormat::Current);
    std::filesystem::path temporary = path;
    temporary += ".saving";
    TFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644));
    if (fd.Get() < 0) {
        Log.LogError("Cannot create screen-set file " + path.string() + ": " + ErrnoText(),
                     SAVE_ORIGIN);
        return false;
    }
    // fsync runs before the rename so that the data is on disk before the target name points at
    // it; it is skipped if writing already failed.
    const bool written = WriteAll(fd.Get(), data) && ::fsync(fd.Get()) == 0;
    // Released from TFd so that the destructor does not close the descriptor a second time; close
    // can report a write error that surfaced late, so its result counts.
    const bool closed = ::close(fd.Release()) == 0;
    // The rename is tried only after a clean write and close. On any failure the temporary is
    // removed and the existing target is left as it was.
    if (!written || !closed || ::rename(temporary.c_str(), path.c_str()) != 0) {
        Log.LogError("Cannot write screen-set file " + path.string() + ": " + ErrnoText(),
                     SAVE_ORIGIN);
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

// Changes the live `level` before writing, so the format stamp and the zeroed glow factors remain
// even if the write fails.
bool SaveScreenSetToFile(const std::string& filename) {
    level.format = LEVEL_FORMAT;
    Log.LogStatus("Saving ScreenSet file:" + filename, SAVE_ORIGIN);
    for (TItemCoreStuff& it : level.item) it.glowFactor = 0;
    return WriteScreenSetFile(filename, level);
}

// The flags are set first so that they hold on every return path.
bool LoadScreenSetFromFile(const std::string& fileName) {
    lastLevelLoaded = false;
    MustPlayOnScreenLoadEvent = true;
    // Resolves the data name to a path, with an empty result when it is not found; every non-empty
    // result is paired with pck_EndFile below.
    const std::string resolved = pck_LoadFile(fileName, false);
    // Reloading the same resolved file keeps `level` and its display table untouched and skips the
    // labels and the hook; the "Loading" status line is not written either.
    if (!resolved.empty() && resolved == lastScreensetLoaded) {
        pck_EndFile(resolved);
        return true;
    }
    Log.LogStatus("Loading Screenset file:" + fileName, LOAD_ORIGIN);
    if (resolved.empty()) {
        Log.LogError("Screen-set file not found: " + fileName, LOAD_ORIGIN);
        return false;
    }
    // Decoded into a separate object so that `level` is untouched if decoding fails.
    auto loaded = std::make_unique<TLevelCoreStuff>();
    const bool read = ReadScreenSetFile(resolved, *loaded);
    // Released before the result is checked, so the failure path releases the file as well.
    pck_EndFile(resolved);
    if (!read) return false;

    // Only now does the previous screen set go: a damaged file leaves it intact.
    level = std::move(*loaded);
    // Frees the moved-from temporary at once rather than at return.
    loaded.reset();
    Log.LogStatus("Dynamic Data Freed", LOAD_ORIGIN);
    lastScreensetLoaded = resolved;
    currScreenSet = resolved;
    Log.LogStatus("Level Loop complete", LOAD_ORIGIN);
    refreshSceneCache = true;
    // Must follow the move: the table is sized from the new item count and drops the hierarchies
    // built for the old set.
    ResizeLevelDisplay(level.nbItems);
    Log.LogStatus("Load Dynamic Labels", LOAD_ORIGIN);
    // The labels file name comes from the newly loaded level, so this cannot run before the move.
    LoadDynamicLabels(level.labelsFile.Str());
    Log.LogStatus("Dynamic Labels Loaded", LOAD_ORIGIN);
    // The hook is optional and runs last, after `level`, the names, the display table and the
    // labels have all been updated.
    if (WorldHooks().onLevelChanged) WorldHooks().onLevelChanged();
    return true;
}

// Reads straight from the given path, without packer resolution, without the same-file check and
// without touching `level` or the flags.
bool LoadPreviousScreenSetFromFile(const std::string& fileName, TLevelCoreStuffPrevious& previous) {
    Log.LogStatus("Loading ScreenSet file:" + fileName, LOAD_ORIGIN);
    return ReadPreviousScreenSetFile(fileName, previous);
}

// The item count is taken from the vector size rather than the stored count, so the two always
// agree. The vector is cleared before it is resized, which makes every item default-built before
// MigrateItem fills in its definition.
void MigrateLevel(const TLevelCoreStuffPrevious& previous, TLevelCoreStuff& out) {
    out.format = LEVEL_FORMAT;
    out.labelsFile = previous.labelsFile;
    out.nbVisuals = previous.nbVisuals;
    out.visual = previous.visual;
    out.backgroundLayer = previous.backgroundLayer;
    out.defaultLocation = previous.defaultLocation;
    out.currentLocation = previous.currentLocation;
    out.nbLocations = previous.nbLocations;
    out.location = previous.location;
    out.lastGameMusicPlayed = previous.lastGameMusicPlayed;
    out.HintItem = previous.HintItem;
    out.HintItemCoef = previous.HintItemCoef;
    out.nbItems = static_cast<int32_t>(previous.item.size());
    out.item.clear();
    out.item.resize(previous.item.size());
    for (std::size_t i = 0; i < previous.item.size(); ++i)
        MigrateItem(previous.item[i], out.item[i]);
}

// Built in a temporary and then moved into `level`, followed by the display resize;
// lastScreensetLoaded and currScreenSet are not updated.
void MigrateLevelFromPreviousFormat(const TLevelCoreStuffPrevious& previous) {
    auto migrated = std::make_unique<TLevelCoreStuff>();
    MigrateLevel(previous, *migrated);
    level = std::move(*migrated);
    ResizeLevelDisplay(level.nbItems);
}

// The error_code overloads make an unreadable folder end the scan instead of throwing: no files
// are found and 0 is returned. Subfolders are not scanned.
int MigrateAllLevels(const std::filesystem::path& folder,
                     const std::function<void(const std::string& progressText)>& progress) {
    Log.LogStatus("Starting level migration for folder:" + folder.string(), MIGRATE_ORIGIN);
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (entry.is_regular_file(ec) && HasLevelExtension(entry.path())) {
            files.push_back(entry.path());
        }
    }
    // Sorted so that files are processed, logged and reported in a stable order whatever the
    // directory order.
    std::sort(files.begin(), files.end());
    std::string progressText;
    int converted = 0;
    for (const auto& path : files) {
        Log.LogStatus("Processing:" + path.string(), MIGRATE_ORIGIN);
        TScreenSetFile file;
        // A file that cannot be opened is logged by Open and skipped without counting.
        if (!file.Open(path, MIGRATE_ORIGIN)) continue;
        std::vector<uint8_t> head;
        try {
            // Read whole because both the format check and the previous-format decode take a byte
            // span.
            head = file.ReadAll();
        } catch (const TFileFormatError& error) {
            Log.LogError("Screen-set file " + path.string() + " cannot be read: " + error.what(),
                         MIGRATE_ORIGIN);
            continue;
        }
        // Running the migration twice must not reread current files as the previous format.
        if (LooksLikeCurrentFormat(head)) {
            Log.LogStatus("Already at format 38, skipped:" + path.string(), MIGRATE_ORIGIN);
            continue;
        }
        auto previous = std::make_unique<TLevelCoreStuffPrevious>();
        try {
            DecodeLevel(head, TLevelFileFormat::Previous, *previous);
        } catch (const TFileFormatError& error) {
            Log.LogError("Screen-set file " + path.string() + " cannot be read: " + error.what(),
                         MIGRATE_ORIGIN);
            continue;
        }
        auto migrated = std::make_unique<TLevelCoreStuff>();
        MigrateLevel(*previous, *migrated);
        // A failed write is logged inside WriteScreenSetFile; the file is skipped and not counted,
        // and the original stays in place.
        if (!WriteScreenSetFile(path, *migrated)) continue;
        ++converted;
        // The text accumulates, so after two files the callback receives "a.level
        // PROCESSED\nb.level PROCESSED\n"; only converted files appear in it.
        progressText += path.string() + " PROCESSED\n";
        if (progress) progress(progressText);
    }
    return converted;
}
