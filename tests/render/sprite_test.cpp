// Loading images into sprites, the registry and deferred uploads.

#include <SDL.h>
#include <SDL_image.h>

#include <filesystem>
#include <thread>

#include "platform/archive/data_names.h"
#include "platform/main_thread.h"
#include "platform/render/cursor.h"
#include "tests/render/render_fixture.h"

namespace fs = std::filesystem;

namespace {

// Writes a flat image; `alpha` < 0 writes one without an alpha channel.
void WriteImage(const fs::path& path, int w, int h, RGB c, int alpha, bool jpeg = false) {
    fs::create_directories(path.parent_path());
    const bool withAlpha = alpha >= 0;
    // With alpha the surface is 32-bit RGBA at four bytes a pixel; without it the surface is
    // 24-bit RGB at three, so the saved file has no alpha channel at all.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(
        0, w, h, withAlpha ? 32 : 24, withAlpha ? SDL_PIXELFORMAT_RGBA32 : SDL_PIXELFORMAT_RGB24);
    ASSERT_NE(s, nullptr);
    for (int y = 0; y < h; ++y) {
        // Rows are stepped by the surface pitch rather than by w times the pixel size, because SDL
        // may pad each row.
        auto* row = static_cast<uint8_t*>(s->pixels) + y * s->pitch;
        for (int x = 0; x < w; ++x) {
            uint8_t* p = row + x * (withAlpha ? 4 : 3);
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            if (withAlpha) p[3] = static_cast<uint8_t>(alpha);
        }
    }
    // Quality 95 keeps JPEG colours close to the written ones; the loading tests still compare
    // JPEG pixels with Near, not exact equality. IMG_Save* returns 0 on success.
    const int result = jpeg ? IMG_SaveJPG(s, path.c_str(), 95) : IMG_SavePNG(s, path.c_str());
    SDL_FreeSurface(s);
    ASSERT_EQ(result, 0) << path;
}

class SpriteLoading : public ::testing::Test {
  protected:
    void SetUp() override {
        // Each test gets its own folder named after the test, so tests that leave files behind or
        // fail midway do not disturb one another.
        m_Root = fs::temp_directory_path() /
                 ("sprites-" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears whatever an earlier, interrupted run of the same test left.
        fs::remove_all(m_Root);
        fs::create_directories(m_Root / "data");
        lumora::SetApplicationFolder(m_Root);
        // Called whenever the data folder is set up anew, as the opacity loop below also does
        // before rewriting its files.
        lumora::ForgetDirectoryIndex();
    }
    void TearDown() override { fs::remove_all(m_Root); }
    fs::path m_Root;
};

// Absorbs JPEG drift; for example a read-back 197 against the written 200 differs by 3 and passes.
bool Near(int a, int b, int tolerance = 6) {
    return std::abs(a - b) <= tolerance;
}

// A cursor loaded on the loading thread is decoded there; its entry (and the system cursor made
// from it) is installed on the main thread when the frame loop runs the hand-over queue.
TEST_F(SpriteLoading, CursorLoadedOnAnotherThreadIsInstalledByTheMainThread) {
    WriteImage(m_Root / "data/cursors/test.png", 8, 8, {250, 0, 0}, 255);
    // This thread becomes the main thread, and any tasks queued by earlier tests are run now so
    // the pending count below starts from zero.
    MarkMainThread();
    RunMainThreadTasks();
    // An id past CURSOR_MAX, so the slot is free for this test.
    const int id = CURSOR_MAX + 2;
    // The join makes sure the load has finished before the checks, so any missing pixels are due
    // to the hand-over and not to timing.
    std::thread([] { LoadMouseCursor("data\\cursors\\test.png", id, 0, 8, 8, 0, 0); }).join();
    // Off the main thread the entry is not installed yet; exactly one task waits in the queue.
    EXPECT_FALSE(GetMouseCursorSprite(id)->HasPixels());
    EXPECT_EQ(GetPendingMainThreadTaskCount(), 1);
    RunMainThreadTasks();
    EXPECT_EQ(GetPendingMainThreadTaskCount(), 0);
    ASSERT_TRUE(GetMouseCursorSprite(id)->HasPixels());
    EXPECT_EQ(GetMouseCursorSprite(id)->Width, 8);
    // On the main thread the entry is installed at once.
    LoadMouseCursor("data\\cursors\\test.png", id + 1, 0, 8, 8, 0, 0);
    EXPECT_TRUE(GetMouseCursorSprite(id + 1)->HasPixels());
    // Releases both cursors so later tests start without them.
    FreeMouseCursors();
}

}  // namespace

