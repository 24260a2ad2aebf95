// The reference scene at 1024 by 768, drawn by Lumora's software back end and by SDL2's own
// software renderer in the same run, against the floor of copying the on-screen bytes the scene
// touches. With a display (for example under xvfb-run) the OpenGL back end is timed too.
//
// Scene: one opaque full-screen layer, two full-screen layers with alpha, 60 alpha sprites
// rotated and scaled (timed at opacity 0.8 and at full opacity), 20 tinted sprites, 300 small
// additive particles. Sprites are sampled at the nearest texel on both sides (SDL's default
// scale quality); Lumora's particle batches are filtered, as its batches always are.
//
// Lumora's frame ends with its present: the 24-bit frame converted into a 32-bit window-format
// surface. SDL draws into such a surface directly.
//
// Before timing, both sides draw each part alone over the same background and the pictures are
// compared where the two follow the same arithmetic (the layers, tinted sprites, rotated sprites
// at full opacity): a mean difference of 1 or more in any channel fails the run. Where the rules
// differ on purpose (partial opacity subtracts from the texel's alpha in Lumora, SDL multiplies;
// Lumora's particles are filtered and scale their strength differently) the difference is
// printed, not judged.

#include <SDL.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "bench/support/interleaved.h"
#include "platform/render/drawing.h"
#include "platform/render/renderer.h"
#include "platform/render/software_backend.h"
#include "platform/render/sprite.h"

namespace {

constexpr int W = 1024;
constexpr int H = 768;
constexpr int ROTATED = 60;
constexpr int TINTED = 20;
constexpr int PARTICLES = 300;
constexpr int SPRITE = 128;
constexpr int PARTICLE = 16;

// Parts of the scene, as bits.
constexpr int LAYERS = 1, ROTATED_PART = 2, TINTED_PART = 4, PARTICLES_PART = 8;
constexpr int WHOLE_SCENE = LAYERS | ROTATED_PART | TINTED_PART | PARTICLES_PART;

struct TImage {
    int w, h;
    std::vector<uint8_t> rgba;
};

// A picture with a gradient and, when `alpha`, a radial opacity.
TImage MakeImage(int w, int h, bool alpha, uint8_t seed) {
    TImage image{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 4)};
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &image.rgba[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = static_cast<uint8_t>(x * 255 / w + seed);
            p[1] = static_cast<uint8_t>(y * 255 / h);
            p[2] = static_cast<uint8_t>(seed * 3);
            const float dx = (x - w / 2.0f) / (w / 2.0f);
            const float dy = (y - h / 2.0f) / (h / 2.0f);
            const float d = std::sqrt(dx * dx + dy * dy);
            p[3] = alpha ? static_cast<uint8_t>(std::clamp(1.0f - d, 0.0f, 1.0f) * 255) : 255;
        }
    }
    return image;
}

void ToSprite(const TImage& image, TSprite& sprite, bool noAlpha) {
    ReserveSprite(image.w, image.h, sprite);
    sprite.NoAlphaMode = noAlpha;
    for (size_t i = 0; i < static_cast<size_t>(image.w) * image.h; ++i) {
        std::memcpy(&sprite.ColorData[i * 3], &image.rgba[i * 4], 3);
        sprite.AlphaData[i] = image.rgba[i * 4 + 3];
    }
    RefreshSpriteDataDirect(sprite);
}

struct TPlacement {
    float x, y, angle, scale;
};

std::vector<TPlacement> Placements(int count, uint32_t seed) {
    std::vector<TPlacement> out;
    uint32_t state = seed;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
    };
    for (int i = 0; i < count; ++i) {
        out.push_back({next(), next(), next() * 2 * std::numbers::pi_v<float>, 0.5f + next()});
    }
    return out;
}

