// Data names, as content, scripts and settings hand them to the resolver and to pck_LoadFile:
// any name either finds nothing or a regular file inside the application folder or inside the
// private temporary folder, where an extract is a file of that folder itself (never below it or
// beside it), of the entry's size. The application folder is a small fixture with loose files
// and a data.pak.

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/archive/data_names.h"
#include "platform/archive/packer.h"
#include "platform/archive/pak_format.h"

namespace {

namespace fs = std::filesystem;

void Check(bool condition) {
    if (!condition) std::abort();
}

void Write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// The fixture, made once per run in a scratch folder.
const fs::path& Application() {
    static const fs::path folder = [] {
        std::string pattern = (fs::temp_directory_path() / "lumora-names-fuzz-XXXXXX").string();
        Check(::mkdtemp(pattern.data()) != nullptr);
        const fs::path root = pattern;
        ::setenv("TMPDIR", root.c_str(), 1);  // the private extraction folder goes here too
        Write(root / "app/data/Art/Pic.png", "loose picture");
        Write(root / "app/data/levels/level0.ini", "[General]\n");
        Write(root / "outside.txt", "not content");
        Write(root / "packed/data/sounds/a.ogg", std::string(100, 'a'));
        Write(root / "packed/data/Art/Other.PNG", "packed picture");
        Write(root / "packed/data/deep/er/still/b.txt", "b");
        std::string error;
        Check(lumora::WritePak(root / "app/data.pak", lumora::CollectPakSources(root / "packed"),
                               "7", error));
        lumora::SetApplicationFolder(root / "app");
        Check(pck_SetDataSource("data.pak", "7"));
        return root / "app";
    }();
    return folder;
}

bool Inside(const fs::path& path, const fs::path& folder) {
    const std::string text = path.lexically_normal().string();
    const std::string prefix = folder.lexically_normal().string() + "/";
    return text.starts_with(prefix) && text.find("/../") == std::string::npos;
}

bool RegularFile(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

void CheckFound(const std::string& name, const std::string& path) {
    const fs::path temporary = pck_TempFolder();
    if (path.empty()) {
        Check(!pck_FileExists(name));
        return;
    }
    Check(pck_FileExists(name));
    Check(RegularFile(path));
    if (Inside(path, Application())) return;
    Check(fs::path(path).parent_path() == temporary);
    Check(static_cast<int64_t>(fs::file_size(path)) == pck_getFileSize(name));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path& application = Application();
    const std::string name(reinterpret_cast<const char*>(data), std::min<size_t>(size, 600));

    if (const auto loose = lumora::ResolveDataName(name)) {
        Check(RegularFile(*loose));
        Check(Inside(*loose, application) || Inside(*loose, pck_TempFolder()));
    }
    CheckFound(name, pck_LoadFile(name, false));
    const std::string kept = pck_LoadFile(name, true);
    CheckFound(name, kept);
    pck_EndFile(kept);
    pck_PurgeFiles();
    return 0;
}
