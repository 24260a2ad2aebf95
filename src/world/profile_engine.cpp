// The profile engine's files: listing, creating, deleting, loading and saving profiles in the
// storage folder, with the fall-backs a damaged save takes (backup, story snapshot, and only
// then a new game with the unreadable files set aside).

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>

#include "base/ini.h"
#include "base/log.h"
#include "base/settings.h"
#include "platform/archive/packer.h"
#include "world/level_codec.h"
#include "world/level_file.h"
#include "world/level_setup.h"
#include "world/profile.h"
#include "world/profile_folder.h"
#include "world/progress_file.h"
#include "world/world_definition.h"
#include "world/world_state.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* ORIGIN = "ProfileEngine";
// Level files are read from level0.ini upwards until one is missing; no game has this many.
constexpr int MAX_LEVEL_FILES = 1000;

// For N = 3 and file F the name is SNAPSHOTS_FOLDER followed by 3, a backslash and F.
std::string SnapshotDataName(int N, const std::string& file) {
    return std::string(SNAPSHOTS_FOLDER) + std::to_string(N) + "\\" + file;
}

// The whole content of a data file, or false when it does not exist.
bool ReadDataFile(const std::string& dataName, std::vector<uint8_t>& bytes) {
    // An empty path from pck_LoadFile means the file is missing, which gives false without
    // logging; only a failed read is logged.
    const std::string path = pck_LoadFile(dataName, false);
    if (path.empty()) return false;
    std::string error;
    const bool read = ReadWholeFile(path, bytes, error);
    // The packed file is released whether or not the read succeeded.
    pck_EndFile(path);
    if (!read) Log.LogError("Cannot read " + dataName + ": " + error, ORIGIN);
    return read;
}

// The file names of the world definition's screen sets, as their copies are named.
std::vector<std::string> ScreenSetCopyNames() {
    std::vector<std::string> names;
    // The world's screen-set count comes from data, so it is clamped to WORLD_MAX_SCREENSETS
    // before indexing.
    const int count = std::clamp(WorldDefinition.numberOfScreenSets, 0, WORLD_MAX_SCREENSETS);
    for (int i = 0; i < count; ++i) {
        names.push_back(ScreenSetCopyName(WorldDefinition.screenSet[i].filename));
    }
    return names;
}

// The length a screen-set file stores in its first 4 bytes, and its real size (-1 when it
// cannot be read).
uint32_t StoredLength(const fs::path& path, int64_t& size) {
    // Preset to -1, so a file that cannot be opened, is not regular or yields fewer than 4 bytes
    // reports an unusable size.
    size = -1;
    // O_NOFOLLOW makes opening a symbolic link fail, so a link in place of a copy counts as
    // unreadable.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return 0;
    uint32_t stored = 0;
    struct stat info {};
    // The 4 bytes land in a uint32_t in host byte order, and the size is set only when the file is
    // regular and all 4 bytes were read.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::pread(fd, &stored, 4, 0) == 4) {
        size = info.st_size;
    }
    ::close(fd);
    return stored;
}

// A screen-set copy starts with its own length; a copy whose length disagrees was cut or mixed.
bool CopiesHaveTheirSize(const fs::path& folder, const std::string& suffix, std::string& error) {
    // The world's copies, and any other screen set found there (a tool has no world loaded).
    std::vector<std::string> names = ScreenSetCopyNames();
    // A listing error ends the scan and leaves the extra names out; the world's own names are
    // still checked.
    std::error_code listed;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, listed)) {
        const std::string file = entry.path().filename().string();
        const std::string ending = ".level" + suffix;
        // A name must end in .level plus the suffix and be longer than that ending; with suffix
        // .bak, a.level.bak adds a.level to the list.
        if (file.size() > ending.size() && file.ends_with(ending)) {
            const std::string name = file.substr(0, file.size() - suffix.size());
            if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
        }
    }
    for (const std::string& name : names) {
        const fs::path copy = folder / (name + suffix);
        std::error_code ec;
        // A copy that is not there is no error: only copies present are measured.
        if (!fs::exists(fs::symlink_status(copy, ec))) continue;
        int64_t size = -1;
        const uint32_t stored = StoredLength(copy, size);
        // The stored length must equal the file size: a 1000-byte file whose first 4 bytes say 996
        // fails, and so does any file shorter than 4 bytes.
        if (size < 4 || stored != static_cast<uint64_t>(size)) {
            Log.LogError("profile level [" + name + "] is corrupted, bad file size", ORIGIN);
            error = name + " has a bad file size";
            return false;
        }
    }
    return true;
}

