// The splash and loading screen, the pause screen and the pictures they show.

#include "shell/screens/loading_screen.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/fonts/fonts.h"
#include "platform/render/drawing.h"
#include "platform/render/renderer.h"
#include "base/clock.h"
#include "base/log.h"
#include "base/settings.h"
#include "shell/app/game_font.h"
#include "shell/screens/screens.h"
#include "shell/screens/startup_loading.h"
#include "shell/screens/title_screen.h"

std::atomic<int> GameLoadingPercent{0};
// Alpha of the percentage text. ManageGameLoadingFrame raises it by TimedValue(5) each frame, up
// to 1.
float GameLoadingAlpha = 0;
// Set through the story hook. The loading picture is drawn only when this is set and the splash is
// over.
bool m_ShowLoadingScreen = false;
// Splash clocks, advanced by frame durations and compared with SPLASH_SCREEN_DURATION. The studio
// clock starts only once the first logo's clock has reached that duration.
std::atomic<float> OrvaneLogoTimer{0};
std::atomic<float> OrvaneStudiosLogoTimer{0};
std::atomic<bool> m_SplashScreenFinishedRendering{false};

namespace {

constexpr const char* ORVANE_LOGO = "data\\Art\\Orvane.jpg";
constexpr const char* ORVANE_STUDIOS_LOGO = "data\\Art\\Orvane_studios.jpg";
constexpr const char* PAUSE_BACKDROP = "data_i18n\\Art\\UI\\pause\\Paused_BG.png";
constexpr const char* LOADING_INDICATOR = "data\\cursors\\loading.png";

// Left and Top place the picture's top-left corner as fractions of the screen, and its size comes
// from the sprite's own pixels.
struct TLoadingPicture {
    const char* File;
    float Left, Top;
};

// Indexed in step with Pictures and with the numbers in PICTURE_NAMES. The first seven share one
// corner, and the last eight share another.
constexpr std::array<TLoadingPicture, 15> LOADING_PICTURES = {{
    {"data_i18n\\Art\\Loading_Screens\\Loading_Farm.png", 0.3564453f, 0.2408854f},
    {"data_i18n\\Art\\Loading_Screens\\Loading_Witch_Dr.png", 0.3564453f, 0.2408854f},
    {"data_i18n\\Art\\Loading_Screens\\Loading_Giant_Tree.png", 0.3564453f, 0.2408854f},
    {"data_i18n\\Art\\Loading_Screens\\Loading_Fairy_Market.png", 0.3564453f, 0.2408854f},
    {"data_i18n\\Art\\Loading_Screens\\Loading DeepForest.png", 0.3564453f, 0.2408854f},
    {"data_i18n\\Art\\Loading_Screens\\Loading_Dragon_Chest.png", 0.3564453f, 0.2408854f},
    {"data_i18n\\Art\\Loading_Screens\\Loading_Ice_Castle.png", 0.3564453f, 0.2408854f},
    {"data_i18n\\Art\\Loading_Screens\\Foyer.png", 0.3935547f, 0.2109375f},
    {"data_i18n\\Art\\Loading_Screens\\Window.png", 0.3935547f, 0.2109375f},
    {"data_i18n\\Art\\Loading_Screens\\Theater.png", 0.3935547f, 0.2109375f},
    {"data_i18n\\Art\\Loading_Screens\\Catwalk.png", 0.3935547f, 0.2109375f},
    {"data_i18n\\Art\\Loading_Screens\\HallOfGiants.png", 0.3935547f, 0.2109375f},
    {"data_i18n\\Art\\Loading_Screens\\FireIce.png", 0.3935547f, 0.2109375f},
    {"data_i18n\\Art\\Loading_Screens\\TheBook.png", 0.3935547f, 0.2109375f},
    {"data_i18n\\Art\\Loading_Screens\\Rooftop.png", 0.3935547f, 0.2109375f},
}};

struct TPictureName {
    const char* ScreenSet;
    int Picture;
};

// Names match exactly and case-sensitively. Several sets share a picture: FAIRY_MARKET_NIGHT shows
// index 3, like FAIRY_MARKET. A name missing from this table gets no picture, only the spinner.
constexpr TPictureName PICTURE_NAMES[] = {
    {"AUNTS_FARM", 0},
    {"WITCH_DOC", 1},
    {"GIANT_TREE", 2},
    {"FAIRY_MARKET", 3},
    {"FAIRY_MARKET_TOWER", 3},
    {"FAIRY_MARKET_NIGHT", 3},
    {"FAIRY_MARKET_MINIGAME", 3},
    {"DEEP_FOREST", 4},
    {"DEEP_FOREST_CAVE", 4},
    {"DEEP_FOREST_2", 5},
    {"ICE_CASTLE", 6},
    {"ICE_CASTLE_INTERIOR", 6},
    {"TOWER_ZONE1", 7},
    {"TOWER_ZONE2", 8},
    {"TOWER_ZONE3", 9},
    {"TOWER_ZONE3_UPPER", 10},
    {"TOWER_ZONE4", 11},
    {"TOWER_ZONE5", 12},
    {"TOWER_DF2PAINTING", 12},
    {"TOWER_ICECASTLEPAINTING", 12},
    {"TOWER_BOOKROOM", 13},
    {"TOWER_ROOF", 14},
};

// Sprites owned here, loaded and disposed by the public functions below. AdvanceSplash writes the
// two alphas, and rendering reads them.
struct TLoadingScreenModule {
    TSprite OrvaneLogo;
    TSprite OrvaneStudiosLogo;
    TSprite m_PauseScreen;
    TSprite LoadingIndicator;
    std::array<TSprite, LOADING_PICTURES.size()> Pictures;
    float OrvaneLogoAlpha = 0;
    float OrvaneStudiosLogoAlpha = 0;
    // Set by SetLoadingScreenSetNameProvider. While it is empty, no loading picture is chosen.
    std::function<std::string()> screenSetName;
};

TLoadingScreenModule& LS() {
    static TLoadingScreenModule module;
    return module;
}

// --- Splash ---------------------------------------------------------------------------------

float LogoOpacity(float timer) {
    // Piecewise opacity: a linear rise over the fade-in, 1 during the hold, then a linear fall
    // over the fade-out ending at SPLASH_SCREEN_DURATION, and 0 after that. A timer a quarter of
    // the way into the fade-in gives 0.25, and one half a fade-out short of the end gives 0.5.
    if (timer < SPLASH_SCREEN_FADE_IN_DURATION) return timer / SPLASH_SCREEN_FADE_IN_DURATION;
    if (timer < SPLASH_SCREEN_FADE_IN_DURATION + SPLASH_SCREEN_HOLD_DURATION) return 1;
    if (timer < SPLASH_SCREEN_DURATION) {
        return (SPLASH_SCREEN_DURATION - timer) / SPLASH_SCREEN_FADE_OUT_DURATION;
    }
    return 0;
}

// The logos play one after the other. On the frame the maker clock crosses the duration, its alpha
// drops to 0, and the studio clock starts on the next frame; time beyond the duration is not
// carried over. Once both have run, calls change nothing.
void AdvanceSplash(float elapsed) {
    auto& ls = LS();
    const float maker = OrvaneLogoTimer.load();
    if (maker < SPLASH_SCREEN_DURATION) {
        const float timer = maker + elapsed;
        OrvaneLogoTimer.store(timer);
        ls.OrvaneLogoAlpha = LogoOpacity(timer);
        return;
    }
    ls.OrvaneLogoAlpha = 0;
    const float studio = OrvaneStudiosLogoTimer.load();
    if (studio >= SPLASH_SCREEN_DURATION) return;
    const float timer = studio + elapsed;
    OrvaneStudiosLogoTimer.store(timer);
    ls.OrvaneStudiosLogoAlpha = LogoOpacity(timer);
}

bool SplashRunning() {
    if (m_SplashScreenFinishedRendering.load()) return false;
    return OrvaneLogoTimer.load() < SPLASH_SCREEN_DURATION ||
           OrvaneStudiosLogoTimer.load() < SPLASH_SCREEN_DURATION;
}

// The percentage in gameFont, white, centred on the picture.
void RenderLoadingPercentage() {
    // Any int takes at most 11 characters, so the 14 bytes given to to_chars always suffice and
    // two bytes remain for " %". The view is not null-terminated.
    char text[16];
    const auto end = std::to_chars(text, text + sizeof text - 2, GameLoadingPercent.load()).ptr;
    std::memcpy(end, " %", 2);
    const std::string_view percentage(text, static_cast<size_t>(end + 2 - text));
    // gameFont is shared, so its colour is saved here and restored after the white text.
    const uint8_t r = gameFont.FontR, g = gameFont.FontG, b = gameFont.FontB;
    SetFontColor(255, 255, 255, gameFont);
    const float lineHeight = GetDisplayedLineHeight(gameFont, 1);
    DisplayCenteredText(percentage, true, gameFont, 0.5f, 0.5f - lineHeight / 2, GameLoadingAlpha,
                        1);
    SetFontColor(r, g, b, gameFont);
}

void RenderLogo(TSprite& logo, float alpha) {
    if (alpha > 0) RenderSprite(0, 0, 1, 1, alpha, true, logo);
}

int CurrentPictureIndex() {
    auto& ls = LS();
    if (!ls.screenSetName) return -1;
    const std::string name = ls.screenSetName();
    for (const TPictureName& entry : PICTURE_NAMES) {
        if (name == entry.ScreenSet) return entry.Picture;
    }
    return -1;
}

// The size is the sprite's pixels over a 1024 by 768 reference, so a 300-pixel-wide picture covers
// 300/1024 of the width. A sprite with no pixels, unloaded or disposed, is skipped.
void RenderAtOwnSize(TSprite& sprite, float left, float top) {
    if (!sprite.HasPixels()) return;
    RenderSprite(left, top, sprite.Width / 1024.0f, sprite.Height / 768.0f, 1, true, sprite);
}

void RenderLoadingPicture() {
    auto& ls = LS();
    const int index = CurrentPictureIndex();
    if (index >= 0) {
        const TLoadingPicture& picture = LOADING_PICTURES[static_cast<size_t>(index)];
        RenderAtOwnSize(ls.Pictures[static_cast<size_t>(index)], picture.Left, picture.Top);
    }
    TSprite& indicator = ls.LoadingIndicator;
    if (!indicator.HasPixels()) return;
    // Its own size on the screen: pixels of the chosen screen size, not of the 1024 by 768
    // picture.
    const float screenW = SW > 0 ? static_cast<float>(SW) : 1024.0f;
    const float screenH = SH > 0 ? static_cast<float>(SH) : 768.0f;
    // The spinner turns with GetChrono, one unit of angle for every 200 of chrono time, around a
    // fixed point on the screen's vertical centre line.
    RenderRotatedSprite(0.5f, 0.5651042f, GetChrono() / 200.0f, indicator.Width / screenW,
                        indicator.Height / screenH, 1, 255, 255, 255, true, indicator);
}

}  // namespace

