// Screen flow: the colour fades and the splash timing of the loading screen.

#include "shell/screens/screens.h"

#include <SDL.h>
#include <SDL_image.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "base/clock.h"
#include "base/settings.h"
#include "platform/input/frame_input.h"
#include "shell/screens/startup_loading.h"
#include "tests/render/render_fixture.h"

namespace {

class ScreenFlow : public SoftwareScreen {
  protected:
    void SetUp() override {
        SoftwareScreen::SetUp();
        SetScreenHandlers(SCREEN_TITLE, {[this] { ++m_TitleLaunches; }, nullptr, nullptr});
    }
    void TearDown() override {
        SetScreenHandlers(SCREEN_TITLE, {});
        SoftwareScreen::TearDown();
    }
    void Frame() {
        BeginRendering();
        ManageAndRenderTransitions();
        EndRendering();
    }
    int m_TitleLaunches = 0;
};

}  // namespace

TEST_F(ScreenFlow, FadeWithoutPauseLaunchesWhenTheColourIsFullThenFadesIn) {
    FRAME_ELAPSED_TIME = 50;
    launchCloseTransition(SCREEN_TITLE, 0, 0, 255, 100, 0);
    Frame();
    EXPECT_EQ(m_TitleLaunches, 0);
    EXPECT_EQ(Pixel(3, 3), (RGB{0, 0, 126}));  // half way; the tint scales 255 to 254
    Frame();
    EXPECT_EQ(m_TitleLaunches, 1);
    EXPECT_EQ(currentScreen, SCREEN_TITLE);
    EXPECT_EQ(fadingInCoef, 1.0f);  // the new screen fades in from the colour
    EXPECT_EQ(Pixel(3, 3), (RGB{0, 0, 254}));
    Frame();
    Frame();
    EXPECT_EQ(m_TitleLaunches, 1);
    EXPECT_EQ(fadingInCoef, 0.0f);
}

// Frames until the next screen launches, for fades of several lengths, pauses and frame times;
// a coefficient that lands exactly on 0 still ends the fade, a zero duration fades at once.
TEST_F(ScreenFlow, FadeArithmetic) {
    struct Case {
        float duration, pause, frameMs;
        int framesToLaunch;
    };
    const Case cases[] = {
        {100, 0, 50, 2},     // 1 -> 0.5 -> exactly 0: the pause is entered and over at once
        {500, 0, 250, 2},    // the same with other numbers
        {500, 0, 200, 3},    // 1 -> 0.6 -> 0.2 -> below 0
        {200, 300, 100, 4},  // full after 2 frames, then 300 ms of colour
        {0, 0, 20, 1},       // no duration: full colour at once, no division by zero
        {-5, 0, 20, 1},      // a negative duration too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.duration << " ms, pause " << c.pause << ", frames of " << c.frameMs);
        m_TitleLaunches = 0;
        fadingInCoef = 0;
        FRAME_ELAPSED_TIME = c.frameMs;
        launchCloseTransition(SCREEN_TITLE, 0, 0, 0, c.duration, c.pause);
        int frames = 0;
        while (m_TitleLaunches == 0 && frames < 100) {
            Frame();
            ++frames;
        }
        EXPECT_EQ(frames, c.framesToLaunch);
        EXPECT_FALSE(m_IsFadingPaused);
        EXPECT_EQ(fadingInCoef, 1.0f);
    }
    // An inactive window (no frame time) holds the fade where it is.
    m_TitleLaunches = 0;
    launchCloseTransition(SCREEN_TITLE, 0, 0, 0, 100, 0);
    FRAME_ELAPSED_TIME = 0;
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(m_TitleLaunches, 0);
    EXPECT_EQ(fadingOutCoef, 1.0f);
    FRAME_ELAPSED_TIME = 100;
    Frame();
    EXPECT_EQ(m_TitleLaunches, 1);
}