// Reads one pair of the folder into `out`. `suffix` is "" for the current pair, ".bak" for the
// backup.
TProgressReadResult ReadPair(const fs::path& folder, const std::string& suffix, TProfile& out,
                             bool checkVersion, std::string& error) {
    std::vector<uint8_t> bytes;
    // The progress file is read first, then every copy of the same pair is size-checked, and only
    // then is anything decoded, so one bad copy rejects the whole pair.
    if (!ReadWholeFile(folder / (std::string(PROGRESS_FILE) + suffix), bytes, error)) {
        return TProgressReadResult::Damaged;
    }
    if (!CopiesHaveTheirSize(folder, suffix, error)) return TProgressReadResult::Damaged;
    return DecodeProgress(bytes, out, checkVersion, error);
}

// The progression point the folder's saves still tell, -1 when none does.
int32_t ReadableProgression(const fs::path& folder) {
    // The current progress file is asked first and the backup second; the first to yield a
    // progression of 0 or more wins.
    for (const char* suffix : {"", BACKUP_SUFFIX}) {
        std::vector<uint8_t> bytes;
        std::string error;
        if (!ReadWholeFile(folder / (std::string(PROGRESS_FILE) + suffix), bytes, error)) continue;
        const int32_t progression = StoredProgression(bytes);
        if (progression >= 0) return progression;
    }
    return -1;
}

// A manifest of the pair as it stands in the folder (another writer's, which has none), so
// that the first save keeps it as the backup.
TSaveManifest DescribeFolder(const fs::path& folder) {
    TSaveManifest manifest;
    std::vector<std::string> names = ScreenSetCopyNames();
    // The progress file heads the list, then the world's copies; missing, non-regular or
    // unreadable files are left out, and no name is listed twice.
    names.insert(names.begin(), PROGRESS_FILE);
    for (const std::string& name : names) {
        std::vector<uint8_t> bytes;
        std::string error;
        std::error_code ec;
        if (!fs::is_regular_file(fs::symlink_status(folder / name, ec))) continue;
        if (!ReadWholeFile(folder / name, bytes, error)) continue;
        if (manifest.Find(name) == nullptr) {
            manifest.files.push_back({name, bytes.size(), ContentHash(bytes)});
        }
    }
    return manifest;
}

// Moves every file of the profile folder into a new sub-folder, so that a new game started
// under the same name loses nothing a player or a repair could still want.
std::string SetAsideFiles(const fs::path& folder) {
    // The folder is named after the local date and time in %Y%m%d-%H%M%S form; when that name is
    // taken, -2, -3 and so on are appended until one is free.
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    fs::path aside = folder / (std::string("unreadable-") + stamp);
    std::error_code ec;
    for (int n = 2; fs::exists(aside, ec); ++n) {
        aside = folder / (std::string("unreadable-") + stamp + "-" + std::to_string(n));
    }
    fs::create_directory(aside, ec);
    // Without the new folder nothing is moved and the empty string is returned, which LoadProfile
    // reports as nowhere.
    if (ec) return {};
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        // Only regular files that are not links move; sub-folders, earlier unreadable- ones
        // included, stay, as does any file whose rename fails.
        if (!entry.is_regular_file(ec) || entry.is_symlink(ec)) continue;
        fs::rename(entry.path(), aside / entry.path().filename(), ec);
    }
    return aside.string();
}

}  // namespace

// ---- the profile's own records ---------------------------------------------------------------