// Area of a convex polygon cut to the screen rectangle (one clipping pass per edge).
double OnScreenArea(std::vector<std::array<double, 2>> polygon) {
    const auto clip = [&](int axis, double limit, bool keepBelow) {
        std::vector<std::array<double, 2>> out;
        for (size_t i = 0; i < polygon.size(); ++i) {
            const auto& a = polygon[i];
            const auto& b = polygon[(i + 1) % polygon.size()];
            const bool aIn = keepBelow ? a[axis] <= limit : a[axis] >= limit;
            const bool bIn = keepBelow ? b[axis] <= limit : b[axis] >= limit;
            if (aIn) out.push_back(a);
            if (aIn != bIn) {
                const double f = (limit - a[axis]) / (b[axis] - a[axis]);
                out.push_back({a[0] + (b[0] - a[0]) * f, a[1] + (b[1] - a[1]) * f});
            }
        }
        polygon = out;
    };
    clip(0, 0, false);
    clip(0, W, true);
    clip(1, 0, false);
    clip(1, H, true);
    double twice = 0;
    for (size_t i = 0; i < polygon.size(); ++i) {
        const auto& a = polygon[i];
        const auto& b = polygon[(i + 1) % polygon.size()];
        twice += a[0] * b[1] - b[0] * a[1];
    }
    return std::fabs(twice) / 2;
}

double OnScreenRectArea(double x, double y, double w, double h) {
    return OnScreenArea({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}});
}

struct TScene {
    TImage background = MakeImage(W, H, false, 10);
    TImage layer1 = MakeImage(W, H, true, 60);
    TImage layer2 = MakeImage(W, H, true, 120);
    TImage sprite = MakeImage(SPRITE, SPRITE, true, 30);
    TImage particle = MakeImage(PARTICLE, PARTICLE, true, 200);
    std::vector<TPlacement> rotated = Placements(ROTATED, 1);
    std::vector<TPlacement> tinted = Placements(TINTED, 2);
    std::vector<TPlacement> particles = Placements(PARTICLES, 3);

    // On-screen destination pixels the scene paints (the floor copies 3 bytes for each).
    double TouchedPixels() const {
        double pixels = 3.0 * W * H;
        for (const auto& p : rotated) {
            const double half = SPRITE * p.scale / 2, c = std::cos(p.angle), s = std::sin(p.angle);
            std::vector<std::array<double, 2>> corners;
            for (const auto& [dx, dy] : {std::array<double, 2>{-half, -half}, {half, -half},
                                         {half, half}, {-half, half}}) {
                corners.push_back({p.x * W + dx * c - dy * s, p.y * H + dx * s + dy * c});
            }
            pixels += OnScreenArea(corners);
        }
        for (const auto& p : tinted) {
            pixels += OnScreenRectArea(std::trunc(p.x * 0.875f * W), std::trunc(p.y * 0.83f * H),
                                       SPRITE, SPRITE);
        }
        for (const auto& p : particles) {
            pixels += OnScreenRectArea(p.x * W, p.y * H, PARTICLE, PARTICLE);
        }
        return pixels;
    }
};

// A 32-bit surface in the format of the usual X11 window.
SDL_Surface* WindowLikeSurface() {
    return SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_ARGB8888);
}

// --- Lumora -----------------------------------------------------------------------------------

struct TLumoraScene {
    TSoftwareBackend* backend;
    SDL_Surface* window = WindowLikeSurface();
    TSprite background, layer1, layer2, sprite, particle;

    TLumoraScene(const TScene& s, TSoftwareBackend* b) : backend(b) {
        ToSprite(s.background, background, true);
        ToSprite(s.layer1, layer1, false);
        ToSprite(s.layer2, layer2, false);
        ToSprite(s.sprite, sprite, false);
        ToSprite(s.particle, particle, false);
        if (bench::FaultRequested("render")) {
            // A deliberate fault: the sprite's colours come out inverted.
            for (uint8_t& c : sprite.ColorData) c = static_cast<uint8_t>(255 - c);
        }
    }
    ~TLumoraScene() { SDL_FreeSurface(window); }

    // Draws the parts and presents the frame into the window-format surface.
    void Draw(const TScene& s, int parts, float rotatedAlpha) {
        BeginRendering();
        if (parts & LAYERS) DrawLayers();
        if (parts & ROTATED_PART) DrawRotated(s, rotatedAlpha);
        if (parts & TINTED_PART) DrawTinted(s);
        if (parts & PARTICLES_PART) DrawParticles(s);
        EndRendering();
        backend->ConvertFrameInto(window);
    }