TEST_F(ScreenFlow, SplashRunsBothLogosInFullBeforeTheTargetScreen) {
    auto ticks = std::make_shared<TManualTickSource>(1000);
    SetTickSource(ticks);
    SetFixedFrameStep(20);
    SetStartupLoadingJob([] {});  // loading finishes at once
    launchScreen(SCREEN_LOADING);
    ASSERT_EQ(currentScreen, SCREEN_LOADING);
    int frames = 0;
    float makerAtTwoSeconds = -1;
    for (; frames < 100000 && currentScreen == SCREEN_LOADING; ++frames) {
        CalcFrameDuration();
        ManageGameLoadingFrame();
        if (frames == 100) makerAtTwoSeconds = OrvaneLogoTimer.load();
        if (OrvaneStudiosLogoTimer.load() >= SPLASH_SCREEN_DURATION) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    EXPECT_EQ(m_TitleLaunches, 1);  // SCREEN_GAMESTART goes on to the title
    EXPECT_GE(frames, 250);         // 2 x 2500 ms at 20 ms a frame
    EXPECT_NEAR(makerAtTwoSeconds, 2020, 20);
    EXPECT_GE(OrvaneLogoTimer.load(), SPLASH_SCREEN_DURATION);
    EXPECT_GE(OrvaneStudiosLogoTimer.load(), SPLASH_SCREEN_DURATION);
    EXPECT_TRUE(m_SplashScreenFinishedRendering.load());
    WaitForStartupLoadingThread();
    SetFixedFrameStep(0);
    SetTickSource(nullptr);
}

// With a simulated clock the frames before the next screen do not depend on how long the
// loading takes, so that scripted input meets the same screens in every run.
TEST_F(ScreenFlow, ASimulatedClockReachesTheTitleOnTheSameFrameHoweverLongTheLoading) {
    auto framesToTitle = [this](int loadingMs) {
        auto ticks = std::make_shared<TManualTickSource>(1000);
        SetTickSource(ticks);
        SetFixedFrameStep(40);
        SetStartupLoadingJob([loadingMs] {
            std::this_thread::sleep_for(std::chrono::milliseconds(loadingMs));
        });
        OrvaneLogoTimer.store(0);
        OrvaneStudiosLogoTimer.store(0);
        const int before = m_TitleLaunches;
        launchScreen(SCREEN_LOADING);
        int frames = 0;
        for (; frames < 100000 && m_TitleLaunches == before; ++frames) {
            CalcFrameDuration();
            ManageGameLoadingFrame();
        }
        WaitForStartupLoadingThread();
        SetFixedFrameStep(0);
        SetTickSource(nullptr);
        return frames;
    };
    const int quick = framesToTitle(0);
    EXPECT_EQ(framesToTitle(400), quick);
    EXPECT_GE(quick, 2 * 2500 / 40);  // the splash, 2 x 2500 ms at 40 ms a frame
    EXPECT_LE(quick, 2 * 2500 / 40 + 3);
}

TEST_F(ScreenFlow, ALaunchedScreenStartsWithNoClickOrHeldButton) {
    for (int screen : {SCREEN_TITLE, SCREEN_GAMESTART}) {
        leftClick = rightClick = leftButton = rightButton = true;
        prevleftButton = prevrightButton = true;
        launchScreen(screen);
        for (bool flag :
             {leftClick, rightClick, leftButton, rightButton, prevleftButton, prevrightButton}) {
            EXPECT_FALSE(flag) << "screen " << screen;
        }
    }
}

// The loading indicator keeps its own size in pixels of the chosen screen size.
TEST_F(ScreenFlow, LoadingIndicatorIsSizedByTheScreen) {
    Install(64, 48);
    const int savedW = SW;
    const int savedH = SH;
    SW = 64;
    SH = 48;
    const std::string path = (std::filesystem::temp_directory_path() / "indicator.png").string();
    SDL_Surface* image = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(image, nullptr);
    SDL_FillRect(image, nullptr, SDL_MapRGBA(image->format, 255, 255, 0, 255));
    ASSERT_EQ(IMG_SavePNG(image, path.c_str()), 0);
    SDL_FreeSurface(image);
    SetSpriteFileResolver([path](std::string_view) { return path; });
    ASSERT_TRUE(LoadLoadingIndicator());
    SetSpriteFileResolver(nullptr);

    m_SplashScreenFinishedRendering.store(true);
    m_ShowLoadingScreen = true;
    fadingInCoef = 0;  // no fade over the frame
    BeginRendering();
    RenderGameLoadingFrame();
    EndRendering();
    m_ShowLoadingScreen = false;
    m_SplashScreenFinishedRendering.store(false);
    SW = savedW;
    SH = savedH;
    FreeStartupScreenImages();

    int yellow = 0;
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
            const RGB c = Pixel(x, y);
            if (c.r > 128 && c.g > 128 && c.b < 64) ++yellow;
        }
    }
    EXPECT_GT(yellow, 30);  // about 8 by 8 pixels, turned
}
