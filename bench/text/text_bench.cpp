// Text drawn every frame: a 500-character paragraph, wrapped to 600 pixels with highlighted
// words, drawn by Lumora's glyph cache through the software back end, against SDL2_ttf
// rendering the same text with TTF_RenderUTF8_Blended_Wrapped and blitting it each frame (the
// usual way an SDL game draws text). Both use DejaVu Sans at 20 points into a 1024 by 768
// 24-bit frame. Samples of each side are interleaved; the median frame and the spread are
// printed, with Lumora's heap allocations per frame once the glyphs are cached (the goal is
// none), and what the first use of 500 new glyphs costs against the cached path.
//
// Both sides are checked to have drawn the same text: the same frame is drawn once by each, and
// the run fails unless the inked pixels agree within 5% and the left, top and right edges of
// the ink within 8 pixels (the two rasterisers shade glyph edges differently, and SDL2_ttf
// spaces its lines further apart, so the bottoms differ and no closer match is expected).
// Times are the thread's processor time.

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "base/labels.h"
#include "bench/support/allocation_counter.h"
#include "bench/support/interleaved.h"
#include "platform/archive/data_names.h"
#include "platform/fonts/fonts.h"
#include "platform/render/renderer.h"
#include "platform/render/software_backend.h"

namespace {

namespace fs = std::filesystem;
// Processor time of this thread: other work on a busy machine does not count.
struct ThreadClock {
    static double now() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
    }
};

constexpr int W = 1024;
constexpr int H = 768;
constexpr int POINTS = 20;
constexpr int WRAP = 600;
constexpr int SAMPLES = 9;
constexpr int FRAMES_PER_SAMPLE = 40;
constexpr int FILL_GLYPHS = 500;
const fs::path FONT_FOLDER = "/usr/share/fonts/truetype/dejavu";
constexpr const char* FONT_FILE = "DejaVuSans.ttf";

// 500 characters with accents and two highlighted words (^ ... ^).
const std::u16string PARAGRAPH =
    u"The old greenhouse stood at the end of the garden, its panes clouded with years of rain. "
    u"Inside, between the ^copper watering cans^ and the cracked clay pots, Élodie found a "
    u"notebook whose pages smelled of lavender and smoke. Each entry named a plant, a date and "
    u"a place: Zürich, Ærøskøbing, São Miguel, Kraków. The last page held a pressed "
    u"^forget-me-not^ and a single line in faded ink, asking whoever read it to water the "
    u"orchids every Thursday and never to open the iron chest before the first frost came.";

struct Stats {
    double median, low, high;
};

Stats Summarise(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], values.front(), values.back()};
}

std::u16string WithoutCarets(const std::u16string& text) {
    std::u16string plain;
    for (char16_t c : text) {
        if (c != HIGHLIGHT_CHAR) plain.push_back(c);
    }
    return plain;
}

// Pixels that differ from the background by more than a little, in an RGB24 frame, and the
// box around them.
struct TInk {
    long long pixels = 0;
    int left = W, top = H, right = -1, bottom = -1;
};

TInk InkedPixels(const uint8_t* rgb, int pitch) {
    TInk ink;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const uint8_t* p = rgb + y * pitch + x * 3;
            if (p[0] + p[1] + p[2] <= 3 * 64) continue;
            ++ink.pixels;
            ink.left = std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
            ink.top = std::min(ink.top, y);
            ink.bottom = std::max(ink.bottom, y);
        }
    }
    return ink;
}

bool SameText(const TInk& a, const TInk& b) {
    const auto near = [](int p, int q) { return std::abs(p - q) <= 8; };
    return a.pixels >= 2000 && b.pixels >= 2000 && std::llabs(a.pixels - b.pixels) * 20 <= b.pixels &&
           near(a.left, b.left) && near(a.top, b.top) && near(a.right, b.right);
}

// --- Lumora ------------------------------------------------------------------------------------

struct TLumoraSide {
    TFont font;
    TSoftwareBackend* screen = nullptr;
    // A deliberate fault draws only the first half of the paragraph.
    std::u16string text = bench::FaultRequested("text") ? PARAGRAPH.substr(0, PARAGRAPH.size() / 2)
                                                        : PARAGRAPH;