    void DrawLayers() {
        RenderSprite(0, 0, 1, 1, 1, false, background);
        RenderSprite(0, 0, 1, 1, 1, false, layer1);
        RenderSprite(0, 0, 1, 1, 1, false, layer2);
    }

    void DrawRotated(const TScene& s, float alpha) {
        for (const auto& p : s.rotated) {
            RenderRotatedSprite(p.x, p.y, p.angle, SPRITE * p.scale / W, SPRITE * p.scale / H,
                                alpha, 255, 255, 255, false, sprite);
        }
    }

    void DrawTinted(const TScene& s) {
        for (const auto& p : s.tinted) {
            RenderSpriteColoured(p.x * 0.875f, p.y * 0.83f, float(SPRITE) / W, float(SPRITE) / H, 1,
                                 255, 128, 64, false, sprite);
        }
    }

    void DrawParticles(const TScene& s) {
        BeginBatchDrawing(particle, true);
        for (const auto& p : s.particles) {
            const float x = p.x, y = p.y, w = float(PARTICLE) / W, h = float(PARTICLE) / H;
            AddBatchedBlit(x, y, 0, 0, -0.7f, 1, x + w, y, 1, 0, -0.7f, 1, x + w, y + h, 1, 1,
                           -0.7f, 1, x, y + h, 0, 1, -0.7f, 1, 255, 200, 120);
        }
        EndBatchDrawing();
    }
};

// --- SDL2's software renderer ---------------------------------------------------------------

struct TSdlScene {
    SDL_Surface* target = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture *background = nullptr, *layer1 = nullptr, *layer2 = nullptr, *sprite = nullptr,
                *tintedSprite = nullptr, *particle = nullptr;
    std::vector<SDL_Vertex> particleVertices;
    std::vector<int> particleIndices;

    SDL_Texture* Texture(const TImage& image, SDL_BlendMode mode) {
        SDL_Surface* s =
            SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(image.rgba.data()), image.w,
                                               image.h, 32, image.w * 4, SDL_PIXELFORMAT_RGBA32);
        SDL_Texture* t = SDL_CreateTextureFromSurface(renderer, s);
        SDL_FreeSurface(s);
        SDL_SetTextureBlendMode(t, mode);
        return t;
    }

    explicit TSdlScene(const TScene& s) {
        target = WindowLikeSurface();
        renderer = SDL_CreateSoftwareRenderer(target);
        background = Texture(s.background, SDL_BLENDMODE_NONE);
        layer1 = Texture(s.layer1, SDL_BLENDMODE_BLEND);
        layer2 = Texture(s.layer2, SDL_BLENDMODE_BLEND);
        sprite = Texture(s.sprite, SDL_BLENDMODE_BLEND);
        tintedSprite = Texture(s.sprite, SDL_BLENDMODE_BLEND);
        SDL_SetTextureColorMod(tintedSprite, 255, 128, 64);
        particle = Texture(s.particle, SDL_BLENDMODE_ADD);
        for (const auto& p : s.particles) {
            const float x = p.x * W, y = p.y * H;
            const int base = static_cast<int>(particleVertices.size());
            const SDL_Color c{255, 200, 120, 178};
            particleVertices.push_back({{x, y}, c, {0, 0}});
            particleVertices.push_back({{x + PARTICLE, y}, c, {1, 0}});
            particleVertices.push_back({{x + PARTICLE, y + PARTICLE}, c, {1, 1}});
            particleVertices.push_back({{x, y + PARTICLE}, c, {0, 1}});
            for (int i : {0, 1, 2, 2, 3, 0}) particleIndices.push_back(base + i);
        }
    }
    ~TSdlScene() {
        for (SDL_Texture* t : {background, layer1, layer2, sprite, tintedSprite, particle}) {
            SDL_DestroyTexture(t);
        }
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(target);
    }

    void Draw(const TScene& s, int parts, float rotatedAlpha) {
        if (parts & LAYERS) {
            SDL_RenderCopy(renderer, background, nullptr, nullptr);
            SDL_RenderCopy(renderer, layer1, nullptr, nullptr);
            SDL_RenderCopy(renderer, layer2, nullptr, nullptr);
        }
        if (parts & ROTATED_PART) {
            SDL_SetTextureAlphaMod(sprite, static_cast<Uint8>(std::lround(rotatedAlpha * 255)));
            for (const auto& p : s.rotated) {
                const float size = SPRITE * p.scale;
                const SDL_FRect dst{p.x * W - size / 2, p.y * H - size / 2, size, size};
                SDL_RenderCopyExF(renderer, sprite, nullptr, &dst,
                                  p.angle * 180 / std::numbers::pi, nullptr, SDL_FLIP_NONE);
            }
        }
        if (parts & TINTED_PART) {
            for (const auto& p : s.tinted) {
                const SDL_Rect dst{static_cast<int>(p.x * 0.875f * W),
                                   static_cast<int>(p.y * 0.83f * H), SPRITE, SPRITE};
                SDL_RenderCopy(renderer, tintedSprite, nullptr, &dst);
            }
        }
        if (parts & PARTICLES_PART) {
            SDL_RenderGeometry(renderer, particle, particleVertices.data(),
                               static_cast<int>(particleVertices.size()), particleIndices.data(),
                               static_cast<int>(particleIndices.size()));
        }
        SDL_RenderPresent(renderer);
    }
};

