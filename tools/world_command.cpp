// lumora-tool world check DATA_DIR: lists what the world definition, the level definition files
// and the screen sets name but the data lacks. Content is looked up as the game looks it up:
// loose files first, then data.pak, and a missing ".png" picture may be the JPEG pair that the
// renderer falls back to.

#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>

#include "base/ini.h"
#include "base/text.h"
#include "platform/archive/data_names.h"
#include "platform/archive/packer.h"
#include "tools/commands.h"
#include "world/level_file.h"
#include "world/text_1252.h"
#include "world/world_definition.h"

namespace fs = std::filesystem;

namespace {

// One object per run: m_Missing counts the problems found and m_Checked remembers the names
// already looked up.
class TWorldCheck {
  public:
    // Returns the number of problems found. The command turns any count above 0 into exit code 1.
    int Run(const fs::path& folder, const std::string& key) {
        // Accept either the application folder or its "data" folder.
        fs::path root = fs::absolute(folder);
        // A folder with no data/ or data.pak but holding WorldDefinition.ini is taken as the data
        // folder itself, so its parent becomes the application folder.
        if (!fs::exists(root / "data") && !fs::exists(root / "data.pak") &&
            fs::exists(root / "WorldDefinition.ini"))
            root = root.parent_path();
        // The application folder is set before the archive is opened and any name is looked up, so
        // both resolve from the root just chosen.
        lumora::SetApplicationFolder(root);
        OpenArchive(root, key);
        const auto definition = Text("data\\WorldDefinition.ini");
        if (!definition) {
            Missing("data\\WorldDefinition.ini", "the world definition");
            // pck_End closes the archive on both return paths.
            pck_End();
            return m_Missing;
        }
        LoadWorldDefinitionFromText(*definition);
        // Screen sets are checked by index, up to the count the world definition gives.
        for (int i = 0; i < WorldDefinition.numberOfScreenSets; ++i) CheckScreenSet(i);
        CheckLevels();
        pck_End();
        std::cout << m_Missing << " missing\n";
        return m_Missing;
    }

  private:
    // The archive's key: --key, else properties.ini's ContentKey, else the game's.
    static void OpenArchive(const fs::path& root, std::string key) {
        if (key.empty()) {
            // An empty --key falls back to properties.ini, whose own default is the game's key.
            key = TIniFile((root / "properties.ini").string())
                      .ReadString("Settings", "ContentKey", DEFAULT_CONTENT_KEY);
        }
        // Without data.pak nothing is opened and only loose files are checked, with no message.
        if (!lumora::ResolveDataName("data.pak")) return;
        // properties.ini may hold an empty ContentKey, so an empty key is replaced by the game's
        // key here as well.
        if (!pck_SetDataSource("data.pak", key.empty() ? DEFAULT_CONTENT_KEY : key))
            std::cout << "data.pak refused (another --key?): only loose files are checked\n";
    }

    // Returns nothing both for a name that does not exist and for one whose load gave no path.
    // After reading, the loaded file is released with pck_EndFile.
    static std::optional<std::string> Text(const std::string& dataName) {
        if (!pck_FileExists(dataName)) return std::nullopt;
        const std::string path = pck_LoadFile(dataName, false);
        if (path.empty()) return std::nullopt;
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        pck_EndFile(path);
        return text.str();
    }

    void Missing(const std::string& name, const std::string& namedBy) {
        // Names are stored as Windows-1252 and converted to UTF-8 for the console.
        std::cout << "missing: " << lumora::text::Utf8From1252(name) << " (named by " << namedBy
                  << ")\n";
        ++m_Missing;
    }

    // Each name is reported once, however many places name it.
    bool FirstTime(const std::string& name) {
        // Names are compared in upper case, so "Bg.PNG" and "BG.png" are looked up once. An empty
        // name, such as an INI key left blank, is never checked or reported.
        return !name.empty() && m_Checked.insert(lumora::text::UpperCase1252(name)).second;
    }

