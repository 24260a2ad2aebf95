// The game screen's costs, each against a peer in the same run:
//  1. a frame of 50, 200 and 500 animated items: the world's own part (UpdateWorld, then
//     RenderScene's sorting, culling and placing with a back end that draws nothing) against
//     the software back end drawing the same frame (goal: the world at most 10% of the frame,
//     growing no faster than n log n);
//  2. one screen set of 40 full-screen PNG pictures decoded on every core against one after
//     another on one thread (goal: at most 0.6 times on two cores);
//  3. the resident memory one cached screen set adds against the bytes of its decoded pictures
//     (goal: at most 1.3 times).
// Samples of both sides are interleaved; each line prints medians, spreads and the ratio, and
// the run fails when the two sides did not produce the same result.

#include <SDL.h>
#include <SDL_image.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "bench/support/counting_backends.h"
#include "bench/support/interleaved.h"
#include "platform/archive/data_names.h"
#include "platform/input/frame_input.h"
#include "platform/render/renderer.h"
#include "world/level_cache.h"
#include "world/level_display.h"
#include "world/level_file.h"
#include "world/scene_render.h"
#include "world/world_state.h"
#include "world/world_update.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Each frame-size run takes nine samples per side; the decode comparison uses five.
constexpr int SAMPLES = 9;

struct TStats {
    double median = 0;
    // The spread is relative: a median of 2 ms with a range from 1.8 to 2.4 ms gives 0.3.
    double spread = 0;  // (max - min) / median
};

// Stats takes the vector by value so it can sort it, and it needs at least one value. With nine
// samples the median is element 4; with an even count it is the upper of the two middle elements.
// A zero median gives a spread of 0 instead of dividing by zero.
TStats Stats(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    TStats s;
    s.median = v[v.size() / 2];
    s.spread = s.median > 0 ? (v.back() - v.front()) / s.median : 0;
    return s;
}