void TProfile::InitializeItemsToFind() {
    itemsToFind.scenes.clear();
    // During the tutorial only N = 0 is tried; otherwise reading stops at the first missing level
    // file or after MAX_LEVEL_FILES.
    const int last = tutorialPlaying ? 0 : MAX_LEVEL_FILES - 1;
    for (int N = 0; N <= last; ++N) {
        const std::string path = pck_LoadFile(LevelDefinitionFileName(N, tutorialPlaying), false);
        if (path.empty()) break;
        const TIniFile ini(path);
        pck_EndFile(path);
        const std::string start = ini.ReadString("General", "StartScreenSet", "");
        // Each level file adds a scene named after its start screen set, even an empty name; a
        // file without a start screen set then contributes no items.
        TSceneItemsToFindRecord first;
        first.sceneName = start;
        itemsToFind.AddScene(std::move(first));
        if (start.empty()) continue;
        auto readItem = [&ini](const std::string& section, bool grouped) {
            TItemToFindRecord item;
            item.itemName = ini.ReadString(section, "ItemName", "");
            item.displayName = ini.ReadString(section, "DisplayedName", "");
            item.isTool = ini.ReadBool(section, "IsTool", false);
            item.inventoryName = ini.ReadString(section, "InventoryName", "");
            item.inventoryIconPath = ini.ReadString(section, "InventoryIconImagePath", "");
            item.inventoryCursorPath = ini.ReadString(section, "InventoryCursorImagePath", "");
            item.renderCursorIconInInventory =
                ini.ReadBool(section, "RenderInventoryCursorInInventory", false);
            item.screenSet = ini.ReadString(section, "screenSet", "");
            item.combinations = ini.ReadString(section, "Combinations", "");
            // Integers are clamped to int32 range before narrowing; NumberOfUses defaults to 1 and
            // is kept at 0 or more, so -3 becomes 0.
            item.screenID = static_cast<int32_t>(std::clamp<long long>(
                ini.ReadInteger(section, "screenID", 0), INT32_MIN, INT32_MAX));
            item.isLocked = ini.ReadBool(section, "locked", false);
            item.isGrouped = grouped;
            item.numberOfUses = static_cast<int32_t>(
                std::clamp<long long>(ini.ReadInteger(section, "NumberOfUses", 1), 0, INT32_MAX));
            return item;
        };
        // Sections are numbered from 0 and the first missing number ends the list, so a gap hides
        // every later section.
        for (int n = 0;; ++n) {
            const std::string section = "ItemToFind " + std::to_string(n);
            if (!ini.SectionExists(section)) break;
            const std::string screenSet = ini.ReadString(section, "screenSet", "");
            // Items are filed under the scene that SceneFor gives for their own screenSet key,
            // which need not be the level's start screen set.
            TSceneItemsToFindRecord& list = itemsToFind.SceneFor(screenSet);
            if (!ini.ReadBool(section, "Grouped", false)) {
                TItemToFindEntry entry;
                entry.single = readItem(section, false);
                list.entries.push_back(std::move(entry));
                continue;
            }
            const std::string groupName = ini.ReadString(section, "GroupName", "");
            // Grouped sections with the same GroupName in one scene share a group: the first
            // creates it with its display name, screen set and screen id, and later ones only add
            // members.
            auto group = std::find_if(list.entries.begin(), list.entries.end(), [&](auto& e) {
                return e.type == ITEM_TO_FIND_GROUP && e.groupName.View() == groupName;
            });
            if (group == list.entries.end()) {
                TItemToFindEntry entry;
                entry.type = ITEM_TO_FIND_GROUP;
                entry.groupName = groupName;
                entry.groupDisplayName = ini.ReadString(section, "DisplayedName", "");
                entry.groupScreenSet = screenSet;
                entry.groupScreenID = static_cast<int32_t>(std::clamp<long long>(
                    ini.ReadInteger(section, "screenID", 0), INT32_MIN, INT32_MAX));
                list.entries.push_back(std::move(entry));
                group = std::prev(list.entries.end());
            }
            for (int k = 0;; ++k) {
                // Members of section n are read from SubItem n 0, SubItem n 1 and onwards up to
                // the first missing one.
                const std::string member = "SubItem " + std::to_string(n) + " " + std::to_string(k);
                if (!ini.SectionExists(member)) break;
                group->members.push_back(readItem(member, true));
            }
        }
    }
}

