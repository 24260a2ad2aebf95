// Settings files: any text read as GameSettings.ini leaves every setting in its range, and what
// is then written reads back as the same settings; read as properties.ini, its storage folder
// is an absolute folder without control characters.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <tuple>

#include "base/ini.h"
#include "base/settings.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

// The per-user folder that "local" creates lives in a scratch folder of this run.
const std::string& ApplicationFolder() {
    static const std::string folder = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "lumora-settings-fuzz-XXXXXX").string();
        Check(::mkdtemp(pattern.data()) != nullptr);
        ::setenv("XDG_DATA_HOME", (pattern + "/user").c_str(), 1);
        return pattern + "/app";
    }();
    return folder;
}

auto Settings() {
    return std::tuple(GameFullScreen, GameDriver, SW, SH, m_WindowXPosRestore, m_WindowYPosRestore,
                      _Gamma, GameSoundDriver, GameStartProfile, MusicVolume, SampleVolume,
                      StreamVolume, _currentShowBands, useHardwareAcceleratedCursor);
}

bool InRange(float value, float high) {
    return std::isfinite(value) && value >= 0.0f && value <= high;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const TIniFile ini = TIniFile::FromText(text);

    ResetSettings();
    ReadGameOptions(ini);
    Check(InRange(MusicVolume, 1) && InRange(SampleVolume, 1) && InRange(StreamVolume, 1));
    Check(InRange(_Gamma, 2));
    Check((SW == 1024 && SH == 768) || (SW == 800 && SH == 600) || (SW == 640 && SH == 480) ||
          (SW == 320 && SH == 240));
    const auto read = Settings();
    TIniFile written;
    WriteGameOptions(written);
    ResetSettings();
    ReadGameOptions(TIniFile::FromText(written.ToText()));
    Check(Settings() == read);

    const std::string folder =
        ResolveStorageFolder(ApplicationFolder(), ini.ReadString("Settings", "StorageFolder", ""));
    Check(folder.starts_with('/') && folder.ends_with('/'));
    for (char c : folder) Check(static_cast<unsigned char>(c) >= 32 && c != 127);
    return 0;
}
