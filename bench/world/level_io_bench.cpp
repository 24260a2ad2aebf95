// Screen-set file speed: loading and saving a 300-item screen set (about 9 MB) against reading
// and writing the same bytes raw in the same run, and compiling its 300 scripts. Prints each
// side's median and spread over interleaved samples and the ratio to its raw peer; both sides'
// results are checked, and a mismatch fails the run.


#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/support/interleaved.h"
#include "bench/support/raw_io.h"
#include "story/script_host.h"
#include "world/level_codec.h"
#include "world/level_file.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int ITEMS = 300;
constexpr int SAMPLES = 7;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "world benchmark: %s\n", what);
    std::exit(1);
}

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

template <typename Work>
double TimeMs(Work&& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main() {
    const fs::path dir = fs::temp_directory_path() / "lumora_level_bench";
    fs::create_directories(dir);
    const fs::path file = dir / "bench.level";
    const fs::path raw = dir / "raw.level";
    const auto lvl = MakeLevel();
    const std::vector<uint8_t> bytes = EncodeLevel(*lvl, TLevelFileFormat::Current);
    std::printf("screen set: %d items, %.1f MB; %d interleaved samples per side\n", ITEMS,
                static_cast<double>(bytes.size()) / 1e6, SAMPLES);

    // Saving: ours encodes, writes, flushes and renames; the peer writes the finished bytes the
    // same durable way. Every save must succeed and leave exactly the encoded bytes on disk.
    bench::TSamples save, rawWrite;
    bench::Interleave(
        SAMPLES,
        [&] {
            bool saved = false;
            const double ms = TimeMs([&] { saved = WriteScreenSetFile(file, *lvl); });
            if (!saved) Fail("the screen-set save failed");
            return ms;
        },
        [&] { return TimeMs([&] { bench::RawWrite(raw, bytes, Fail); }); }, save, rawWrite);
    if (bench::RawRead(file, Fail) != bytes || bench::RawRead(raw, Fail) != bytes)
        Fail("a saved file differs from the encoded bytes");

    // Loading: the previous level is freed outside the timed part, as the game frees the old
    // screen set before it reads the next one.
    bench::TSamples load, rawRead;
    std::unique_ptr<TLevelCoreStuff> loaded;
    std::vector<uint8_t> readBack;
    bench::Interleave(
        SAMPLES,
        [&] {
            loaded.reset();
            auto target = std::make_unique<TLevelCoreStuff>();
            bool ok = false;
            const double ms = TimeMs([&] { ok = ReadScreenSetFile(file, *target); });
            if (!ok) Fail("the screen-set load failed");
            loaded = std::move(target);
            return ms;
        },
        [&] {
            readBack.clear();
            readBack.shrink_to_fit();
            return TimeMs([&] { readBack = bench::RawRead(raw, Fail); });
        },
        load, rawRead);
    // A deliberate fault: the raw side's bytes come back with one byte changed.
    if (bench::FaultRequested("world")) readBack[readBack.size() / 2] ^= 1;
    if (readBack != bytes) Fail("the raw read differs from the file");
    if (loaded->nbItems != ITEMS || EncodeLevel(*loaded, TLevelFileFormat::Current) != bytes)
        Fail("the loaded screen set does not give back the same items and bytes");

    bench::PrintComparison("save (encode, write, fsync)", save, "raw write + fsync + rename", rawWrite);
    bench::PrintComparison("load (read, decode)", load, "raw read", rawRead);
    std::printf("check: every save succeeded, files hold the encoded bytes, the load re-encodes to them\n");
    bench::PrintSummary("world: save / raw write", bench::PairRatios(save, rawWrite), true, nullptr,
                        true);
    bench::PrintSummary("world: load / raw read", bench::PairRatios(load, rawRead), true, nullptr,
                        true);

    InitializeScriptHost();
    std::string code;
    bench::TSamples compile;
    for (int sample = 0; sample < SAMPLES; ++sample) {
        int failed = 0;
        compile.Values.push_back(TimeMs([&] {
            for (const TItemCoreStuff& it : lvl->item)
                failed += CompileScript(CodeToString(it.source), code) ? 0 : 1;
        }));
        if (failed != 0) Fail("item scripts failed to compile");
    }
    std::printf("compile %d scripts: median %.2f ms (%.2f-%.2f), %.3f ms each\n", ITEMS,
                compile.Median(), compile.Min(), compile.Max(), compile.Median() / ITEMS);
    fs::remove_all(dir);
    return 0;
}