bool TProfile::ScreenExists(int vLevel, int screen, std::string_view screenSet) const {
    return std::any_of(completionScreens.begin(), completionScreens.end(), [&](auto& entry) {
        return entry.level == vLevel && entry.screen == screen && entry.screenSet == screenSet;
    });
}

void TProfile::AddScreen(int vLevel, int screen, std::string_view screenSet, int totalEvents) {
    // The name is compared as TShortString<32> holds it rather than as given, and a negative event
    // count is stored as 0.
    if (ScreenExists(vLevel, screen, TShortString<32>(screenSet).View())) return;
    TScreenTrackerRecord entry;
    entry.level = vLevel;
    entry.screen = screen;
    entry.totalNumEvents = std::max(totalEvents, 0);
    entry.screenSet = screenSet;
    completionScreens.push_back(entry);
}

bool TProfile::CopyLevels(const std::function<void(int percent)>& progress) {
    const fs::path folder = ProfileFolder(name);
    if (folder.empty()) return false;
    std::error_code ec;
    fs::create_directories(folder, ec);
    // N is clamped to the array; with N = 0 the loop does not run, so the divisions below never
    // divide by zero.
    const int N = std::clamp(WorldDefinition.numberOfScreenSets, 0, WORLD_MAX_SCREENSETS);
    auto report = [&progress](int percent) {
        if (progress) progress(percent);
    };
    std::vector<TSaveFile> copies;
    for (int i = 0; i < N; ++i) {
        const std::string& file = WorldDefinition.screenSet[i].filename;
        // Each screen set gives three progress reports between 10 and just under 90: with N = 4
        // the first set reports 10, 16 and 23, the last 70, 76 and 83.
        report(i * 240 / N / 3 + 10);
        // Each screen set is loaded into the live level, reset without running scripts and
        // encoded, so the last one copied stays live; a failed load returns false before anything
        // is written.
        if (!LoadScreenSetFromFile(file)) return false;
        report((i * 240 + 80) / N / 3 + 10);
        ResetWorld(false);
        report((i * 240 + 160) / N / 3 + 10);
        // The copy is written in the current format with every glowFactor at 0.
        level.format = LEVEL_FORMAT;
        for (TItemCoreStuff& it : level.item) it.glowFactor = 0;
        copies.push_back({ScreenSetCopyName(file), EncodeLevel(level, TLevelFileFormat::Current)});
    }
    m_LevelsCopied = true;
    // The copies join the next save's pair only together with a progress.save that says so.
    copies.push_back({PROGRESS_FILE, EncodeProgress(*this)});
    TProfileEngine& engine = ProfileEngine();
    std::string error;
    TSaveManifest written;
    const bool current = engine.currProfile.get() == this;
    // Only the current profile's write builds on the engine's manifest and whole flag; another
    // profile passes an empty manifest and false.
    bool whole = current && engine.savedPairWhole;
    if (!SavePair(folder, current ? engine.savedManifest : TSaveManifest{}, whole, copies, written,
                  error)) {
        Log.LogError("Cannot copy the screen sets into profile " + name + ": " + error, ORIGIN);
        // On failure the engine keeps whatever whole holds after SavePair.
        if (current) engine.savedPairWhole = whole;
        return false;
    }
    if (current) {
        engine.savedManifest = written;
        engine.savedPairWhole = true;
    }
    // Once the folder holds the copies, the in-memory ones are dropped, so a later restore reads
    // the folder's copy.
    screenSetCopies.clear();
    return true;
}