    bool Start() {
        lumora::SetApplicationFolder(FONT_FOLDER);
        InitTTFEngine();
        auto backend = std::make_unique<TSoftwareBackend>(false);
        backend->ResizeScreen(W, H);
        screen = backend.get();
        InstallRenderBackend(std::move(backend), W, H);
        LoadTTFFont(FONT_FILE, POINTS, 240, 240, 240, W, H, 0, 0, false, false, false, false, font);
        SetFontHighlightColor(255, 200, 80, font);
        return font.TTFFont && font.TTFFont->Name() == FONT_FILE;
    }
    void Clear() {
        BeginRendering();
        ClearScreen(0, 0, 0);
        EndRendering();
    }
    void Frame() {
        BeginRendering();
        DisplayPaddedText(text, false, font, 40.0f / W, 40.0f / H, 1,
                          static_cast<float>(WRAP) / W, 1);
        EndRendering();
    }
    TInk Inked() const { return InkedPixels(screen->Pixels(), screen->Pitch()); }
};

// --- SDL2_ttf ----------------------------------------------------------------------------------

struct TSdlTtfSide {
    TTF_Font* font = nullptr;
    SDL_Surface* frame = nullptr;
    std::string text;

    bool Start() {
        font = TTF_OpenFont((FONT_FOLDER / FONT_FILE).c_str(), POINTS);
        frame = SDL_CreateRGBSurfaceWithFormat(0, W, H, 24, SDL_PIXELFORMAT_RGB24);
        text = Utf16ToUtf8(WithoutCarets(PARAGRAPH));
        return font != nullptr && frame != nullptr;
    }
    void Stop() {
        if (frame) SDL_FreeSurface(frame);
        if (font) TTF_CloseFont(font);
    }
    void Clear() { SDL_FillRect(frame, nullptr, SDL_MapRGB(frame->format, 0, 0, 0)); }
    void Frame() {
        SDL_Surface* rendered =
            TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), SDL_Color{240, 240, 240, 255}, WRAP);
        if (rendered == nullptr) return;
        SDL_Rect where{40, 40, rendered->w, rendered->h};
        SDL_BlitSurface(rendered, nullptr, frame, &where);
        SDL_FreeSurface(rendered);
    }
    TInk Inked() const {
        return InkedPixels(static_cast<const uint8_t*>(frame->pixels), frame->pitch);
    }
};

template <typename Side>
double TimeFrames(Side& side) {
    const auto start = ThreadClock::now();
    for (int i = 0; i < FRAMES_PER_SAMPLE; ++i) side.Frame();
    return (ThreadClock::now() - start) / FRAMES_PER_SAMPLE;
}

// 500 characters DejaVu Sans has, none of them in the paragraph: Latin Extended, Greek and
// Cyrillic.
std::u16string NewGlyphs() {
    std::u16string text;
    for (char16_t c = 0x100; c < 0x180; ++c) text.push_back(c);
    for (char16_t c = 0x391; c <= 0x3C9; ++c) {
        if (c != 0x3A2) text.push_back(c);
    }
    for (char16_t c = 0x400; text.size() < FILL_GLYPHS; ++c) text.push_back(c);
    return text;
}

}  // namespace