    void Require(const std::string& name, const std::string& namedBy) {
        if (!FirstTime(name)) return;
        if (!pck_FileExists(name)) Missing(name, namedBy);
    }

    // A picture named ".png" may also come as name.jpg with its alpha picture name_a.jpg,
    // which the renderer loads in its place (the stem ends at the name's first dot, as there).
    void RequirePicture(const std::string& name, const std::string& namedBy) {
        // A name seen before, or one that exists as written, needs nothing more.
        if (!FirstTime(name) || pck_FileExists(name)) return;
        const size_t dot = name.find('.');
        // The extension is taken after the last dot, trimmed and upper-cased, while the stem ends
        // at the first dot. So "room.day.png" looks for "room.jpg" and "room_a.jpg".
        const bool png = lumora::UpperCase1252(lumora::Trim(
                             std::string_view(name).substr(name.find_last_of('.') + 1))) == "PNG";
        if (!png || dot == std::string::npos || !pck_FileExists(name.substr(0, dot) + ".jpg")) {
            Missing(name, namedBy);
            return;
        }
        const std::string alpha = name.substr(0, dot) + "_a.jpg";
        // When only the alpha picture is missing, it is reported under its own name, with the
        // picture that needs it.
        if (!pck_FileExists(alpha)) Missing(alpha, namedBy + ", the alpha picture of " + name);
    }

    void CheckScreenSet(int index) {
        const TScreenSetEntry& entry = WorldDefinition.screenSet[index];
        const std::string by = "ScreenSet " + std::to_string(index);
        for (const auto& sound : entry.mediaSoundToPreload) Require(sound, by);
        for (const auto& video : entry.mediaVideoToPreload) Require(video, by);
        // A missing screen-set file is reported, and its labels and visuals cannot be checked.
        if (!pck_FileExists(entry.filename)) {
            Missing(entry.filename, by);
            return;
        }
        const std::string path = pck_LoadFile(entry.filename, false);
        auto lvl = std::make_unique<TLevelCoreStuff>();
        // An unreadable screen set counts toward the same total as a missing file, so it also
        // makes the exit code 1.
        const bool read = !path.empty() && ReadScreenSetFile(path, *lvl);
        pck_EndFile(path);
        if (!read) {
            std::cout << "unreadable: " << entry.filename << "\n";
            ++m_Missing;
            return;
        }
        // The labels file and every visual's picture are checked against the screen-set file that
        // names them.
        Require(lvl->labelsFile.Str(), entry.filename);
        for (int v = 0; v < lvl->nbVisuals; ++v)
            RequirePicture(lvl->visual[v].filename.Str(), entry.filename);
    }

    // A name counts as known if it matches a screen set's name, or its file name without folders,
    // compared with SameText1252. So "levels\attic.lvl" matches an entry whose file is
    // "data/levels/Attic.lvl" if SameText1252 treats case alike.
    bool KnownScreenSet(const std::string& name) const {
        const auto base = [](const std::string& file) {
            const std::size_t slash = file.find_last_of("\\/");
            return slash == std::string::npos ? file : file.substr(slash + 1);
        };
        for (int i = 0; i < WorldDefinition.numberOfScreenSets; ++i) {
            const TScreenSetEntry& entry = WorldDefinition.screenSet[i];
            if (lumora::text::SameText1252(entry.name, name) ||
                lumora::text::SameText1252(base(entry.filename), base(name))) {
                return true;
            }
        }
        return false;
    }