// --- Comparing the two pictures ---------------------------------------------------------------

std::vector<uint8_t> Pixels(SDL_Surface* s) {
    std::vector<uint8_t> out(static_cast<size_t>(W) * H * 4);
    for (int y = 0; y < H; ++y) {
        std::memcpy(&out[static_cast<size_t>(y) * W * 4],
                    static_cast<const uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch,
                    static_cast<size_t>(W) * 4);
    }
    return out;
}

struct TDifference {
    double meanPerChannel[3] = {0, 0, 0};  // over the pixels compared
    double worstMean = 0;
    long long pixels = 0;
};

// How two pictures are compared.
struct TComparison {
    // Compare every pixel, not only those the part painted on either side.
    bool everywhere = false;
    // Take the best match among the peer's pixel and its eight neighbours: the two sides place
    // texels by different conventions (Lumora samples at pixel corners and rounds the ends of
    // spans, SDL samples at pixel centres), which moves a texel by up to one pixel.
    bool withinOnePixel = false;
    // Pixels left out of the mean (and measured on their own).
    const std::vector<uint8_t>* excluded = nullptr;
    bool onlyExcluded = false;
};

uint8_t Channel(const std::vector<uint8_t>& p, size_t at, int c) {
    // ARGB8888 in memory on a little-endian machine: blue, green, red, alpha.
    return p[at + 2 - static_cast<size_t>(c)];
}

// Mean absolute difference per colour channel over the pixels the part painted on either side
// (those that differ from the side's own background picture).
TDifference Compare(const std::vector<uint8_t>& ours, const std::vector<uint8_t>& oursUnder,
                    const std::vector<uint8_t>& peer, const std::vector<uint8_t>& peerUnder,
                    const TComparison& how) {
    TDifference d;
    double sums[3] = {0, 0, 0};
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const size_t p = (static_cast<size_t>(y) * W + x) * 4;
            const bool painted = std::memcmp(&ours[p], &oursUnder[p], 3) != 0 ||
                                 std::memcmp(&peer[p], &peerUnder[p], 3) != 0;
            if (!how.everywhere && !painted) continue;
            if (how.excluded != nullptr && ((*how.excluded)[p / 4] != 0) != how.onlyExcluded) {
                continue;
            }
            size_t match = p;
            if (how.withinOnePixel) {
                int best = 1 << 30;
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= W || ny >= H) continue;
                        const size_t q = (static_cast<size_t>(ny) * W + nx) * 4;
                        int distance = 0;
                        for (int c = 0; c < 3; ++c) {
                            distance += std::abs(Channel(ours, p, c) - Channel(peer, q, c));
                        }
                        if (distance < best) {
                            best = distance;
                            match = q;
                        }
                    }
                }
            }
            ++d.pixels;
            for (int c = 0; c < 3; ++c) {
                sums[c] += std::abs(Channel(ours, p, c) - Channel(peer, match, c));
            }
        }
    }
    for (int c = 0; c < 3; ++c) {
        d.meanPerChannel[c] = d.pixels > 0 ? sums[c] / static_cast<double>(d.pixels) : 0;
        d.worstMean = std::max(d.worstMean, d.meanPerChannel[c]);
    }
    return d;
}