bool TProfile::LoadSnapshot(int N) {
    const fs::path folder = ProfileFolder(name);
    if (folder.empty()) return false;
    std::vector<TSaveFile> files;
    std::vector<uint8_t> bytes;
    // The snapshot's progress file is required; each screen-set copy is added only when the
    // snapshot holds it.
    if (!ReadDataFile(SnapshotDataName(N, PROGRESS_FILE), bytes)) {
        Log.LogWarning("Snapshot #" + std::to_string(N) + " has no progress.save", ORIGIN);
        return false;
    }
    files.push_back({PROGRESS_FILE, bytes});
    for (const std::string& copy : ScreenSetCopyNames()) {
        if (ReadDataFile(SnapshotDataName(N, copy), bytes)) files.push_back({copy, bytes});
    }
    TProfileEngine& engine = ProfileEngine();
    const bool current = engine.currProfile.get() == this;
    // The current pair is the damaged one: the backup is not replaced by it.
    bool whole = false;
    TSaveManifest written;
    std::string error;
    if (!SavePair(folder, current ? engine.savedManifest : TSaveManifest{}, whole, files, written,
                  error)) {
        Log.LogError("Cannot restore snapshot #" + std::to_string(N) + ": " + error, ORIGIN);
        return false;
    }
    if (current) {
        engine.savedManifest = written;
        engine.savedPairWhole = true;
    }
    // After the files are written, the in-memory copies and inventory are cleared, vignette states
    // go back to the default block and the hidden-object lists are rebuilt.
    screenSetCopies.clear();
    inventory.clear();
    vignetteStates.bytes = DefaultVignetteStateBlock();
    InitializeItemsToFind();
    return true;
}

// ---- the engine --------------------------------------------------------------------------------

void TProfileEngine::GetProfilesList() {
    profileList.clear();
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(ProfilesRoot(), ec)) {
        // The limit is checked before each entry, so at most MAX_PROFILES names are listed and
        // later folders are ignored.
        if (static_cast<int>(profileList.size()) >= MAX_PROFILES) break;
        if (entry.is_symlink(ec) || !entry.is_directory(ec)) continue;
        // Links, non-folders, empty folders and folders that cannot be read are skipped.
        if (fs::is_empty(entry.path(), ec) || ec) continue;
        const std::string folderName = entry.path().filename().string();
        std::string reason;
        if (!IsValidProfileName(folderName.substr(0, PROFILE_NAME_MAXLENGTH), reason)) {
            Log.LogWarning("Profile folder \"" + folderName + "\" skipped: " + reason, ORIGIN);
            continue;
        }
        // Names are cut to PROFILE_NAME_MAXLENGTH, so two folders sharing their first 32
        // characters are listed once.
        const std::string listed = folderName.substr(0, PROFILE_NAME_MAXLENGTH);
        if (std::find(profileList.begin(), profileList.end(), listed) == profileList.end()) {
            profileList.push_back(listed);
        }
    }
}

bool TProfileEngine::CreateProfile(std::string_view vName, bool copyLevels) {
    const fs::path folder = ProfileFolder(vName);
    if (folder.empty()) return false;
    // While the tutorial plays no folder is made, and true is returned once the profile is set up,
    // without starting a level or saving.
    if (!tutorialPlaying) {
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (ec || !fs::is_directory(fs::symlink_status(folder, ec))) {
            Log.LogError("Cannot create profile folder " + folder.string(), ORIGIN);
            return false;
        }
    }
    if (currProfile) {
        currProfile->inventory.clear();
        currProfile->tasks.clear();
    }
    currProfile = std::make_unique<TProfile>(vName);
    // The new profile has no known save yet, so its first SavePair starts without a manifest or a
    // whole pair.
    savedManifest = TSaveManifest{};
    savedPairWhole = false;
    lensAttachedToMouse = "LENS_NORMAL";
    currProfile->InitializeItemsToFind();
    if (copyLevels) currProfile->CopyLevels();
    const std::string created = currProfile->name;
    if (std::find(profileList.begin(), profileList.end(), created) == profileList.end()) {
        profileList.push_back(created);
    }
    GameStartProfile = created;
    if (tutorialPlaying) return true;
    currProfile->levelID = FIRST_LEVEL;
    currLevelID = FIRST_LEVEL;
    currProfile->currentScreenSetID = 13;
    GenerateLevel(FIRST_LEVEL);
    return SaveCurrentProfile();
}