    void CheckLevels() {
        // The tutorial is always tried. Numbered files are probed until the first gap after 0:
        // with files 1 to 3, n=0 is skipped, files 1, 2 and 3 are added, and n=4 stops the loop.
        std::vector<std::string> files = {"data\\levels\\tutorial.ini"};
        for (int n = 0;; ++n) {
            const std::string name = LevelDefinitionFileName(n, false);
            if (!pck_FileExists(name)) {
                if (n > 0) break;  // levels may start at 0 or 1
                continue;
            }
            files.push_back(name);
        }
        for (const std::string& file : files) {
            const auto text = Text(file);
            // A level file that cannot be read is skipped without a report, including the
            // tutorial.
            if (!text) continue;
            const TIniFile ini = TIniFile::FromText(*text);
            const std::string start = ini.ReadString("General", "StartScreenSet", "");
            if (!start.empty() && !KnownScreenSet(start))
                Missing(start, file + " [General] StartScreenSet");
            Require(ini.ReadString("General", "startCutscene", ""), file);
            Require(ini.ReadString("General", "endCutscene", ""), file);
            // Screen sections are read from "Screen 0" until the first missing number.
            for (int i = 0;; ++i) {
                const std::string section = "Screen " + std::to_string(i);
                if (!ini.SectionExists(section)) break;
                const std::string screenSet = ini.ReadString(section, "screenSet", "");
                if (!screenSet.empty() && !KnownScreenSet(screenSet))
                    Missing(screenSet, file + " [" + section + "]");
            }
            CheckItemsToFind(ini, file);
        }
    }

    // The hidden-object lists: single entries, and the members of grouped ones.
    void CheckItemsToFind(const TIniFile& ini, const std::string& file) {
        // Lists are read from "ItemToFind 0" until the first missing number.
        for (int n = 0;; ++n) {
            const std::string section = "ItemToFind " + std::to_string(n);
            if (!ini.SectionExists(section)) break;
            if (!ini.ReadBool(section, "Grouped", false)) {
                CheckItemToFind(ini, section, file);
                continue;
            }
            CheckListName(ini, section, file);
            for (int m = 0;; ++m) {
                // The members of list n are the sections "SubItem n 0", "SubItem n 1" and so on,
                // up to the first gap.
                const std::string member = "SubItem " + std::to_string(n) + " " + std::to_string(m);
                if (!ini.SectionExists(member)) break;
                CheckItemToFind(ini, member, file);
            }
        }
    }

    void CheckListName(const TIniFile& ini, const std::string& section, const std::string& file) {
        const std::string screenSet = ini.ReadString(section, "screenSet", "");
        if (!screenSet.empty() && !KnownScreenSet(screenSet))
            Missing(screenSet, file + " [" + section + "] screenSet");
    }

    void CheckItemToFind(const TIniFile& ini, const std::string& section, const std::string& file) {
        // Each item's own screen set is checked as well as its two icon pictures. An empty path is
        // skipped by FirstTime.
        CheckListName(ini, section, file);
        const std::string by = file + " [" + section + "]";
        RequirePicture(ini.ReadString(section, "InventoryIconImagePath", ""), by);
        RequirePicture(ini.ReadString(section, "InventoryCursorImagePath", ""), by);
    }

    // Counts missing names and unreadable screen sets together.
    int m_Missing = 0;
    // Upper-cased names already looked up, shared by Require and RequirePicture.
    std::set<std::string> m_Checked;
};

}  // namespace

void AddWorldCommand(CLI::App& app) {
    auto* world = app.add_subcommand("world", "world definition checks");
    world->require_subcommand(1);
    auto folder = std::make_shared<std::string>();
    auto key = std::make_shared<std::string>();
    auto* check = world->add_subcommand(
        "check",
        "report what data\\WorldDefinition.ini, the level INI files (with their hidden-object "
        "lists) and the screen sets name but the loose files and data.pak lack (exit code 1 "
        "when something is missing)");
    check->add_option("DATA_DIR", *folder, "application folder (holding data/) or its data folder")
        ->required();
    check->add_option("--key", *key,
                      "content key of data.pak (default: properties.ini's ContentKey, else the "
                      "game's)");
    check->callback([folder, key] {
        // A fresh checker for each run, so the count and the set of seen names start empty.
        if (TWorldCheck().Run(*folder, *key) > 0) throw CLI::RuntimeError(1);
    });
}