// Millis returns wall time in milliseconds. Callers that run several frames divide the result to
// get a time per frame.
double Millis(const std::function<void()>& run) {
    const auto start = Clock::now();
    run();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

[[noreturn]] void Fail(const std::string& why) {
    std::fprintf(stderr, "scene bench: %s\n", why.c_str());
    std::exit(1);
}

// The loop relies on ColorData holding three bytes for each byte of AlphaData. The green byte
// varies with the pixel index, wrapping every 256 pixels, and every seventh pixel is fully
// transparent.
void FlatSprite(TSprite& sprite, int w, int h, uint8_t shade) {
    ReserveSprite(w, h, sprite);
    for (std::size_t i = 0; i < sprite.AlphaData.size(); ++i) {
        sprite.ColorData[i * 3] = shade;
        sprite.ColorData[i * 3 + 1] = static_cast<uint8_t>(i);
        sprite.ColorData[i * 3 + 2] = 90;
        sprite.AlphaData[i] = (i % 7 == 0) ? 0 : 255;
    }
}

// One location, a full-screen painting and `n` 64 x 64 items with four-frame animations on
// looping two-step paths, spread over the screen and over three layers.
void MakeScene(int n) {
    // Starting from a default level keeps items and settings from the previous scene size out of
    // this one.
    level = TLevelCoreStuff();
    level.nbLocations = 1;
    level.location[0].mainLayer.id = 0;
    for (auto& column : level.backgroundLayer) {
        for (TKeyWord& tile : column) tile.id = -1;
    }
    // Visual 0 is the full-screen painting. Visual 1 is a 256 x 64 strip that holds the four 64 x
    // 64 cells used by frames 0 to 3.
    auto entry = std::make_shared<TLevelDisplayStuff>();
    entry->visual.resize(2);
    FlatSprite(entry->visual[0], 1024, 768, 40);
    FlatSprite(entry->visual[1], 256, 64, 200);
    level.nbVisuals = 2;
    // The fixed seed gives the same positions and z-orders on every run, so timings for the same n
    // are comparable.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> where(0.05f, 0.95f);
    for (int i = 0; i < n; ++i) {
        TItemCoreStuff it;
        it.location.id = 0;
        // Items spread over layers 0 to 2 and z-orders 0 to 49, which gives the scene's sorting
        // real work to do.
        it.layer = static_cast<uint8_t>(i % 3);
        it.zOrder = static_cast<int>(random() % 50);
        it.displayMask = LENS_NORMAL | INTERACTION_MASK;
        it.XStart = where(random);
        it.YStart = where(random);
        it.nbAnimations = 1;
        TItemAnimation& a = it.animation[0];
        a.FrameVisual.id = 1;
        a.FrameStart = 0;
        a.FrameEnd = 3;
        a.FrameDuration = 40;
        a.FrameLoop = true;
        a.CellWidth = 64;
        a.CellHeight = 64;
        a.m_CenterX = 32;
        a.m_CenterY = 32;
        // The animation names its bounding hierarchy "box", which matches the key of the hierarchy
        // added below.
        a.m_BoundingHierarchyName = "box";
        TItemHierarchy box;
        box.key = "box";
        box.hierarchy.name = "box";
        TStoredVolume volume;
        volume.type = TStoredVolumeType::Box;
        volume.max = {64, 64, 0};
        box.hierarchy.volumes.push_back(volume);
        it.m_BoundingHierarchy.push_back(box);
        it.nbMoves = 1;
        it.move.resize(1);
        it.move[0].MoveLoop = true;
        it.move[0].nbSteps = 2;
        it.move[0].step.resize(2);
        // The path has two steps: the second is offset by (40, 25) from the first, and the move
        // loops.
        it.move[0].step[0].dt = 700;
        it.move[0].step[1].dt = 900;
        it.move[0].step[1].x = 40;
        it.move[0].step[1].y = 25;
        it.X = it.XStart;
        it.Y = it.YStart;
        level.item.push_back(it);
    }
    level.nbItems = n;
    // The display is sized for n items only after all n have been pushed.
    ResizeLevelDisplay(n);
    entry->loaded = true;
    levelDisplay.entry = entry;
    // Frame state is reset so that each scene size starts from the same state.
    ResetWorldFrameState();
}

void FrameBenchmark() {
    // The update loop runs on a manual tick source with a fixed step of 20. Both settings are
    // undone at the end of this function.
    SetTickSource(std::make_shared<TManualTickSource>(1000));
    SetFixedFrameStep(20);
    std::printf(
        "frame: world (update + sort, cull, place) vs software drawing of the same frame\n");
    double previousWorld = 0;
    int previousN = 0;
    for (int n : {50, 200, 500}) {
        MakeScene(n);
        std::vector<double> update, place, draw;
        long long nullQuads = 0, softwareQuads = 0;
        for (int s = 0; s < SAMPLES; ++s) {
            // Fifty frames per sample, each sample divided back to one frame, keep the per-frame
            // times large enough to measure.
            const int frames = 50;
            update.push_back(Millis([&] {
                                 for (int f = 0; f < frames; ++f) {
                                     CalcFrameDuration();
                                     // The mouse position moves a little each frame, up to 0.99 at
                                     // frame 49.
                                     xmouse = 0.5f + 0.01f * f;
                                     UpdateWorld(level, 1);
                                 }
                             }) /
                             frames);
            auto null = std::make_unique<bench::TCountingNullBackend>(true);
            // The raw pointers are kept before ownership moves into the renderer. Each one is read
            // only while its back end is still installed, so nullQuads is read before the software
            // back end replaces the null one.
            bench::TCountingNullBackend* nullBackend = null.get();
            InstallRenderBackend(std::move(null), 1024, 768);
            place.push_back(Millis([&] {
                                for (int f = 0; f < frames; ++f) {
                                    BeginRendering();
                                    RenderScene(VIEW_DISPLAY_MASK);
                                    EndRendering();
                                }
                            }) /
                            frames);
            // The count covers all 50 frames, so dividing gives quads per frame.
            nullQuads = nullBackend->quads / frames;
            auto software = std::make_unique<bench::TCountingSoftwareBackend>();
            software->ResizeScreen(1024, 768);
            bench::TCountingSoftwareBackend* softwareBackend = software.get();
            InstallRenderBackend(std::move(software), 1024, 768);
            draw.push_back(Millis([&] {
                               for (int f = 0; f < frames; ++f) {
                                   BeginRendering();
                                   RenderScene(VIEW_DISPLAY_MASK);
                                   EndRendering();
                               }
                           }) /
                           frames);
            softwareQuads = softwareBackend->quads / frames;
            // Uninstalling the back end stops the software back end from staying installed into
            // the next sample.
            InstallRenderBackend(nullptr, 0, 0);
        }
        // Each frame must draw one quad per item plus the painting, for example 201 with 200
        // items, and both back ends must agree.
        if (nullQuads != softwareQuads || nullQuads != n + 1) {
            Fail("the two back ends were given different frames (" + std::to_string(nullQuads) +
                 " and " + std::to_string(softwareQuads) + " quads)");
        }
        const TStats u = Stats(update), p = Stats(place), d = Stats(draw);
        bench::TSamples world, frame;
        // Samples are paired by index: world is update plus place, and frame is update plus
        // software drawing of the same sample.
        for (size_t i = 0; i < update.size(); ++i) {
            world.Values.push_back(update[i] + place[i]);
            frame.Values.push_back(update[i] + draw[i]);
        }
        const bench::TSamples shares = bench::PairRatios(world, frame);
        const double worldMs = u.median + p.median;
        // The printed share uses medians, while the summary's pass mark uses the median of the
        // per-sample ratios; the two can differ slightly.
        const double share = worldMs / (u.median + d.median);
        std::printf(
            "  %3d items: update %.3f ms (spread %.0f%%), place %.3f ms (%.0f%%), software frame "
            "%.3f ms (%.0f%%): world %.1f%% of the frame",
            n, u.median, 100 * u.spread, p.median, 100 * p.spread, d.median, 100 * d.spread,
            100 * share);
        if (previousN > 0) {
            // The n log n growth from 50 to 200 items is 200·log2 200 ≈ 1529 over 50·log2 50 ≈
            // 282, about 5.42x. The measured world growth is printed next to it.
            const double nlogn = (n * std::log2(n)) / (previousN * std::log2(previousN));
            std::printf(", grew %.2fx for n log n %.2fx", worldMs / previousWorld, nlogn);
        }
        std::printf("\n");
        const std::string what = "scene: " + std::to_string(n) + " items, world / software frame";
        bench::PrintSummary(what.c_str(), shares, true, "<= 0.10", shares.Median() <= 0.10);
        previousWorld = worldMs;
        previousN = n;
    }
    SetFixedFrameStep(0);
    SetTickSource(nullptr);
}

// A 1024 x 768 picture with enough detail that PNG decoding does real work.
void WritePicture(const fs::path& path, int seed) {
    // The surface uses four bytes per pixel. Rows are reached through pitch, which can be wider
    // than 1024 × 4 bytes.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 1024, 768, 32, SDL_PIXELFORMAT_RGBA32);
    std::mt19937 random(static_cast<unsigned>(seed));
    for (int y = 0; y < 768; ++y) {
        auto* row = static_cast<uint8_t*>(s->pixels) + y * s->pitch;
        for (int x = 0; x < 1024; ++x) {
            // The three colour channels mix x, y, the seed and random noise, so every picture is
            // different and poorly compressible.
            row[x * 4] = static_cast<uint8_t>((x * 3 + seed * 17) ^ (y * 5));
            row[x * 4 + 1] = static_cast<uint8_t>(((x + y) / 3) + (random() % 12));
            row[x * 4 + 2] = static_cast<uint8_t>(y / 3 + seed);
            row[x * 4 + 3] = 255;
        }
    }
    // IMG_SavePNG returns 0 on success.
    if (IMG_SavePNG(s, path.c_str()) != 0) Fail("cannot write " + path.string());
    SDL_FreeSurface(s);
}

// Pictures are equal only if the counts match and every picture has the same colour and alpha
// bytes.
bool SamePictures(const std::vector<TSprite>& a, const std::vector<TSprite>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].ColorData != b[i].ColorData || a[i].AlphaData != b[i].AlphaData) return false;
    }
    return true;
}

