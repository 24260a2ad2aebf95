// The OpenGL back end against the software one: the same scenes, compared with a small
// tolerance where both back ends give the same result; stencil masks on OpenGL alone (the
// software back end has none). Needs a display: run under xvfb-run, otherwise skipped.

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "platform/render/direct3d_backends.h"
#include "platform/render/drawing.h"
#include "tests/render/render_fixture.h"

namespace {

// Every back end in this file is made at this size, and Frame::At indexes its pixels with W alone,
// so a frame of any other size would be read at wrong offsets.
constexpr int W = 64;
constexpr int H = 48;
// The largest difference per channel that Close still accepts.
constexpr int TOLERANCE = 3;

using Scene = std::function<void()>;

// The pixels are packed RGB rows with no padding, 3 bytes each: pixel (10, 30) starts at (30 * 64
// + 10) * 3 = 5790. At does no bounds check, so rgb must first be filled by ReadCurrent.
struct Frame {
    std::vector<uint8_t> rgb;
    RGB At(int x, int y) const {
        const uint8_t* p = &rgb[(static_cast<size_t>(y) * W + x) * 3];
        return {p[0], p[1], p[2]};
    }
};

// Succeeds only when the back end could read and the frame is exactly W by H, so At never indexes
// a frame of another size.
bool ReadCurrent(Frame& frame) {
    int w = 0;
    int h = 0;
    return GetRenderBackend()->ReadFrame(frame.rgb, w, h) && w == W && h == H;
}

class OpenGLTest : public ::testing::Test {
  protected:
    // Quitting the video subsystem after setting the variable lets the next renderer bring-up
    // start video again with the x11 driver.
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display (run under xvfb-run)";
        // The test environment asks for the dummy driver; OpenGL needs the real one.
        SDL_setenv("SDL_VIDEODRIVER", "x11", 1);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // Renders each scene on one OpenGL device; false when no OpenGL context can be made here.
    bool RenderOpenGL(const std::vector<Scene>& scenes, std::vector<Frame>& frames) {
        // A fall-back to another mode counts as failure here, because every scene must really run
        // on OpenGL.
        if (!InitializeRenderer(W, H, -1, -1, -1, false, "gl test", tOpenGL) ||
            GetCurrentRenderingMode() != tOpenGL) {
            UnInitializeRenderer();
            return false;
        }
        // Each scene starts from the same grey clear as RenderSoftware, so both back ends draw
        // over identical pixels.
        frames.assign(scenes.size(), Frame{});
        bool read = true;
        for (size_t i = 0; i < scenes.size(); ++i) {
            BeginRendering();
            ClearScreen(100 / 255.0f, 100 / 255.0f, 100 / 255.0f);
            scenes[i]();
            // ReadCurrent comes first in the && so every frame is still read after an earlier read
            // has failed.
            read = ReadCurrent(frames[i]) && read;
            EndRendering();
        }
        // All scenes share this one device, which is taken down only after the last one.
        UnInitializeRenderer();
        return read;
    }

    // Each call builds a fresh window-less software back end at W by H and removes it again
    // afterwards.
    void RenderSoftware(const Scene& scene, Frame& frame) {
        auto backend = std::make_unique<TSoftwareBackend>(false);
        backend->ResizeScreen(W, H);
        InstallRenderBackend(std::move(backend), W, H);
        BeginRendering();
        ClearScreen(100 / 255.0f, 100 / 255.0f, 100 / 255.0f);
        scene();
        ASSERT_TRUE(ReadCurrent(frame));
        EndRendering();
        InstallRenderBackend(nullptr, 0, 0);
    }
};

// The channels are promoted to int before subtracting, so there is no byte wrap-around. For
// example (200,50,0) against (203,48,0) is close, while against (204,50,0) it is not.
bool Close(RGB a, RGB b) {
    return std::abs(a.r - b.r) <= TOLERANCE && std::abs(a.g - b.g) <= TOLERANCE &&
           std::abs(a.b - b.b) <= TOLERANCE;
}

struct SceneCase {
    const char* name;
    Scene scene;
};

// Every call rewrites and re-uploads the same static 4 by 4 sprite, so a later call changes what
// an earlier caller's reference shows.
TSprite& Flat(RGB c, uint8_t alpha) {
    static TSprite sprite;
    MakeFlatSprite(sprite, 4, 4, c, alpha);
    RefreshSpriteDataDirect(sprite);
    return sprite;
}

}  // namespace