bool TProfileEngine::DeleteProfile(std::string_view vName) {
    const fs::path folder = ProfileFolder(vName);
    if (folder.empty()) return false;
    // Only files this program writes are removed by name, each screen-set copy, the progress file
    // and the manifest with their backups, after leftover temporaries.
    std::vector<std::string> ours = ScreenSetCopyNames();
    ours.push_back(PROGRESS_FILE);
    ours.push_back(MANIFEST_FILE);
    std::error_code ec;
    RemoveLeftoverTemporaries(folder);
    for (const std::string& name : ours) {
        fs::remove(folder / name, ec);
        fs::remove(folder / (name + BACKUP_SUFFIX), ec);
    }
    // The saves set aside when they could not be loaded belong to the profile too.
    std::vector<fs::path> aside;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        if (entry.is_directory(ec) && !entry.is_symlink(ec) &&
            entry.path().filename().string().starts_with("unreadable-")) {
            aside.push_back(entry.path());
        }
    }
    for (const fs::path& old : aside) fs::remove_all(old, ec);
    // Only a folder left empty goes: anything else in it is not ours to delete.
    fs::remove(folder, ec);
    if (currProfile && currProfile->name == vName) {
        currProfile.reset();
        savedManifest = TSaveManifest{};
        savedPairWhole = false;
    }
    // The list is rebuilt from the folders, so a folder kept because it held other files is still
    // listed.
    GetProfilesList();
    return true;
}

TProfileFolderReport InspectProfileFolder(const fs::path& folder, std::string_view vName,
                                          bool checkVersion, bool examineBackup) {
    TProfileFolderReport report;
    // The current pair is always checked; the backup only when examineBackup is set or the current
    // pair is not Whole.
    report.current = CheckPair(folder, false);
    // Checking the backup reads it whole: a load that takes the current save leaves it be.
    if (examineBackup || report.current.state != TPairState::Whole) {
        report.backup = CheckPair(folder, true);
    }
    if (report.current.state == TPairState::Missing && report.backup.state == TPairState::Missing) {
        report.choice = TLoadChoice::Nothing;
        return report;
    }
    bool outOfDate = false;
    // An Unchecked current pair is still read: Loaded picks it, while OutOfDate sends the search
    // past the backup.
    if (report.current.state == TPairState::Whole ||
        report.current.state == TPairState::Unchecked) {
        report.loaded = std::make_unique<TProfile>(vName);
        report.currentRead =
            ReadPair(folder, "", *report.loaded, checkVersion, report.currentError);
        if (report.currentRead == TProgressReadResult::Loaded) {
            report.choice = TLoadChoice::Current;
            return report;
        }
        outOfDate = report.currentRead == TProgressReadResult::OutOfDate;
    } else if (report.current.state == TPairState::Broken) {
        report.currentError = report.current.reason;
    }
    // An out-of-date save's backup is as old as it: the snapshot is the way forward.
    if (!outOfDate && report.backup.state == TPairState::Whole) {
        report.loaded = std::make_unique<TProfile>(vName);
        report.backupRead =
            ReadPair(folder, BACKUP_SUFFIX, *report.loaded, checkVersion, report.backupError);
        if (report.backupRead == TProgressReadResult::Loaded) {
            report.choice = TLoadChoice::Backup;
            return report;
        }
    } else if (report.backup.state == TPairState::Broken) {
        report.backupError = report.backup.reason;
    } else if (report.backup.state == TPairState::Unchecked) {
        report.backupError = "no backup manifest";
    }
    // Whatever was read is dropped before the snapshot decision, so loaded is set only for Current
    // and Backup.
    report.loaded.reset();
    report.progression = ReadableProgression(folder);
    // A progression of 0 or -1 gives NewGame, so a save that tells 0 never leads to snapshot 0.
    report.choice = report.progression > 0 ? TLoadChoice::Snapshot : TLoadChoice::NewGame;
    return report;
}

