// Screen-set file speed: loading and saving a 300-item screen set (about 9 MB) against reading
// and writing the same bytes raw in the same run, and compiling its 300 scripts. Prints each
// time and the ratio to its raw peer (goal: load and save within 3 times the raw I/O).

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "story/script_host.h"
#include "world/level_codec.h"
#include "world/level_file.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int ITEMS = 300;
constexpr int RUNS = 7;

std::string ItemScript(int i) {
    return "var count: integer;\n"
           "procedure OnPhoto(toolID, lensID: string);\n"
           "begin\n"
           "  if toolID = 'TOOL_KEY' then begin SetItemVisible('item" +
           std::to_string(i) +
           "', false); SetString(0, lensID); end\n"
           "  else SetHintString('locked ' + inttostr(count));\n"
           "end;\n"
           "procedure OnPathEnd(path: string);\n"
           "begin\n  SetPath('idle');\nend;\n"
           "begin\n  count := 0;\nend.\n";
}

std::unique_ptr<TLevelCoreStuff> MakeLevel() {
    auto lvl = std::make_unique<TLevelCoreStuff>();
    lvl->nbVisuals = 200;
    lvl->nbLocations = 10;
    lvl->item.resize(ITEMS);
    lvl->nbItems = ITEMS;
    for (int i = 0; i < ITEMS; ++i) {
        TItemCoreStuff& it = lvl->item[i];
        it.key.key = "item" + std::to_string(i);
        StringToCode(ItemScript(i), it.source);
        it.nbAnimations = 2;
        it.move.resize(2);
        for (auto& m : it.move) m.step.resize(10);
        TItemHierarchy h;
        h.key = "main";
        h.hierarchy.volumes.resize(2);
        it.m_BoundingHierarchy.push_back(h);
    }
    return lvl;
}

double Best(const std::function<void()>& run) {
    double best = 1e30;
    for (int r = 0; r < RUNS; ++r) {
        const auto start = Clock::now();
        run();
        best =
            std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return best;
}

void RawWrite(const fs::path& path, const std::vector<uint8_t>& bytes, bool durable) {
    const fs::path temporary = path.string() + ".raw";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
    if (durable) ::fsync(fd);
    ::close(fd);
    ::rename(temporary.c_str(), path.c_str());
}

std::vector<uint8_t> RawRead(const fs::path& path) {
    std::vector<uint8_t> bytes(fs::file_size(path));
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (::read(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
    ::close(fd);
    return bytes;
}

void Report(const char* what, double ours, double peer, const char* peerName) {
    std::printf("%-34s %8.2f ms   %-30s %8.2f ms   ratio %.2f\n", what, ours, peerName, peer,
                ours / peer);
}

}  // namespace

int main() {
    const fs::path dir = fs::temp_directory_path() / "lumora_level_bench";
    fs::create_directories(dir);
    const fs::path file = dir / "bench.level";
    const fs::path raw = dir / "raw.level";
    const auto lvl = MakeLevel();
    const std::vector<uint8_t> bytes = EncodeLevel(*lvl, TLevelFileFormat::Current);
    std::printf("screen set: %d items, %.1f MB\n", ITEMS, static_cast<double>(bytes.size()) / 1e6);

    const double save = Best([&] { WriteScreenSetFile(file, *lvl); });
    const double rawDurable = Best([&] { RawWrite(raw, bytes, true); });
    const double rawPlain = Best([&] { RawWrite(raw, bytes, false); });
    const double encode = Best([&] { (void)EncodeLevel(*lvl, TLevelFileFormat::Current); });
    auto target = std::make_unique<TLevelCoreStuff>();
    const double load =
        Best([&] { ReadScreenSetFile(file, *(target = std::make_unique<TLevelCoreStuff>())); });
    const double rawRead = Best([&] { (void)RawRead(raw); });

    Report("save (encode, write, fsync, rename)", save, rawDurable, "raw write + fsync + rename");
    Report("save", save, rawPlain, "raw write + rename");
    Report("encode only", encode, rawPlain, "raw write + rename");
    Report("load (read, decode)", load, rawRead, "raw read");

    InitializeScriptHost();
    std::string code;
    int failed = 0;
    const double compile = Best([&] {
        failed = 0;
        for (const TItemCoreStuff& it : lvl->item)
            failed += CompileScript(CodeToString(it.source), code) ? 0 : 1;
    });
    std::printf("compile %d scripts: %.2f ms (%.3f ms each, %d failed)\n", ITEMS, compile,
                compile / ITEMS, failed);
    fs::remove_all(dir);
    return 0;
}