// All scenes are rendered on OpenGL first, on one device, and then each on its own software back
// end; the two results are compared pixel by pixel.
TEST_F(OpenGLTest, SameScenesAsTheSoftwareBackEnd) {
    const SceneCase cases[] = {
        {"opaque",
         [] {
             RenderSprite(0, 0, 1, 1, 1, false, Flat({200, 50, 0}, 255));
         }},
        {"alpha above one",
         [] {
             // The sprite's own alpha is 0 while the opacity argument is 2, so both back ends must
             // agree on what a factor above one does to a transparent texture.
             RenderSprite(0.25f, 0.25f, 0.5f, 0.5f, 2, false, Flat({200, 50, 0}, 0));
         }},
        {"half alpha",
         [] {
             RenderSprite(0, 0, 1, 1, 0.5f, false, Flat({200, 50, 0}, 255));
         }},
        {"additive",
         [] {
             RenderSprite(0, 0, 1, 1, -1, false, Flat({100, 50, 0}, 255));
         }},
        {"tint",
         [] {
             RenderSpriteColoured(0, 0, 1, 1, 1, 128, 255, 0, false, Flat({200, 50, 0}, 255));
         }},
        {"clipped",
         [] {
             // The clip is put back to the whole screen, because on OpenGL the later scenes run on
             // the same device and would otherwise stay clipped.
             SetRenderingRectangle(0.25f, 0.25f, 0.5f, 0.5f);
             RenderSprite(0, 0, 1, 1, 1, false, Flat({0, 200, 0}, 255));
             SetRenderingRectangle(0, 0, 1, 1);
         }},
        {"rotated",
         [] {
             RenderRotatedSprite(0.5f, 0.5f, 0.3f, 0.375f, 0.5f, 1, 255, 255, 255, false,
                                 Flat({0, 0, 250}, 255));
         }},
        {"render target",
         [] {
             // The target is 32 by 24, half the screen in each direction. The yellow sprite fills
             // its left half before the target itself is drawn over the screen.
             static TSprite target;
             MakeFlatSprite(target, 32, 24, {0, 0, 0}, 255);
             RefreshSpriteDataDirect(target);
             SetRenderTarget(target, false);
             ClearScreen(0, 0, 0);
             RenderSprite(0, 0, 0.5f, 1, 1, false, Flat({250, 250, 0}, 255));
             StopRenderTarget();
             // When the back end gave no target, the scene stops here.
             if (!GetRenderState().RTTEnabled) return;
             // The software target holds pixels in memory; upload them for drawing.
             if (GetCurrentRenderingMode() == tSoftware) RefreshSpriteDataDirect(target);
             RenderSprite(0, 0, 1, 1, 2, false, target);
         }},
    };
    std::vector<Scene> scenes;
    for (const SceneCase& c : cases) scenes.push_back(c.scene);
    std::vector<Frame> glFrames;
    if (!RenderOpenGL(scenes, glFrames)) GTEST_SKIP() << "no OpenGL context";
    for (size_t i = 0; i < scenes.size(); ++i) {
        const SceneCase& c = cases[i];
        const Frame& gl = glFrames[i];
        Frame software;
        RenderSoftware(c.scene, software);
        // Only the rotated case may differ, in at most W + H = 112 pixels; every other case must
        // match everywhere.
        int mismatches = 0;
        // Edges of rotated shapes may differ by a pixel between rasterisers.
        const int allowed = std::string(c.name) == "rotated" ? W + H : 0;
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                if (!Close(gl.At(x, y), software.At(x, y))) ++mismatches;
            }
        }
        // The centre pixel of both frames is printed as an example of the difference.
        EXPECT_LE(mismatches, allowed) << c.name << ": e.g. gl " << gl.At(W / 2, H / 2)
                                       << " software " << software.At(W / 2, H / 2);
    }
}

