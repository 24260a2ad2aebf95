// The reference scene at 1024 by 768, drawn by Lumora's software back end and by SDL2's own
// software renderer in the same run, against the floor of copying the bytes the scene touches.
// With a display (for example under xvfb-run) the OpenGL back end is timed too.
//
// Scene: one opaque full-screen layer, two full-screen layers with alpha, 60 alpha sprites
// rotated and scaled, 20 tinted sprites, 300 small additive particles. Sprites are sampled at
// the nearest texel on both sides (SDL's default scale quality); Lumora's particle batches are
// filtered, as its batches always are.

#include <SDL.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <numbers>
#include <vector>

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

struct TScene {
    TImage background = MakeImage(W, H, false, 10);
    TImage layer1 = MakeImage(W, H, true, 60);
    TImage layer2 = MakeImage(W, H, true, 120);
    TImage sprite = MakeImage(SPRITE, SPRITE, true, 30);
    TImage particle = MakeImage(PARTICLE, PARTICLE, true, 200);
    std::vector<TPlacement> rotated = Placements(ROTATED, 1);
    std::vector<TPlacement> tinted = Placements(TINTED, 2);
    std::vector<TPlacement> particles = Placements(PARTICLES, 3);

    // Destination pixels the scene paints (the floor copies 3 bytes for each).
    double TouchedPixels() const {
        double pixels = 3.0 * W * H;
        for (const auto& p : rotated) pixels += SPRITE * SPRITE * p.scale * p.scale;
        pixels += TINTED * SPRITE * SPRITE;
        pixels += PARTICLES * PARTICLE * PARTICLE;
        return pixels;
    }
};

// --- Lumora -----------------------------------------------------------------------------------

struct TLumoraScene {
    TSprite background, layer1, layer2, sprite, particle;

    explicit TLumoraScene(const TScene& s) {
        ToSprite(s.background, background, true);
        ToSprite(s.layer1, layer1, false);
        ToSprite(s.layer2, layer2, false);
        ToSprite(s.sprite, sprite, false);
        ToSprite(s.particle, particle, false);
    }

    void Draw(const TScene& s) { DrawParts(s, 0xF); }

    // Parts: 1 layers, 2 rotated, 4 tinted, 8 particles.
    void DrawParts(const TScene& s, int parts) {
        BeginRendering();
        if (parts & 1) DrawLayers();
        if (parts & 2) DrawRotated(s);
        if (parts & 4) DrawTinted(s);
        if (parts & 8) DrawParticles(s);
        EndRendering();
    }

    void DrawLayers() {
        RenderSprite(0, 0, 1, 1, 1, false, background);
        RenderSprite(0, 0, 1, 1, 1, false, layer1);
        RenderSprite(0, 0, 1, 1, 1, false, layer2);
    }