// --- Screen-flow internals -----------------------------------------------------------------

void RenderWaitingPicture() {
    RenderLoadingPicture();
}

void FreeSplashLogos() {
    DisposeSprite(LS().OrvaneLogo);
    DisposeSprite(LS().OrvaneStudiosLogo);
}

// Inside a frame it only clears; outside one, it opens and closes a frame around the clear.
void ClearScreenOnce() {
    if (IsRendering()) {
        ClearScreen(0, 0, 0);
        return;
    }
    BeginRendering();
    ClearScreen(0, 0, 0);
    EndRendering();
}

// --- Public ---------------------------------------------------------------------------------

bool LoadStartupScreenImages() {
    // Each load sits left of "&& ok", so every file is tried even after a failure, and the result
    // is false if any failed. The clocks and alphas are reset so the splash plays from its start.
    auto& ls = LS();
    bool ok = LoadSpritePNGorJPGWithAlpha(ORVANE_LOGO, ls.OrvaneLogo);
    ok = LoadSpritePNGorJPGWithAlpha(ORVANE_STUDIOS_LOGO, ls.OrvaneStudiosLogo) && ok;
    ok = LoadSpritePNGorJPGWithAlpha(PAUSE_BACKDROP, ls.m_PauseScreen) && ok;
    OrvaneLogoTimer.store(0);
    OrvaneStudiosLogoTimer.store(0);
    ls.OrvaneLogoAlpha = ls.OrvaneStudiosLogoAlpha = 0;
    return ok;
}