bool TProfileEngine::LoadProfile(std::string_view vName, bool checkVersion) {
    const fs::path folder = ProfileFolder(vName);
    if (folder.empty()) return false;
    // Leftover temporaries are removed before the folder is inspected, and the backup is checked
    // only when the current pair is not Whole.
    RemoveLeftoverTemporaries(folder);
    TProfileFolderReport report = InspectProfileFolder(folder, vName, checkVersion, false);
    // When the folder holds no save, the current profile and the list are left as they are.
    if (report.choice == TLoadChoice::Nothing) return false;
    GetProfilesList();
    const std::string name(vName.substr(0, PROFILE_NAME_MAXLENGTH));
    std::string error;
    // accept makes the loaded profile current with the manifest its folder matches, marks the pair
    // whole and sets lensAttachedToMouse from the saved lens id; an id with no name leaves the
    // lens as it was.
    auto accept = [&](std::unique_ptr<TProfile> loaded, const std::string& how,
                      TSaveManifest manifest) {
        Log.LogStatus("Profile " + name + " loaded from " + how, ORIGIN);
        currProfile = std::move(loaded);
        savedManifest = std::move(manifest);
        savedPairWhole = true;
        currProfile->Loaded = true;
        currProfile->show = true;
        currProfile->UIExists = true;
        LensIDToStr(currProfile->currLens, lensAttachedToMouse);
        return true;
    };
    if (!report.currentError.empty()) {
        Log.LogError("Profile " + name + ": its save cannot be used: " + report.currentError,
                     ORIGIN);
    }
    if (report.choice == TLoadChoice::Current) {
        const bool checked = report.current.state == TPairState::Whole;
        // A current pair without a manifest is described from the files as they stand, so the next
        // save can keep it as the backup.
        TSaveManifest manifest = checked ? report.current.manifest : DescribeFolder(folder);
        const std::string how =
            "its save (" +
            std::string(checked ? "checked against its manifest" : "without a manifest") +
            ", generation " + std::to_string(manifest.generation) + ")";
        return accept(std::move(report.loaded), how, std::move(manifest));
    }
    if (report.choice == TLoadChoice::Backup) {
        if (RestoreBackupPair(folder, report.backup.manifest, error)) {
            // A copy the backup does not name was written by the broken save after it.
            std::error_code ec;
            for (const std::string& copy : ScreenSetCopyNames()) {
                if (report.backup.manifest.Find(copy) == nullptr) fs::remove(folder / copy, ec);
            }
            return accept(std::move(report.loaded),
                          "its backup save (generation " +
                              std::to_string(report.backup.manifest.generation) +
                              "), the last save before it could not be used",
                          report.backup.manifest);
        }
        Log.LogError("Profile " + name + ": cannot restore the backup: " + error, ORIGIN);
        // When the backup cannot be restored, the progression is read again from the files as they
        // now are, so the snapshot step can still follow.
        report.progression = ReadableProgression(folder);
    } else if (!report.backupError.empty()) {
        Log.LogError(
            "Profile " + name + ": the backup cannot be used either: " + report.backupError,
            ORIGIN);
    }

    // The story snapshot of the progression point still readable, tried once.
    const int32_t P = report.progression;
    if (P > 0) {
        // A fresh profile becomes current first, so LoadSnapshot treats it as current and updates
        // savedManifest, which accept then takes.
        currProfile = std::make_unique<TProfile>(vName);
        savedManifest = TSaveManifest{};
        savedPairWhole = false;
        if (currProfile->LoadSnapshot(P)) {
            Log.LogWarning("Saved data was out of date, profile snapshot #" + std::to_string(P) +
                               " was reloaded.",
                           ORIGIN);
            auto loaded = std::make_unique<TProfile>(vName);
            // The snapshot's pair is read back from the folder without a version check, and its
            // version is raised to SAVE_VERSION.
            if (ReadPair(folder, "", *loaded, false, error) == TProgressReadResult::Loaded) {
                loaded->version = SAVE_VERSION;
                return accept(std::move(loaded), "story snapshot #" + std::to_string(P),
                              savedManifest);
            }
            Log.LogError("Profile " + name + ": snapshot #" + std::to_string(P) +
                             " cannot be read either: " + error,
                         ORIGIN);
        }
    }

    // Nothing can be read: a new game, the unreadable files kept beside it.
    const std::string aside = SetAsideFiles(folder);
    Log.LogWarning("Saved data was out of date, snapshot = 0, profile was recreated.", ORIGIN);
    Log.LogWarning("Profile " + name + ": the files that could not be loaded were kept in " +
                       (aside.empty() ? std::string("(nowhere: they could not be moved)") : aside),
                   ORIGIN);
    // The new game is created without copying the screen sets, under the name cut to 32
    // characters.
    return CreateProfile(name, false);
}