TEST_F(SpriteLoading, PngWithAlphaKeepsItsOpacityAndNamesIgnoreCase) {
    // Written with mixed case and read back below through an upper-case, backslash-separated name.
    WriteImage(m_Root / "data/Art/Logo.png", 3, 2, {10, 20, 30}, 77);
    TSprite sprite;
    ASSERT_TRUE(LoadSpriteWithoutRefreshing("DATA\\art\\LOGO.PNG", "", sprite));
    EXPECT_EQ(sprite.Width, 3);
    EXPECT_EQ(sprite.Height, 2);
    EXPECT_FALSE(sprite.NoAlphaMode);  // its own channel: drawn with alpha on every back end
    // ColorData holds three bytes a pixel, so index 5 is the blue of pixel 1, while AlphaData
    // holds one byte a pixel, so index 5 is the last pixel of the 3 by 2 image.
    EXPECT_EQ(sprite.ColorData[0], 10);
    EXPECT_EQ(sprite.ColorData[5], 30);
    EXPECT_EQ(sprite.AlphaData[5], 77);
}

TEST_F(SpriteLoading, MissingPngFallsBackToTheJpegPair) {
    // Only JPEGs exist: pic.jpg gives the colour and pic_a.jpg a grey that serves as the alpha,
    // although the name asked for below ends in .png.
    WriteImage(m_Root / "data/pic.jpg", 8, 8, {200, 40, 40}, -1, true);
    WriteImage(m_Root / "data/pic_a.jpg", 8, 8, {128, 128, 128}, -1, true);
    TSprite sprite;
    ASSERT_TRUE(LoadSpriteWithoutRefreshing("data\\pic.png", "", sprite));
    EXPECT_FALSE(sprite.NoAlphaMode);
    EXPECT_TRUE(Near(sprite.ColorData[0], 200)) << int(sprite.ColorData[0]);
    // Alpha index 10 comes from the grey 128 of the _a image, read within the JPEG tolerance.
    EXPECT_TRUE(Near(sprite.AlphaData[10], 128)) << int(sprite.AlphaData[10]);
}

TEST_F(SpriteLoading, UnusableAlphaImageLeavesTheSpriteOpaque) {
    struct Case {
        const char* name;
        bool writeAlpha;
        int alphaSize;
    };
    // The alpha image is either absent or only 4 by 4 against the 8 by 8 colour image; both must
    // leave full opacity.
    for (const Case c : {Case{"missing", false, 8}, Case{"smaller", true, 4}}) {
        // The data folder and its index are rebuilt each round so one case's files cannot leak
        // into the next.
        fs::remove_all(m_Root / "data");
        lumora::ForgetDirectoryIndex();
        WriteImage(m_Root / "data/pic.jpg", 8, 8, {200, 40, 40}, -1, true);
        if (c.writeAlpha) {
            WriteImage(m_Root / "data/pic_a.jpg", c.alphaSize, c.alphaSize, {0, 0, 0}, -1, true);
        }
        TSprite sprite;
        ASSERT_TRUE(LoadSpriteWithoutRefreshing("data\\pic.png", "", sprite)) << c.name;
        // The first and last pixel are checked so a partly applied alpha image would also fail.
        EXPECT_EQ(sprite.AlphaData.front(), 255) << c.name;
        EXPECT_EQ(sprite.AlphaData.back(), 255) << c.name;
    }
}

TEST_F(SpriteLoading, OpacityOfImagesWithoutAlpha) {
    WriteImage(m_Root / "data/small.png", 16, 8, {1, 2, 3}, -1);
    // Same flat colour as small.png, so the two sprites differ only in size.
    WriteImage(m_Root / "data/square.png", 1024, 1024, {1, 2, 3}, -1);
    TSprite small;
    TSprite square;
    ASSERT_TRUE(LoadSpriteWithoutRefreshing("data\\small.png", "", small));
    ASSERT_TRUE(LoadSpriteWithoutRefreshing("data\\square.png", "", square));
    EXPECT_EQ(small.AlphaData[7], 255);
    EXPECT_EQ(square.AlphaData[7], 0);  // an opaque 1024 by 1024 image counts as transparent
}