void FreeStartupScreenImages() {
    auto& ls = LS();
    FreeSplashLogos();
    DisposeSprite(ls.m_PauseScreen);
    DisposeSprite(ls.LoadingIndicator);
    FreePlainTitle();
}

bool LoadLoadingIndicator() {
    return LoadSpritePNGorJPGWithAlpha(LOADING_INDICATOR, LS().LoadingIndicator);
}

// All fifteen are tried, and RenderAtOwnSize later skips any that failed.
bool LoadLoadingScreenPictures() {
    bool ok = true;
    for (size_t i = 0; i < LOADING_PICTURES.size(); ++i) {
        ok = LoadSpritePNGorJPGWithAlpha(LOADING_PICTURES[i].File, LS().Pictures[i]) && ok;
    }
    return ok;
}

void FreeLoadingScreenPictures() {
    for (TSprite& picture : LS().Pictures) DisposeSprite(picture);
}

void SetLoadingScreenSetNameProvider(std::function<std::string()> provider) {
    LS().screenSetName = std::move(provider);
}

// Once the startup loading has ended, three steps follow in this order: the thread is waited for,
// thread-safe graphics are stopped, and the screen the loading was for is launched.
void ManageGameLoadingFrame() {
    if (!IsStartupLoadingRunning()) {
        WaitForStartupLoadingThread();
        StopThreadSafeGfx();
        launchScreen(GetStartupLoadingTarget());
        return;
    }
    DelayTicks(20);  // the loading thread gets the processor
    GameLoadingAlpha = std::min(GameLoadingAlpha + TimedValue(5), 1.0f);
    AdvanceSplash(static_cast<float>(getFrameDuration()));
    // Simulated time: once the splash has had its time the thread is waited for, so the frame on
    // which the next screen comes never follows the thread's real speed.
    if (GetFixedFrameStep() > 0 && OrvaneLogoTimer.load() >= SPLASH_SCREEN_DURATION &&
        OrvaneStudiosLogoTimer.load() >= SPLASH_SCREEN_DURATION) {
        WaitForStartupLoadingThread();
    }
}

// The percentage is drawn first, but while the splash runs the screen is cleared again. The
// percentage therefore shows only after both logos, and transitions are drawn over everything.
void RenderGameLoadingFrame() {
    auto& ls = LS();
    SetZBuffer(false);
    ClearScreen(0, 0, 0);
    RenderLoadingPercentage();
    if (SplashRunning()) {
        ClearScreen(0, 0, 0);
        RenderLogo(ls.OrvaneLogo, ls.OrvaneLogoAlpha);
        RenderLogo(ls.OrvaneStudiosLogo, ls.OrvaneStudiosLogoAlpha);
    } else if (m_ShowLoadingScreen) {
        RenderLoadingPicture();
    }
    ManageAndRenderTransitions();
}

// Works both inside an open frame and on its own, opening a frame only when none is being
// rendered.
void RenderPauseScreen() {
    const bool ownFrame = !IsRendering();
    if (ownFrame) BeginRendering();
    ClearScreen(0, 0, 0);
    RenderAtOwnSize(LS().m_PauseScreen, 0.3232422f, 0.2929688f);
    if (ownFrame) EndRendering();
}