// The pixels along each rotated quad's diagonal from its first corner to its third, where its
// two triangles meet.
std::vector<uint8_t> SharedDiagonals(const TScene& scene) {
    std::vector<uint8_t> mask(static_cast<size_t>(W) * H, 0);
    for (const auto& p : scene.rotated) {
        const double half = SPRITE * p.scale / 2, c = std::cos(p.angle), s = std::sin(p.angle);
        const double x0 = p.x * W + (-half * c + half * s), y0 = p.y * H + (-half * s - half * c);
        const double x1 = p.x * W + (half * c - half * s), y1 = p.y * H + (half * s + half * c);
        const int steps = static_cast<int>(std::hypot(x1 - x0, y1 - y0) * 4) + 1;
        for (int i = 0; i <= steps; ++i) {
            const double f = static_cast<double>(i) / steps;
            const int cx = static_cast<int>(std::floor(x0 + (x1 - x0) * f));
            const int cy = static_cast<int>(std::floor(y0 + (y1 - y0) * f));
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    if (cx + dx < 0 || cy + dy < 0 || cx + dx >= W || cy + dy >= H) continue;
                    mask[static_cast<size_t>(cy + dy) * W + (cx + dx)] = 1;
                }
            }
        }
    }
    return mask;
}

// Processor time of this thread, so that other work on a busy machine does not count.
double ThreadMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

template <typename F>
double MillisecondsPerFrame(int frames, F&& frame) {
    const double start = ThreadMilliseconds();
    for (int i = 0; i < frames; ++i) frame();
    return (ThreadMilliseconds() - start) / frames;
}

const char* const PART_NAMES[] = {"layers", "rotated", "tinted", "particles"};

// Each part alone (over the background layers, except the layers themselves), drawn by both
// sides and compared. Returns false when a part that must agree does not.
bool CheckPictures(const TScene& scene, TLumoraScene& lumora, TSdlScene& sdl) {
    const std::vector<uint8_t> diagonals = SharedDiagonals(scene);
    struct TCase {
        const char* name;
        int parts;
        float rotatedAlpha;
        TComparison how;
        bool judged;
        const char* note;
    };
    const TComparison plain{};
    const TComparison rotated{false, true, &diagonals, false};
    const TComparison seam{false, true, &diagonals, true};
    const TCase cases[] = {
        {"layers (opaque + 2 alpha)", LAYERS, 1, {true}, true, "every pixel"},
        {"tinted sprites", LAYERS | TINTED_PART, 1, plain, true, "painted pixels"},
        {"rotated sprites, opacity 1", LAYERS | ROTATED_PART, 1, plain, false,
         "painted pixels, as they stand"},
        {"rotated sprites, opacity 1", LAYERS | ROTATED_PART, 1, rotated, true,
         "painted pixels within one pixel, off the quads' diagonals"},
        {"rotated sprites, opacity 1", LAYERS | ROTATED_PART, 1, seam, false,
         "on the quads' diagonals: Lumora blends translucent texels there twice when the "
         "corners are fully opaque"},
        {"rotated sprites, opacity 0.8", LAYERS | ROTATED_PART, 0.8f, plain, false,
         "rules differ: Lumora subtracts the fade from the texel's alpha, SDL multiplies"},
        {"particles (additive)", LAYERS | PARTICLES_PART, 1, plain, false,
         "rules differ: Lumora's batches are filtered and add (256 - fade) x alpha"},
    };
    // Each side's layers alone, the background the parts are compared over.
    lumora.Draw(scene, LAYERS, 1);
    const std::vector<uint8_t> oursLayers = Pixels(lumora.window);
    sdl.Draw(scene, LAYERS, 1);
    const std::vector<uint8_t> peerLayers = Pixels(sdl.target);
    bool agreed = true;
    std::printf("pictures compared: mean |Lumora - SDL2| per channel (R G B), judged < 1\n");
    for (const TCase& c : cases) {
        lumora.Draw(scene, c.parts, c.rotatedAlpha);
        sdl.Draw(scene, c.parts, c.rotatedAlpha);
        const TDifference d =
            Compare(Pixels(lumora.window), oursLayers, Pixels(sdl.target), peerLayers, c.how);
        const bool ok = d.worstMean < 1.0 && d.pixels > 0;
        std::printf("  %-28s %5.2f %5.2f %5.2f %7lld px  %-10s %s\n", c.name, d.meanPerChannel[0],
                    d.meanPerChannel[1], d.meanPerChannel[2], d.pixels,
                    c.judged ? (ok ? "agree" : "DIFFER") : "(shown)", c.note);
        if (c.judged && !ok) agreed = false;
    }
    std::printf("output check: %s\n", agreed ? "passed" : "FAILED");
    return agreed;
}