// The second field of /proc/self/statm is the resident page count; multiplying by the page size
// gives bytes. A failed read leaves the result 0.
int64_t ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    int64_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

void DecodeAndMemoryBenchmark() {
    const fs::path root =
        fs::temp_directory_path() / ("lumora-scene-bench-" + std::to_string(getpid()));
    fs::create_directories(root / "data" / "art");
    fs::create_directories(root / "data" / "levels");
    // The picture and screen-set names used below are relative paths under data, written with
    // backslashes.
    lumora::SetApplicationFolder(root);
    constexpr int PICTURES = 40;
    std::vector<TLevelVisual> names(PICTURES);
    for (int p = 0; p < PICTURES; ++p) {
        const std::string file = "pic" + std::to_string(p) + ".png";
        WritePicture(root / "data" / "art" / file, p);
        names[p].filename = "data\\art\\" + file;
    }
    // hardware_concurrency can return 0, so at least one thread is used.
    const int cores = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    std::vector<double> pool, serial;
    const bool fault = bench::FaultRequested("scene");
    for (int s = 0; s < 5; ++s) {
        std::vector<TSprite> parallel, one;
        // Both sides decode into fresh vectors in each sample, so no decoded data carries over
        // between samples.
        pool.push_back(Millis([&] { DecodeVisualPool(names, parallel, cores); }));
        serial.push_back(Millis([&] { DecodeVisualPool(names, one, 1); }));
        // A deliberate fault: one pixel of the one-thread side's last picture changed.
        if (fault && !one.empty() && one.back().HasPixels()) one.back().ColorData[0] ^= 1;
        // The first picture must also have pixels, so that two empty results do not pass as equal.
        if (!SamePictures(parallel, one) || !parallel[0].HasPixels()) {
            Fail("decoding on several threads gave other pictures");
        }
    }
    const TStats a = Stats(pool), b = Stats(serial);
    std::printf(
        "decode: 40 full-screen PNG on %d threads %.1f ms (spread %.0f%%) vs one thread %.1f ms "
        "(%.0f%%): %.2fx\n",
        cores, a.median, 100 * a.spread, b.median, 100 * b.spread, a.median / b.median);
    bench::TSamples poolMs, serialMs;
    poolMs.Values = pool;
    serialMs.Values = serial;
    // The ratio is pool time over one-thread time for each sample; 0.6 means the pool takes at
    // most 60% of the time.
    const bench::TSamples decodeRatios = bench::PairRatios(poolMs, serialMs);
    bench::PrintSummary("scene: decode on every core / one thread", decodeRatios, true, "<= 0.6",
                        decodeRatios.Median() <= 0.6);

    // Memory: three screen sets of 12 pictures each cached one after another.
    CreateLevelCache();
    // The cache hook reports that the game is running for the whole memory test; the hooks are
    // cleared again at the end.
    LevelCacheHooks().isInGame = [] { return true; };
    std::vector<std::string> files;
    for (int set = 0; set < 3; ++set) {
        auto lvl = std::make_unique<TLevelCoreStuff>();
        lvl->nbVisuals = 12;
        // The three sets use pictures 0–11, 12–23 and 24–35. Pictures 36 to 39 are only used by
        // the decode test.
        for (int v = 0; v < 12; ++v) lvl->visual[v].filename = names[set * 12 + v].filename;
        const std::string name = "set" + std::to_string(set) + ".level";
        WriteScreenSetFile(root / "data" / "levels" / name, *lvl);
        files.push_back("data\\levels\\" + name);
    }
    // Warm the allocator and the decoder once so that their own set-up is not counted.
    updateLevelCache({files[0]});
    WaitForLoadingThread();
    for (int set = 1; set < 3; ++set) {
        // Each step waits for the loading thread before it reads memory again, so the difference
        // covers the whole set.
        const int64_t before = ResidentBytes();
        const int64_t bytesBefore = LevelCacheDecodedBytes();
        updateLevelCache({files[set]});
        WaitForLoadingThread();
        const int64_t grew = ResidentBytes() - before;
        const int64_t decoded = LevelCacheDecodedBytes() - bytesBefore;
        // Twelve 1024 × 768 pictures at four bytes per pixel come to 37,748,736 bytes, exactly 36
        // MB.
        if (decoded != 12 * 1024 * 768 * 4) Fail("a cached screen set lost pictures");
        // The ratio divides growth in resident memory by the growth in decoded bytes.
        const double ratio = static_cast<double>(grew) / static_cast<double>(decoded);
        std::printf("memory: screen set %d: resident +%.1f MB for %.1f MB of pictures: %.2fx\n",
                    set, grew / 1048576.0, decoded / 1048576.0, ratio);
        bench::TSamples one;
        one.Values.push_back(ratio);
        const std::string what =
            "scene: set " + std::to_string(set) + " resident / decoded bytes (one sample)";
        bench::PrintSummary(what.c_str(), one, true, "<= 1.3", ratio <= 1.3);
    }
    clearLevelCache();
    LevelCacheHooks() = {};
    fs::remove_all(root);
}

}  // namespace

// SDL_Init(0) starts no subsystems. The frame test runs before the decode and memory tests.
int main() {
    SDL_Init(0);
    FrameBenchmark();
    DecodeAndMemoryBenchmark();
    SDL_Quit();
    return 0;
}