TEST_F(SpriteLoading, RefusedAndMissingNamesFailWithoutTouchingTheSprite) {
    TSprite sprite;
    // A 2 by 2 sprite filled with 9 acts as a marker: any load that touched the sprite would
    // change its size or colour.
    MakeFlatSprite(sprite, 2, 2, {9, 9, 9}, 9);
    for (const char* name :
         {"", "nil", ".jpg", "data\\absent.bmp", "data\\absent.png", "..\\outside.png"}) {
        EXPECT_FALSE(LoadSpriteWithoutRefreshing(name, "", sprite)) << name;
        // Both loaders must refuse the same names.
        EXPECT_FALSE(LoadSprite(name, "", sprite)) << name;
    }
    EXPECT_EQ(sprite.Width, 2);
    EXPECT_EQ(sprite.ColorData[0], 9);
}

TEST(SpriteRegistry, CountsFourBytesPerPixelAndFollowsMovesAndDisposal) {
    const int64_t before = getVRAMUsage();
    const int countBefore = GetRegisteredSpriteCount();
    TSprite a;
    ReserveSprite(10, 3, a);
    // ReserveSprite(10, 3) counts 10 × 3 pixels × 4 bytes = 120.
    EXPECT_EQ(getVRAMUsage() - before, 120);
    // Moving keeps a single registration and the same byte count, so the moved-from sprite no
    // longer holds one.
    TSprite b(std::move(a));
    EXPECT_EQ(GetRegisteredSpriteCount(), countBefore + 1);
    EXPECT_EQ(getVRAMUsage() - before, 120);
    DisposeSprite(b);
    EXPECT_EQ(GetRegisteredSpriteCount(), countBefore);
    {
        TSprite scoped;
        ReserveSprite(1, 1, scoped);
    }
    EXPECT_EQ(GetRegisteredSpriteCount(), countBefore);
    // 1 rounds up to 2, not to 1, while an exact power such as 1024 stays unchanged.
    EXPECT_EQ(GetNextPowerOf2(1), 2);
    EXPECT_EQ(GetNextPowerOf2(513), 1024);
    EXPECT_EQ(GetNextPowerOf2(1024), 1024);
}

TEST(SpriteRegistry, LoadingThreadOnlyMarksSpritesAndTheMainThreadUploadsThem) {
    CountingBackend::ResetCounts();
    // The counting back end records uploads, and separately those made off the main thread.
    InstallRenderBackend(std::make_unique<CountingBackend>(tOpenGL), 64, 48);
    const int64_t vramBefore = GetRenderState().VRAMBytes;
    TSprite sprites[3];
    StartThreadSafeGfx();
    // The loader thread only builds and refreshes the sprites; the checks after the join show that
    // nothing was uploaded yet.
    std::thread loader([&] {
        for (TSprite& sprite : sprites) {
            MakeFlatSprite(sprite, 4, 4, {1, 2, 3}, 255);
            RefreshSpriteData(sprite);
        }
    });
    loader.join();
    EXPECT_EQ(CountingBackend::uploads.load(), 0);
    for (const TSprite& sprite : sprites) EXPECT_TRUE(sprite._mustRefresh);
    // Stopping thread-safe mode performs the three marked uploads on this thread, as
    // offThreadUploads staying 0 confirms.
    StopThreadSafeGfx();
    EXPECT_EQ(CountingBackend::uploads.load(), 3);
    EXPECT_EQ(CountingBackend::offThreadUploads.load(), 0);
    for (const TSprite& sprite : sprites) {
        EXPECT_TRUE(sprite.isLoadedInVRAM);
        EXPECT_FALSE(sprite._mustRefresh);
        // 4 is already a power of two, so the texture keeps width 4.
        EXPECT_EQ(sprite.OpenGLTextureWidth, 4);
    }
    for (TSprite& sprite : sprites) DisposeSprite(sprite);
    // Disposing all three gives back every byte their uploads counted.
    EXPECT_EQ(GetRenderState().VRAMBytes, vramBefore);
    // Removes the back end so later tests do not draw through it.
    InstallRenderBackend(nullptr, 0, 0);
}