TEST_F(OpenGLTest, StencilLimitsDrawingToTheMarkedShape) {
    std::vector<Frame> frames;
    const Scene scene = [] {
        // Columns 0 and 1 of the mask stay opaque, and columns 2 and 3 get alpha 0.
        static TSprite mask;  // left half opaque, right half transparent
        MakeFlatSprite(mask, 4, 4, {255, 255, 255}, 255);
        for (int y = 0; y < 4; ++y) {
            for (int x = 2; x < 4; ++x) SetTexel(mask, x, y, {255, 255, 255}, 0);
        }
        RefreshSpriteDataDirect(mask);
        // A matrix placing the 4 by 4 image over the whole 1024 by 768 picture.
        const float matrix[16] = {256, 0, 0, 0, 0, 192, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        // The matrix scales the 4 by 4 mask by 256 and 192, so it covers 1024 by 768. The green
        // sprite then reaches only the left half, and the red strip drawn after disabling the
        // stencil covers the top quarter everywhere.
        EnableStencilBuffer();
        RenderSpriteToStencil(255, 255, 255, 1, 1, false, 1024, 768, matrix, mask);
        RenderSprite(0, 0, 1, 1, 1, false, Flat({0, 200, 0}, 255));
        DisableStencilBuffer();
        RenderSprite(0, 0, 1, 0.25f, 1, false, Flat({200, 0, 0}, 255));
    };
    if (!RenderOpenGL({scene}, frames)) GTEST_SKIP() << "no OpenGL context";
    const Frame& frame = frames[0];
    // (10, 30) lies in the left half and below the red strip (48 / 4 = 12 rows), so it is green.
    // (50, 30) lies in the right half, so it keeps the grey clear. (50, 5) lies inside the strip,
    // so it is red.
    EXPECT_TRUE(Close(frame.At(10, 30), {0, 200, 0})) << frame.At(10, 30);
    EXPECT_TRUE(Close(frame.At(50, 30), {100, 100, 100})) << frame.At(50, 30);
    EXPECT_TRUE(Close(frame.At(50, 5), {200, 0, 0})) << frame.At(50, 5);  // after the mask
}

TEST_F(OpenGLTest, Direct3DStandInSendsBatchesOfAtMostAThousandTriangles) {
    if (!InitializeRenderer(W, H, -1, -1, -1, false, "batch test", tDirect3D9) ||
        GetCurrentRenderingMode() != tDirect3D9) {
        UnInitializeRenderer();
        GTEST_SKIP() << "no OpenGL context";
    }
    // The cast checks that the installed back end really is a TDirect3DBackend before its counter
    // is read.
    auto* backend = dynamic_cast<TDirect3DBackend*>(GetRenderBackend());
    ASSERT_NE(backend, nullptr);
    BeginRendering();
    TSprite& sprite = Flat({250, 250, 250}, 255);
    BeginBatchDrawing(sprite, true);
    // Each blit adds two triangles, so 1250 blits make 2500 triangles; with at most 1000 per call
    // that gives ceil(2500 / 1000) = 3 draw calls.
    for (int i = 0; i < 1250; ++i) {  // 2500 triangles
        AddBatchedBlit(0, 0, 0, 0, 1, 1, 0.1f, 0, 1, 0, 1, 1, 0.1f, 0.1f, 1, 1, 1, 1, 0, 0.1f, 0, 1,
                       1, 1, 255, 255, 255);
    }
    EndBatchDrawing();
    EXPECT_EQ(backend->BatchDrawCalls(), 3);
    EndRendering();
    UnInitializeRenderer();
}

// A PNG's own alpha channel shows what is behind it on every back end: the transparent
// corner of a 4 by 4 picture drawn over red stays red.
TEST_F(OpenGLTest, TransparentPngCornersShowWhatIsBehindOnEveryBackEnd) {
    const std::string path =
        (std::filesystem::temp_directory_path() / "lumora-corner-test.png").string();
    // The picture is green and opaque except for texel (0, 0), which has alpha 0. Rows are reached
    // through pitch because a surface row may be longer than 4 * 4 bytes.
    SDL_Surface* image = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(image, nullptr);
    for (int y = 0; y < 4; ++y) {
        auto* row = static_cast<uint8_t*>(image->pixels) + y * image->pitch;
        for (int x = 0; x < 4; ++x) {
            const bool corner = x == 0 && y == 0;
            const uint8_t texel[4] = {0, 200, 0, static_cast<uint8_t>(corner ? 0 : 255)};
            std::copy(texel, texel + 4, row + x * 4);
        }
    }
    ASSERT_EQ(IMG_SavePNG(image, path.c_str()), 0);
    SDL_FreeSurface(image);
    // Every sprite name resolves to this file, so LoadSprite's "data\\corner.png" reads it.
    SetSpriteFileResolver([path](std::string_view) { return path; });

    const struct {
        const char* name;
        TRendererType mode;
    } backEnds[] = {{"SOFTWARE", tSoftware},
                    {"OPENGL", tOpenGL},
                    {"DIRECT3D", tDirect3D9},
                    {"DIRECT3D7", tDirect3D7}};
    for (const auto& backEnd : backEnds) {
        // A loaded X server now and then refuses one context; one more try is allowed.
        bool up = false;
        // A failed attempt, including a fall-back to another mode, is taken down so the next
        // attempt starts clean.
        for (int attempt = 0; attempt < 2 && !up; ++attempt) {
            up = InitializeRenderer(W, H, -1, -1, -1, false, "alpha test", backEnd.mode) &&
                 GetCurrentRenderingMode() == backEnd.mode;
            if (!up) UnInitializeRenderer();
        }
        if (!up) {
            // The failure is recorded and the loop goes on, so the remaining back ends are still
            // checked.
            ADD_FAILURE() << backEnd.name << ": no device: " << SDL_GetError();
            continue;
        }
        TSprite picture;
        ASSERT_TRUE(LoadSprite("data\\corner.png", "", picture)) << backEnd.name;
        BeginRendering();
        ClearScreen(1, 0, 0);
        // The 4 by 4 picture is stretched over 64 by 48, so each texel covers 16 by 12 pixels.
        // Pixel (3, 3) falls in the transparent texel (0, 0) and must show the red clear, while
        // (60, 44) falls in texel (3, 3) and must be green.
        RenderSprite(0, 0, 1, 1, 1, false, picture);
        Frame frame;
        ASSERT_TRUE(ReadCurrent(frame)) << backEnd.name;
        EndRendering();
        EXPECT_TRUE(Close(frame.At(3, 3), {255, 0, 0})) << backEnd.name << " " << frame.At(3, 3);
        EXPECT_TRUE(Close(frame.At(W - 4, H - 4), {0, 200, 0}))
            << backEnd.name << " " << frame.At(W - 4, H - 4);
        // The sprite is disposed while its device is still up.
        DisposeSprite(picture);
        UnInitializeRenderer();
    }
    SetSpriteFileResolver(nullptr);
    std::filesystem::remove(path);
}