    void DrawRotated(const TScene& s) {
        for (const auto& p : s.rotated) {
            RenderRotatedSprite(p.x, p.y, p.angle, SPRITE * p.scale / W, SPRITE * p.scale / H, 0.8f,
                                255, 255, 255, false, sprite);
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
        target = SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_ARGB8888);
        renderer = SDL_CreateSoftwareRenderer(target);
        background = Texture(s.background, SDL_BLENDMODE_NONE);
        layer1 = Texture(s.layer1, SDL_BLENDMODE_BLEND);
        layer2 = Texture(s.layer2, SDL_BLENDMODE_BLEND);
        sprite = Texture(s.sprite, SDL_BLENDMODE_BLEND);
        SDL_SetTextureAlphaMod(sprite, 204);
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

    void Draw(const TScene& s) {
        SDL_RenderCopy(renderer, background, nullptr, nullptr);
        SDL_RenderCopy(renderer, layer1, nullptr, nullptr);
        SDL_RenderCopy(renderer, layer2, nullptr, nullptr);
        for (const auto& p : s.rotated) {
            const float size = SPRITE * p.scale;
            const SDL_FRect dst{p.x * W - size / 2, p.y * H - size / 2, size, size};
            SDL_RenderCopyExF(renderer, sprite, nullptr, &dst, p.angle * 180 / std::numbers::pi,
                              nullptr, SDL_FLIP_NONE);
        }
        for (const auto& p : s.tinted) {
            const SDL_Rect dst{static_cast<int>(p.x * 0.875f * W),
                               static_cast<int>(p.y * 0.83f * H), SPRITE, SPRITE};
            SDL_RenderCopy(renderer, tintedSprite, nullptr, &dst);
        }
        SDL_RenderGeometry(renderer, particle, particleVertices.data(),
                           static_cast<int>(particleVertices.size()), particleIndices.data(),
                           static_cast<int>(particleIndices.size()));
        SDL_RenderPresent(renderer);
    }
};

// Processor time of this thread, so that other work on a busy machine does not count.
double ThreadMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

template <typename F>
double MillisecondsPerFrame(int frames, F&& frame) {
    frame();  // warm up
    const double start = ThreadMilliseconds();
    for (int i = 0; i < frames; ++i) frame();
    return (ThreadMilliseconds() - start) / frames;
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    TScene scene;

    auto backend = std::make_unique<TSoftwareBackend>(false);
    backend->ResizeScreen(W, H);
    InstallRenderBackend(std::move(backend), W, H);
    TLumoraScene lumora(scene);

    const char* partNames[] = {"layers", "rotated", "tinted", "particles"};
    // A part named after the frame count draws only that part, for a profiler.
    if (argc > 2) {
        for (int part = 0; part < 4; ++part) {
            if (std::strcmp(argv[2], partNames[part]) != 0) continue;
            const double ms =
                MillisecondsPerFrame(frames, [&] { lumora.DrawParts(scene, 1 << part); });
            std::printf("%s only: %.3f ms/frame\n", partNames[part], ms);
        }
        InstallRenderBackend(nullptr, 0, 0);
        return 0;
    }
    const double lumoraMs = MillisecondsPerFrame(frames, [&] { lumora.Draw(scene); });

    double partMs[4];
    for (int part = 0; part < 4; ++part) {
        partMs[part] = MillisecondsPerFrame(frames, [&] { lumora.DrawParts(scene, 1 << part); });
    }

    TSdlScene sdl(scene);
    const double sdlMs = MillisecondsPerFrame(frames, [&] { sdl.Draw(scene); });

    const size_t touched = static_cast<size_t>(scene.TouchedPixels()) * 3;
    std::vector<uint8_t> from(touched, 7), to(touched);
    const double floorMs = MillisecondsPerFrame(frames, [&] {
        std::memcpy(to.data(), from.data(), touched);
        from[0] = to[touched - 1];  // keep the copy observable
    });

    std::printf("reference scene 1024x768, %d frames\n", frames);
    std::printf("  Lumora software back end      %8.3f ms/frame\n", lumoraMs);
    for (int part = 0; part < 4; ++part) {
        std::printf("    of which %-10s           %8.3f ms\n", partNames[part], partMs[part]);
    }
    std::printf("  SDL2 software renderer        %8.3f ms/frame\n", sdlMs);
    std::printf("  memcpy of touched bytes       %8.3f ms/frame (%zu bytes)\n", floorMs, touched);
    std::printf("  SDL2 / Lumora                 %8.2fx (goal >= 2)\n", sdlMs / lumoraMs);
    std::printf("  Lumora / floor                %8.2fx (goal <= 4)\n", lumoraMs / floorMs);

    InstallRenderBackend(nullptr, 0, 0);
    if (SDL_getenv("DISPLAY") != nullptr &&
        InitializeRenderer(W, H, -1, -1, -1, false, "bench", tOpenGL) &&
        GetCurrentRenderingMode() == tOpenGL) {
        TLumoraScene gl(scene);
        // Mesa's llvmpipe draws on threads of its own: wall time is the fair measure here.
        gl.Draw(scene);
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < frames; ++i) gl.Draw(scene);
        const std::chrono::duration<double, std::milli> wall =
            std::chrono::steady_clock::now() - start;
        const double glMs = wall.count() / frames;
        std::printf("  Lumora OpenGL back end        %8.3f ms/frame wall time (llvmpipe)\n", glMs);
        UnInitializeRenderer();
    } else {
        std::printf("  OpenGL back end: no display or no OpenGL context, not timed\n");
    }
    return 0;
}
