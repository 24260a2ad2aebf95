// Device life cycle: fall-back, settings changes that keep every sprite, restore counting,
// hardware retry and screenshots.

#include <SDL_image.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "platform/render/drawing.h"
#include "tests/render/render_fixture.h"

namespace fs = std::filesystem;

namespace {

// Every mode gets a counting back end; the modes in `failing` refuse to be created.
class DeviceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        CountingBackend::ResetCounts();
        SetRendererClock([this] { return m_Now; });
        SetRenderBackendFactory([this](TRendererType type) {
            m_Requested.push_back(type);
            return std::make_unique<CountingBackend>(type, m_Failing.count(type) != 0);
        });
    }
    void TearDown() override {
        UnInitializeRenderer();
        SetRenderBackendFactory(nullptr);
        SetRendererClock(nullptr);
        SetWorkSpriteCallbacks(nullptr, nullptr);
    }
    bool Init(TRendererType type) {
        return InitializeRenderer(1024, 768, -1, -1, -1, false, "test", type);
    }

    uint64_t m_Now = 100000;
    std::set<TRendererType> m_Failing;
    std::vector<TRendererType> m_Requested;
};

}  // namespace

TEST_F(DeviceTest, HardwareThatCannotBeCreatedFallsBackToSoftwareAtOnce) {
    m_Failing = {tOpenGL, tDirect3D9, tDirect3D7};
    ASSERT_TRUE(Init(tOpenGL));  // the program keeps running
    EXPECT_EQ(GetCurrentRenderingMode(), tSoftware);
    EXPECT_EQ(m_Requested, (std::vector<TRendererType>{tOpenGL, tSoftware}));

    m_Requested.clear();
    // A change to a device that cannot exist is tried once, not retried, and reported.
    EXPECT_FALSE(ChangeRendererSettings(1024, 768, -1, -1, -1, false, "test", tDirect3D9));
    EXPECT_EQ(GetCurrentRenderingMode(), tSoftware);
    EXPECT_EQ(m_Requested, (std::vector<TRendererType>{tDirect3D9, tSoftware}));
}

TEST_F(DeviceTest, NoDeviceAtAllFailsBringUp) {
    m_Failing = {tSoftware};
    EXPECT_FALSE(Init(tSoftware));
    EXPECT_EQ(GetCurrentRenderingMode(), tNone);
}

TEST_F(DeviceTest, SettingsChangeReuploadsEveryRegisteredSprite) {
    ASSERT_TRUE(Init(tOpenGL));
    TSprite sprites[4];
    for (TSprite& sprite : sprites) {
        MakeFlatSprite(sprite, 8, 8, {1, 2, 3}, 255);
        RefreshSpriteData(sprite);
    }
    const int uploadsBefore = CountingBackend::uploads.load();
    ASSERT_TRUE(ChangeRendererSettings(1024, 768, -1, -1, -1, true, "test", tOpenGL));
    EXPECT_GE(CountingBackend::uploads.load() - uploadsBefore, 4);
    for (const TSprite& sprite : sprites) EXPECT_TRUE(sprite.isLoadedInVRAM);
    EXPECT_TRUE(GetRenderState().CurrentFullscreen);
}

TEST_F(DeviceTest, RestoresWithinTenSecondsAreCountedAndALaterOneResetsTheCount) {
    ASSERT_TRUE(Init(tSoftware));
    int disposed = 0;
    int created = 0;
    SetWorkSpriteCallbacks([&] { ++disposed; }, [&] { ++created; });
    struct Step {
        uint64_t advance;
        int expected;
    };
    // The first restore is far from the start; then three quick ones; 12 s keeps the count;
    // 20 s resets it.
    const Step steps[] = {{50000, 0}, {1000, 1}, {2000, 2}, {9000, 3}, {12000, 3}, {20000, 0}};
    for (const Step& step : steps) {
        m_Now += step.advance;
        RestoreRenderer();
        EXPECT_EQ(GetRestoreCount(), step.expected) << "after +" << step.advance << " ms";
    }
    EXPECT_EQ(disposed, 6);
    EXPECT_EQ(created, 6);
}

