// lumora-tool world check DATA_DIR: lists what the world definition, the level definition files
// and the screen sets name but the data folder lacks.

#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>

#include "platform/archive/data_names.h"
#include "base/ini.h"
#include "tools/commands.h"
#include "world/level_file.h"
#include "world/text_1252.h"
#include "world/world_definition.h"

namespace fs = std::filesystem;

namespace {

class TWorldCheck {
  public:
    int Run(const fs::path& folder) {
        // Accept either the application folder or its "data" folder.
        fs::path root = folder;
        if (!fs::exists(root / "data") && fs::exists(root / "WorldDefinition.ini"))
            root = root.parent_path();
        lumora::SetApplicationFolder(fs::absolute(root));
        const auto definition = Text("data\\WorldDefinition.ini");
        if (!definition) {
            Missing("data\\WorldDefinition.ini", "the world definition");
            return m_Missing;
        }
        LoadWorldDefinitionFromText(*definition);
        for (int i = 0; i < WorldDefinition.numberOfScreenSets; ++i) CheckScreenSet(i);
        CheckLevels();
        std::cout << m_Missing << " missing\n";
        return m_Missing;
    }

  private:
    static std::optional<std::string> Text(const std::string& dataName) {
        const auto path = lumora::ResolveDataName(dataName);
        if (!path) return std::nullopt;
        std::ifstream in(*path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    void Missing(const std::string& name, const std::string& namedBy) {
        std::cout << "missing: " << lumora::text::Utf8From1252(name) << " (named by " << namedBy
                  << ")\n";
        ++m_Missing;
    }

    void Require(const std::string& name, const std::string& namedBy) {
        if (name.empty() || !m_Checked.insert(lumora::text::UpperCase1252(name)).second) return;
        if (!lumora::ResolveDataName(name)) {
            m_Checked.erase(lumora::text::UpperCase1252(name));
            Missing(name, namedBy);
        }
    }

    void CheckScreenSet(int index) {
        const TScreenSetEntry& entry = WorldDefinition.screenSet[index];
        const std::string by = "ScreenSet " + std::to_string(index);
        for (const auto& sound : entry.mediaSoundToPreload) Require(sound, by);
        for (const auto& video : entry.mediaVideoToPreload) Require(video, by);
        const auto path = lumora::ResolveDataName(entry.filename);
        if (!path) {
            Missing(entry.filename, by);
            return;
        }
        auto lvl = std::make_unique<TLevelCoreStuff>();
        if (!ReadScreenSetFile(*path, *lvl)) {
            std::cout << "unreadable: " << entry.filename << "\n";
            ++m_Missing;
            return;
        }
        Require(lvl->labelsFile.Str(), entry.filename);
        for (int v = 0; v < lvl->nbVisuals; ++v)
            Require(lvl->visual[v].filename.Str(), entry.filename);
    }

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
        std::vector<std::string> files = {"data\\levels\\tutorial.ini"};
        for (int n = 0;; ++n) {
            const std::string name = LevelDefinitionFileName(n, false);
            if (!lumora::ResolveDataName(name)) {
                if (n > 0) break;  // levels may start at 0 or 1
                continue;
            }
            files.push_back(name);
        }
        for (const std::string& file : files) {
            const auto text = Text(file);
            if (!text) continue;
            const TIniFile ini = TIniFile::FromText(*text);
            const std::string start = ini.ReadString("General", "StartScreenSet", "");
            if (!start.empty() && !KnownScreenSet(start))
                Missing(start, file + " [General] StartScreenSet");
            Require(ini.ReadString("General", "startCutscene", ""), file);
            Require(ini.ReadString("General", "endCutscene", ""), file);
            for (int i = 0;; ++i) {
                const std::string section = "Screen " + std::to_string(i);
                if (!ini.SectionExists(section)) break;
                const std::string screenSet = ini.ReadString(section, "screenSet", "");
                if (!screenSet.empty() && !KnownScreenSet(screenSet))
                    Missing(screenSet, file + " [" + section + "]");
            }
        }
    }

    int m_Missing = 0;
    std::set<std::string> m_Checked;
};

}  // namespace

void AddWorldCommand(CLI::App& app) {
    auto* world = app.add_subcommand("world", "world definition checks");
    world->require_subcommand(1);
    auto folder = std::make_shared<std::string>();
    auto* check = world->add_subcommand(
        "check",
        "report what data\\WorldDefinition.ini, the level INI files and the screen sets "
        "name but the data lacks (exit code 1 when something is missing)");
    check->add_option("DATA_DIR", *folder, "application folder (holding data/) or its data folder")
        ->required();
    check->callback([folder] {
        if (TWorldCheck().Run(*folder) > 0) throw CLI::RuntimeError(1);
    });
}