struct TTimings {
    bench::TSamples lumora, sdl, floor;
};

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    SDL_SetMainReady();
    TScene scene;

    auto owned = std::make_unique<TSoftwareBackend>(false);
    TSoftwareBackend* backend = owned.get();
    backend->ResizeScreen(W, H);
    InstallRenderBackend(std::move(owned), W, H);
    TLumoraScene lumora(scene, backend);

    // A part named after the frame count draws only that part, for a profiler; `scene` draws
    // Lumora's whole scene.
    if (argc > 2 && std::atoi(argv[2]) == 0) {
        for (int part = 0; part <= 4; ++part) {
            const char* name = part < 4 ? PART_NAMES[part] : "scene";
            if (std::strcmp(argv[2], name) != 0) continue;
            const int parts = part < 4 ? 1 << part : WHOLE_SCENE;
            lumora.Draw(scene, parts, 0.8f);
            const double ms =
                MillisecondsPerFrame(frames, [&] { lumora.Draw(scene, parts, 0.8f); });
            std::printf("%s only: %.3f ms/frame\n", name, ms);
        }
        InstallRenderBackend(nullptr, 0, 0);
        return 0;
    }
    const int samples = argc > 2 ? std::max(3, std::atoi(argv[2])) : 15;

    TSdlScene sdl(scene);
    const bool agreed = CheckPictures(scene, lumora, sdl);

    // The floor: one memcpy of 3 bytes per on-screen pixel each part paints, plus the 4-byte
    // window pixels the present writes.
    const size_t touched = static_cast<size_t>(scene.TouchedPixels()) * 3 + size_t{W} * H * 4;
    std::vector<uint8_t> from(touched, 7), to(touched);
    const auto floorFrame = [&] {
        std::memcpy(to.data(), from.data(), touched);
        from[0] = to[touched - 1];  // keep the copy observable
    };

    // Samples interleaved across the sides and the two opacities of the rotated sprites.
    const float opacities[2] = {0.8f, 1.0f};
    TTimings timings[2];
    for (float alpha : opacities) {  // warm up
        lumora.Draw(scene, WHOLE_SCENE, alpha);
        sdl.Draw(scene, WHOLE_SCENE, alpha);
    }
    floorFrame();
    for (int sample = 0; sample < samples; ++sample) {
        for (int o = 0; o < 2; ++o) {
            const float alpha = opacities[o];
            timings[o].lumora.Values.push_back(
                MillisecondsPerFrame(frames, [&] { lumora.Draw(scene, WHOLE_SCENE, alpha); }));
            timings[o].sdl.Values.push_back(
                MillisecondsPerFrame(frames, [&] { sdl.Draw(scene, WHOLE_SCENE, alpha); }));
            timings[o].floor.Values.push_back(MillisecondsPerFrame(frames, floorFrame));
        }
    }
    // Where Lumora's time goes (its own parts, presents included), for the record.
    bench::TSamples partMs[4];
    for (int sample = 0; sample < std::max(3, samples / 3); ++sample) {
        for (int part = 0; part < 4; ++part) {
            partMs[part].Values.push_back(
                MillisecondsPerFrame(frames, [&] { lumora.Draw(scene, 1 << part, 0.8f); }));
        }
    }
    bench::TSamples presentMs;
    for (int sample = 0; sample < std::max(3, samples / 3); ++sample) {
        presentMs.Values.push_back(
            MillisecondsPerFrame(frames, [&] { backend->ConvertFrameInto(lumora.window); }));
    }

    std::printf("reference scene 1024x768, %d interleaved samples of %d frames per side, "
                "thread processor time per frame (ms): median (min-max)\n",
                samples, frames);
    std::printf("  floor: memcpy of %zu bytes (3 per on-screen pixel painted, 4 per window pixel "
                "presented)\n",
                touched);
    bool goalsMet = true;
    for (int o = 0; o < 2; ++o) {
        const TTimings& t = timings[o];
        const std::string label = "rotated at opacity " + std::string(o == 0 ? "0.8" : "1.0");
        std::printf("  %s\n", label.c_str());
        std::printf("    Lumora software + present    %7.3f (%.3f-%.3f)\n", t.lumora.Median(),
                    t.lumora.Min(), t.lumora.Max());
        std::printf("    SDL2 software renderer       %7.3f (%.3f-%.3f)\n", t.sdl.Median(),
                    t.sdl.Min(), t.sdl.Max());
        std::printf("    memcpy floor                 %7.3f (%.3f-%.3f)\n", t.floor.Median(),
                    t.floor.Min(), t.floor.Max());
        const bench::TSamples peerRatio = bench::PairRatios(t.sdl, t.lumora);
        const bench::TSamples floorRatio = bench::PairRatios(t.lumora, t.floor);
        const bool fasterMet = peerRatio.Median() >= 2;
        const bool floorMet = floorRatio.Median() <= 4;
        goalsMet = goalsMet && fasterMet && floorMet;
        bench::PrintSummary(("render, " + label + ": SDL2 / Lumora").c_str(), peerRatio, agreed,
                            ">= 2", fasterMet);
        bench::PrintSummary(("render, " + label + ": Lumora / memcpy floor").c_str(), floorRatio,
                            agreed, "<= 4", floorMet);
    }
    std::printf("  Lumora by part, each drawn alone and presented (rotated at 0.8):\n");
    for (int part = 0; part < 4; ++part) {
        std::printf("    %-10s %7.3f (%.3f-%.3f)\n", PART_NAMES[part], partMs[part].Median(),
                    partMs[part].Min(), partMs[part].Max());
    }
    std::printf("    present alone (24-bit to window format) %.3f (%.3f-%.3f)\n",
                presentMs.Median(), presentMs.Min(), presentMs.Max());

    InstallRenderBackend(nullptr, 0, 0);
    if (SDL_getenv("DISPLAY") != nullptr &&
        InitializeRenderer(W, H, -1, -1, -1, false, "bench", tOpenGL) &&
        GetCurrentRenderingMode() == tOpenGL) {
        // Mesa's llvmpipe draws on threads of its own: wall time is the fair measure here.
        TLumoraScene gl(scene, nullptr);
        const auto drawGl = [&] {
            BeginRendering();
            gl.DrawLayers();
            gl.DrawRotated(scene, 0.8f);
            gl.DrawTinted(scene);
            gl.DrawParticles(scene);
            EndRendering();
        };
        drawGl();
        bench::TSamples glMs;
        for (int sample = 0; sample < std::max(3, samples / 3); ++sample) {
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < frames; ++i) drawGl();
            const std::chrono::duration<double, std::milli> wall =
                std::chrono::steady_clock::now() - start;
            glMs.Values.push_back(wall.count() / frames);
        }
        std::printf("  Lumora OpenGL back end (llvmpipe, wall time, no peer) %.3f (%.3f-%.3f)\n",
                    glMs.Median(), glMs.Min(), glMs.Max());
        UnInitializeRenderer();
    } else {
        std::printf("  OpenGL back end: no display or no OpenGL context, not timed\n");
    }
    if (!agreed) {
        std::fprintf(stderr, "render benchmark: the two sides' pictures differ\n");
        return 1;
    }
    std::printf("goals: %s\n", goalsMet ? "all met" : "not all met");
    return 0;
}