int main() {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    SDL_Init(SDL_INIT_VIDEO);
    TLumoraSide lumoraSide;
    TSdlTtfSide sdlSide;
    if (!lumoraSide.Start() || !sdlSide.Start()) {
        std::fprintf(stderr, "cannot open %s (install fonts-dejavu-core)\n",
                     (FONT_FOLDER / FONT_FILE).c_str());
        return 1;
    }

    // Both sides draw the text, and about as much of it.
    lumoraSide.Clear();
    lumoraSide.Frame();
    sdlSide.Clear();
    sdlSide.Frame();
    const TInk lumoraInk = lumoraSide.Inked();
    const TInk sdlInk = sdlSide.Inked();
    std::printf("text: %zu characters, wrapped to %d px, DejaVu Sans %d pt\n", PARAGRAPH.size(),
                WRAP, POINTS);
    std::printf("inked pixels: Lumora %lld in (%d,%d)-(%d,%d), SDL2_ttf %lld in (%d,%d)-(%d,%d)\n",
                lumoraInk.pixels, lumoraInk.left, lumoraInk.top, lumoraInk.right, lumoraInk.bottom,
                sdlInk.pixels, sdlInk.left, sdlInk.top, sdlInk.right, sdlInk.bottom);
    if (!SameText(lumoraInk, sdlInk)) {
        std::fprintf(stderr, "FAIL: the two sides did not draw the same text\n");
        return 1;
    }

    // Warm up, then interleaved samples.
    TimeFrames(lumoraSide);
    TimeFrames(sdlSide);
    std::vector<double> lumoraTimes(SAMPLES), sdlTimes(SAMPLES);
    long long lumoraAllocations = 0;
    for (int s = 0; s < SAMPLES; ++s) {
        const long long before = bench::HeapAllocations();
        const double frame = TimeFrames(lumoraSide);
        lumoraAllocations += bench::HeapAllocations() - before;
        lumoraTimes[s] = frame;
        sdlTimes[s] = TimeFrames(sdlSide);
    }
    const Stats ours = Summarise(lumoraTimes);
    const Stats peer = Summarise(sdlTimes);
    std::printf("per frame, median (min .. max) over %d samples of %d frames:\n", SAMPLES,
                FRAMES_PER_SAMPLE);
    std::printf("  Lumora glyph cache   %8.1f us  (%.1f .. %.1f)\n", ours.median * 1e6,
                ours.low * 1e6, ours.high * 1e6);
    std::printf("  SDL2_ttf wrapped     %8.1f us  (%.1f .. %.1f)\n", peer.median * 1e6,
                peer.low * 1e6, peer.high * 1e6);
    std::printf("  ratio SDL2_ttf / Lumora: %.1fx (goal: at least 5x)\n",
                peer.median / ours.median);
    std::printf("  Lumora heap allocations per frame: %.2f (goal: 0)\n",
                static_cast<double>(lumoraAllocations) / (SAMPLES * FRAMES_PER_SAMPLE));
    bench::TSamples oursSamples, peerSamples;
    oursSamples.Values = lumoraTimes;
    peerSamples.Values = sdlTimes;
    const bench::TSamples ratios = bench::PairRatios(peerSamples, oursSamples);
    bench::PrintSummary("text: SDL2_ttf / Lumora per frame", ratios, true, ">= 5",
                        ratios.Median() >= 5);

    // First use of 500 new glyphs against the same text once cached.
    const std::u16string fresh = NewGlyphs();
    std::vector<double> fills, cached;
    for (int s = 0; s < SAMPLES; ++s) {
        TFont font;
        LoadTTFFont(FONT_FILE, POINTS, 240, 240, 240, W, H, 0, 0, false, false, false, false, font);
        BeginRendering();
        auto start = ThreadClock::now();
        DisplayPaddedText(fresh, false, font, 0.02f, 0.02f, 1, 0.9f, 1);
        fills.push_back((ThreadClock::now() - start));
        start = ThreadClock::now();
        DisplayPaddedText(fresh, false, font, 0.02f, 0.02f, 1, 0.9f, 1);
        cached.push_back((ThreadClock::now() - start));
        EndRendering();
        if (font.nbCharacters.load() != FILL_GLYPHS) {
            std::fprintf(stderr, "FAIL: %d glyphs cached, not %d\n", font.nbCharacters.load(),
                         FILL_GLYPHS);
            return 1;
        }
        FreeTTFFont(font);
    }
    const Stats fill = Summarise(fills);
    const Stats hit = Summarise(cached);
    std::printf("500 new glyphs, median (min .. max) over %d fresh fonts:\n", SAMPLES);
    std::printf("  first use (cache fill) %8.1f us  (%.1f .. %.1f)\n", fill.median * 1e6,
                fill.low * 1e6, fill.high * 1e6);
    std::printf("  cached                 %8.1f us  (%.1f .. %.1f)\n", hit.median * 1e6,
                hit.low * 1e6, hit.high * 1e6);
    std::printf("  fill / cached: %.1fx\n", fill.median / hit.median);

    sdlSide.Stop();
    FreeTTFFont(lumoraSide.font);
    InstallRenderBackend(nullptr, 0, 0);
    EndTTFEngine();
    SDL_Quit();
    return 0;
}
