// Saving and loading a profile whose screen-set copy is about 10 MB, against the same bytes
// written with write + fsync + rename and read raw, in the same run. Our save encodes the copy
// and progress.save, keeps the previous pair as the backup, writes both through flushed
// temporary files and writes the manifest; our load checks the pair against its manifest and
// reads progress.save. Both sides' results are checked; a mismatch fails the run.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/settings.h"
#include "bench/support/interleaved.h"
#include "bench/support/raw_io.h"
#include "world/level_codec.h"
#include "world/level_file.h"
#include "world/profile.h"
#include "world/world_definition.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// The item count sets the size of the encoded screen-set copy: each of the 330 items gets two
// moves of ten steps, and the resulting size is printed before the first save.
constexpr int ITEMS = 330;
constexpr int SAMPLES = 9;
// The same name is used three ways: in the world definition text, as the key passed to
// KeepScreenSetCopy, and, through its leaf "big.level", as the file name compared in the profile
// folder and in the raw folder.
constexpr const char* SCREEN_SET = "data\\levels\\big.level";

// Fail is also passed to RawRead and RawWrite as their failure callback. Any I/O error or mismatch
// therefore ends the run with exit status 1 and leaves the temporary folder in place.
[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "save benchmark: %s\n", what);
    std::exit(1);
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
        StringToCode("begin end.", it.source);
        it.nbAnimations = 2;
        it.move.resize(2);
        for (auto& m : it.move) m.step.resize(10);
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
    // The folder name carries the process id so that two runs at once do not share files.
    // remove_all clears any leftovers from an earlier run that had the same id.
    const fs::path dir =
        fs::temp_directory_path() / ("lumora_save_bench_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "raw");
    // The storage path ends in "/" so that later path pieces can be appended directly.
    StorageFolder = (dir / "storage").string() + "/";
    LoadWorldDefinitionFromText("[Definition]\nnumberOfScreenSets=1\n[ScreenSet 0]\nfile=" +
                                std::string(SCREEN_SET) + "\n");
    TProfileEngine& engine = ProfileEngine();
    engine.currProfile = std::make_unique<TProfile>("Bench");
    fs::create_directories(dir / "storage" / "profile" / "Bench");
    // The global level is filled before KeepScreenSetCopy is called, and the profile folder exists
    // before the first save.
    level = std::move(*MakeLevel());
    KeepScreenSetCopy(*engine.currProfile, SCREEN_SET);
    TProfile& profile = *engine.currProfile;
    const fs::path folder = dir / "storage" / "profile" / "Bench";

    // The bytes our save writes, encoded once for the peer.
    TLevelCoreStuff& copy = *profile.screenSetCopies.begin()->second.level;
    // The check after the save samples compares the saved big.level byte for byte with levelBytes.
    // The copy's format must therefore be set before it is encoded here.
    copy.format = LEVEL_FORMAT;
    const std::vector<uint8_t> levelBytes = EncodeLevel(copy, TLevelFileFormat::Current);
    std::printf("screen-set copy: %d items, %.1f MB; %d interleaved samples per side\n", ITEMS,
                static_cast<double>(levelBytes.size()) / 1e6, SAMPLES);
    // This first save is not timed. It writes the pair that every timed save then keeps as the
    // backup, so each sample pays for the backup step.
    if (!engine.SaveCurrentProfile()) Fail("the first save failed");

    // Saving: every sample writes the copy again (as after a visit to the screen set).
    int marker = 0;
    std::vector<uint8_t> progressBytes;
    bench::TSamples save, rawWrite;
    bench::Interleave(
        SAMPLES,
        [&] {
            // Each sample stores a new point count, so progress.save changes every time. The load
            // samples later expect the last value of marker.
            profile.currPoints = ++marker;
            // Clearing written makes each save encode and write the copy again, not only
            // progress.save.
            profile.screenSetCopies.begin()->second.written = false;
            bool saved = false;
            const double ms = TimeMs([&] { saved = engine.SaveCurrentProfile(); });
            if (!saved) Fail("the profile save failed");
            return ms;
        },
        [&] {
            // The peer's progress bytes are read outside the timed part, from the file our save
            // just wrote, so both sides write the same content.
            progressBytes = bench::RawRead(folder / "progress.save", Fail);
            return TimeMs([&] {
                bench::RawWrite(dir / "raw" / "big.level", levelBytes, Fail);
                bench::RawWrite(dir / "raw" / "progress.save", progressBytes, Fail);
            });
        },
        save, rawWrite);
    const bool saveChecked = bench::RawRead(folder / "big.level", Fail) == levelBytes &&
                             bench::RawRead(dir / "raw" / "big.level", Fail) == levelBytes &&
                             bench::RawRead(dir / "raw" / "progress.save", Fail) == progressBytes &&
                             !bench::FaultRequested("save");
    if (!saveChecked) Fail("the saved files differ from the bytes the peer wrote");

    // Loading: ours checks the pair against its manifest and reads progress.save.
    bench::TSamples load, rawRead;
    std::vector<uint8_t> readLevel, readProgress;
    bool loadedOk = true;
    bench::Interleave(
        SAMPLES,
        [&] {
            // Dropping the current profile makes LoadProfile build it again from the files on
            // disk.
            engine.currProfile.reset();
            bool ok = false;
            const double ms = TimeMs([&] { ok = engine.LoadProfile("Bench", true); });
            // One failed or wrong load in any sample keeps loadedOk false for the rest of the run.
            loadedOk = loadedOk && ok && engine.currProfile->currPoints == marker;
            return ms;
        },
        [&] {
            readLevel.clear();
            // Releasing the buffer makes each timed raw read allocate its memory again.
            readLevel.shrink_to_fit();
            return TimeMs([&] {
                readLevel = bench::RawRead(dir / "raw" / "big.level", Fail);
                readProgress = bench::RawRead(dir / "raw" / "progress.save", Fail);
            });
        },
        load, rawRead);
    const bool loadChecked = loadedOk && readLevel == levelBytes &&
                             readProgress == bench::RawRead(folder / "progress.save", Fail) &&
                             !bench::FaultRequested("save-load");
    if (!loadChecked) Fail("the loaded profile or the raw read is not what was saved");

    bench::PrintComparison("save profile (10 MB copy)", save, "write + fsync + rename", rawWrite);
    bench::PrintComparison("load profile", load, "raw read", rawRead);
    // Each ratio pairs one sample of ours with the peer sample taken next to it, and the goals are
    // checked on the median of those ratios.
    const bench::TSamples saveRatios = bench::PairRatios(save, rawWrite);
    const bench::TSamples loadRatios = bench::PairRatios(load, rawRead);
    bench::PrintSummary("save vs write+fsync+rename", saveRatios, saveChecked, "<= 1.5",
                        saveRatios.Median() <= 1.5);
    bench::PrintSummary("load vs raw read", loadRatios, loadChecked, "<= 3",
                        loadRatios.Median() <= 3);
    // The folder is removed only when every check has passed.
    fs::remove_all(dir);
    return 0;
}