bool TProfileEngine::SaveCurrentProfile() {
    TProfile* p = currProfile.get();
    if (p == nullptr || tutorialPlaying) return false;
    const fs::path folder = ProfileFolder(p->name);
    if (folder.empty()) return false;
    std::error_code ec;
    fs::create_directories(folder, ec);
    // The lens in use is stored as its id; an unknown name is stored as 0.
    p->currLens = LensStrToID(lensAttachedToMouse);
    std::vector<TSaveFile> files;
    std::vector<TScreenSetCopy*> copies;
    for (auto& [key, copy] : p->screenSetCopies) {
        // Only copies not yet written and holding a level are encoded; the others are already in
        // the folder as they stand.
        if (copy.written || !copy.level) continue;
        copy.level->format = LEVEL_FORMAT;
        // glowFactor is zeroed in the kept copy itself before it is encoded in the current format.
        for (TItemCoreStuff& it : copy.level->item) it.glowFactor = 0;
        files.push_back({ScreenSetCopyName(copy.fileName),
                         EncodeLevel(*copy.level, TLevelFileFormat::Current)});
        copies.push_back(&copy);
    }
    files.push_back({PROGRESS_FILE, EncodeProgress(*p)});
    TSaveManifest written;
    std::string error;
    // On failure savedManifest and the written flags stay unchanged, so the same copies are
    // offered again at the next save.
    if (!SavePair(folder, savedManifest, savedPairWhole, files, written, error)) {
        Log.LogError(
            "Cannot save profile " + p->name + ": " + error + " (the last good save is kept)",
            ORIGIN);
        return false;
    }
    if (!error.empty()) Log.LogWarning("Profile " + p->name + ": " + error, ORIGIN);
    savedManifest = std::move(written);
    for (TScreenSetCopy* copy : copies) copy->written = true;
    return true;
}

void TProfileEngine::ChooseStartProfile() {
    std::string reason;
    // An invalid start name is cleared, and an empty one takes the first listed profile, staying
    // empty when the list is empty.
    if (!GameStartProfile.empty() && !IsValidProfileName(GameStartProfile, reason)) {
        Log.LogError("StartProfile \"" + GameStartProfile + "\" ignored: " + reason, ORIGIN);
        GameStartProfile.clear();
    }
    if (GameStartProfile.empty() && !profileList.empty()) GameStartProfile = profileList.front();
}

bool TProfileEngine::UseStartProfile() {
    ChooseStartProfile();
    // Loading is tried before creating, both only with a start name; Player comes last unless the
    // start name already was Player, which would repeat the create that just failed.
    if (!GameStartProfile.empty() && LoadProfile(GameStartProfile, true)) return true;
    if (!GameStartProfile.empty() && CreateProfile(GameStartProfile, false)) return true;
    // The start profile's folder cannot be used (a file in its place, no permission...).
    return GameStartProfile != "Player" && CreateProfile("Player", false);
}