TEST_F(DeviceTest, SwitchesBetweenSoftwareAndHardware) {
    m_Failing = {tDirect3D9};
    ASSERT_TRUE(Init(tSoftware));
    SwitchToHardwareRenderer();
    EXPECT_EQ(m_Requested.at(1), tDirect3D9);  // always asks for Direct3D 9
    EXPECT_EQ(GetCurrentRenderingMode(), tSoftware);
    EndRendering();

    m_Failing.clear();
    SwitchToHardwareRenderer();
    EXPECT_EQ(GetCurrentRenderingMode(), tDirect3D9);
    SwitchToSoftwareRenderer();
    EXPECT_EQ(GetCurrentRenderingMode(), tSoftware);
    EXPECT_GT(GetRestoreCount(), 2);  // counted on from the switch's high mark
    EndRendering();
}

TEST_F(DeviceTest, RefusedTargetOnDirect3DSwitchesToSoftwareAndKeepsTheTarget) {
    ASSERT_TRUE(Init(tDirect3D9));
    CountingBackend::refuseTargets = true;
    TSprite target;
    MakeFlatSprite(target, 8, 6, {0, 0, 0}, 0);
    BeginRendering();
    SetRenderTarget(target, true);
    EXPECT_EQ(GetCurrentRenderingMode(), tSoftware);
    EXPECT_TRUE(GetRenderState().IsRenderingTarget);
    StopRenderTarget();
    EndRendering();

    // OpenGL keeps its back end and reports that no target exists.
    ASSERT_TRUE(ChangeRendererSettings(1024, 768, -1, -1, -1, false, "test", tOpenGL));
    BeginRendering();
    SetRenderTarget(target, true);
    EXPECT_EQ(GetCurrentRenderingMode(), tOpenGL);
    EXPECT_FALSE(GetRenderState().IsRenderingTarget);
    EXPECT_FALSE(GetRenderState().RTTEnabled);
    EndRendering();
}

TEST_F(DeviceTest, HardwareRetryEveryThirtySecondsAtMostThreeTimes) {
    m_Failing = {tDirect3D9};
    ASSERT_TRUE(Init(tSoftware));
    m_Requested.clear();
    for (int second = 0; second < 200; ++second) {
        UpdateHardwareRetry(1.0f);
        if (IsRendering()) EndRendering();
    }
    int hardwareAttempts = 0;
    for (TRendererType type : m_Requested) hardwareAttempts += type == tDirect3D9;
    EXPECT_EQ(hardwareAttempts, 3);
}

// Headless runs use SDL's dummy video driver, which never has hardware: no retry is made there.
TEST_F(DeviceTest, NoHardwareRetryOnTheDummyVideoDriver) {
    m_Failing = {tDirect3D9};
    ASSERT_TRUE(Init(tSoftware));
    m_Requested.clear();
    // SDL offers its dummy driver only when the environment names it, as --headless does.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_VideoInit("dummy"), 0) << SDL_GetError();
    for (int second = 0; second < 200; ++second) UpdateHardwareRetry(1.0f);
    SDL_VideoQuit();
    unsetenv("SDL_VIDEODRIVER");
    EXPECT_TRUE(m_Requested.empty());
    EXPECT_EQ(GetCurrentRenderingMode(), tSoftware);
}

TEST(Screenshot, WritesThePresentedFrameAtWindowSize) {
    auto backend = std::make_unique<TSoftwareBackend>(false);
    backend->ResizeScreen(40, 30);
    InstallRenderBackend(std::move(backend), 40, 30);
    const fs::path file = fs::temp_directory_path() / "render-screenshot-test.png";
    fs::remove(file);
    const uint64_t next = GetPresentedFrameCount() + 2;
    ScheduleScreenshot(next, file.string());
    for (float red : {0.2f, 1.0f, 0.4f}) {
        BeginRendering();
        ClearScreen(red, 0, 0);
        EndRendering();
    }
    SDL_Surface* image = IMG_Load(file.c_str());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->w, 40);
    EXPECT_EQ(image->h, 30);
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(image, SDL_PIXELFORMAT_RGB24, 0);
    EXPECT_EQ(static_cast<uint8_t*>(rgb->pixels)[0], 255);  // the second frame's colour
    SDL_FreeSurface(rgb);
    SDL_FreeSurface(image);
    fs::remove(file);
    InstallRenderBackend(nullptr, 0, 0);
}
