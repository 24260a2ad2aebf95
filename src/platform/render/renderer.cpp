// The renderer's device side: bring-up, mode and bands, the frame, device changes, recovery,
// screenshots. The drawing calls are in drawing.cpp; the back ends in their own files.

#include "platform/render/renderer.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <charconv>
#include <map>
#include <string_view>
#include <utility>

#include "platform/input/input.h"
#include "platform/render/cursor.h"
#include "platform/render/renderer_internal.h"
#include "base/clock.h"
#include "base/log.h"
#include "base/rounding.h"

namespace {

// All renderer state lives in one object, built on first use through M() and shared by every
// function here.
struct TRendererModule {
    TRenderState state;
    std::unique_ptr<TRenderBackend> backend;
    TRenderBackendFactory factory;
    std::function<uint64_t()> clock;
    std::function<void()> disposeWorkSprites;
    std::function<void()> createWorkSprites;
    TPictureAreaListener pictureAreaListener;
    std::string win256Message;
    // Requested size, remembered for restores.
    int requestedWidth = 1024;
    int requestedHeight = 768;
    // One-level save of the rendering rectangle.
    float stackX = 0, stackY = 0, stackW = 1, stackH = 1;
    // Bands saved while a render target is active.
    float savedBandDX = 0, savedBandSX = 1;
    bool rendering = false;
    bool videoStarted = false;
    bool verticalSync = false;
    uint64_t presentedFrames = 0;
    // The keys are frame numbers counted from 1 at the first present; a multimap lets several
    // paths wait for the same frame.
    std::multimap<uint64_t, std::string> screenshots;
    std::function<void()> beforePresent;
    // Hardware retry of the engine update.
    int hardwareTries = 0;
    // Seconds gathered in software mode toward the next hardware try.
    float resetHardwareCoef = 0;
};

TRendererModule& M() {
    static TRendererModule module;
    return module;
}

uint64_t Now() {
    auto& r = M();
    // A clock hook lets a test control time; without one the system tick count is used.
    return r.clock ? r.clock() : GetTicks();
}

std::string ToString(int64_t value) {
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string ToHex(uint32_t value) {
    char buffer[16];
    // The value is written in base 16 without a prefix and then upper-cased, so 255 becomes "FF".
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, 16);
    std::string text(buffer, result.ptr);
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

void NotifyPictureArea() {
    auto& r = M();
    auto& s = r.state;
    // Nothing is reported until a screen size is known.
    if (s.CurrentScreenWidth <= 0) return;
    // On a 1920-wide screen with DX 0.125 and SX 0.75, the picture starts at x = 240 and is 1440
    // wide.
    const int x = static_cast<int>(lumora::Trunc(s.currentBandDX * s.CurrentScreenWidth));
    const int w = static_cast<int>(lumora::Trunc(s.currentBandSX * s.CurrentScreenWidth));
    // An installed listener takes the place of SetPictureArea.
    if (r.pictureAreaListener) {
        r.pictureAreaListener(x, 0, w, s.CurrentScreenHeight, s.CurrentScreenWidth,
                              s.CurrentScreenHeight);
        return;
    }
    SetPictureArea(x, 0, w, s.CurrentScreenHeight, s.CurrentScreenWidth, s.CurrentScreenHeight);
}

// Pixel bounds of the rendering rectangle on the current surface.
void ApplyRenderingRectangle() {
    auto& s = M().state;
    // The stored request is clamped to the unit square here, so every later change of bands or
    // surface derives the bounds again from the same request.
    float left = std::max(s.LatestRectX, 0.0f);
    float top = std::max(s.LatestRectY, 0.0f);
    float width = std::min(s.LatestRectWidth, 1.0f - left);
    float height = std::min(s.LatestRectHeight, 1.0f - top);
    // Only the horizontal axis passes through the bands, since the letterbox bars are at the left
    // and right.
    float screenLeft = std::max(left * s.currentBandSX + s.currentBandDX, 0.0f);
    float screenWidth = std::min(width * s.currentBandSX, 1.0f - screenLeft);
    s.RenderRectCurrentLeft = screenLeft;
    s.RenderRectCurrentTop = top;
    s.RenderRectCurrentWidth = screenWidth;
    s.RenderRectCurrentHeight = height;
    const int sw = s.SurfaceWidth;
    const int sh = s.SurfaceHeight;
    // Left and top are the first pixels inside; right and bottom the last ones.
    TPixelRect rect;
    rect.Left = static_cast<int>(lumora::Round(sw * screenLeft));
    rect.Top = static_cast<int>(lumora::Round(sh * top));
    // With the full rectangle, DX 0.125, SX 0.75 and a width of 1920: Left = 240 and Right =
    // round(0.875 × 1920) - 1 = 1679.
    rect.Right = static_cast<int>(lumora::Round((screenLeft + screenWidth) * sw)) - 1;
    rect.Bottom = static_cast<int>(lumora::Round((top + height) * sh)) - 1;
    rect.Right = std::min(rect.Right, sw - 1);
    rect.Bottom = std::min(rect.Bottom, sh - 1);
    s.RenderRect = rect;
    if (M().backend) M().backend->SetClipRect(rect);
}

void ComputeBands(bool fullscreen, int requestedWidth, int requestedHeight, int& modeWidth,
                  int& modeHeight) {
    auto& s = M().state;
    // Fullscreen takes the desktop's size and letterboxes the requested picture into it; this
    // needs GetDesktopInfo to have run.
    if (fullscreen && s.DesktopWidth > 0 && s.DesktopHeight > 0) {
        modeWidth = s.DesktopWidth;
        modeHeight = s.DesktopHeight;
        const TBands bands =
            ComputeLetterboxBands(s.DesktopWidth, s.DesktopHeight, requestedWidth, requestedHeight);
        s.initialBandSX = bands.SX;
        s.initialBandDX = bands.DX;
        return;
    }
    modeWidth = requestedWidth;
    modeHeight = requestedHeight;
    // A window is never larger than the desktop, and it gets no bands.
    if (s.DesktopWidth > 0) modeWidth = std::min(modeWidth, s.DesktopWidth);
    if (s.DesktopHeight > 0) modeHeight = std::min(modeHeight, s.DesktopHeight);
    s.initialBandDX = 0;
    s.initialBandSX = 1;
}

bool StartVideo() {
    auto& r = M();
    // The video subsystem is started once; UnInitializeRenderer stops it and clears the flag.
    if (r.videoStarted) return true;
    const int code = SDL_InitSubSystem(SDL_INIT_VIDEO);
    if (code != 0) {
        Log.LogError("Impossible to initialize SDL, error=" + ToHex(static_cast<uint32_t>(code)) +
                         " (" + SDL_GetError() + ")",
                     "InitializeRenderer");
        return false;
    }
    r.videoStarted = true;
    return true;
}

void LogBadDevice(TRendererType mode, const std::string& error) {
    if (!error.empty()) Log.LogError(error, "InitializeRenderer");
    switch (mode) {
        case tDirect3D9:
            Log.LogError("BAD D3D9 CAPS, SWITCHING TO SOFTWARE RENDERING", "InitializeRenderer");
            break;
        case tDirect3D7:
            Log.LogError("BAD D3D CAPS, SWITCHING TO SOFTWARE RENDERING", "InitializeRenderer");
            break;
        default:
            Log.LogError("OpenGL device unavailable, SWITCHING TO SOFTWARE RENDERING",
                         "InitializeRenderer");
            break;
    }
}

enum class TBringUp { Ok, FellBack, Failed };

// The refresh rate of the display showing `window`, 0 when unknown.
int DisplayRefreshRate(SDL_Window* window) {
    SDL_DisplayMode mode{};
    const int display = window != nullptr ? SDL_GetWindowDisplayIndex(window) : 0;
    // A negative display index falls back to display 0; when SDL cannot tell the mode, 0 is
    // returned.
    if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) != 0) return 0;
    return mode.refresh_rate;
}

// Creates the back end for `mode`; a hardware back end that cannot be made gives way to the
// software one at once, so a machine without graphics keeps running.
TBringUp CreateBackend(TRendererType mode, const TDisplayMode& display) {
    auto& r = M();
    std::string error;
    // A factory hook, when set, supplies the back ends instead of the default ones.
    auto backend = r.factory ? r.factory(mode) : CreateDefaultRenderBackend(mode);
    if (backend && backend->Create(display, error)) {
        r.backend = std::move(backend);
        return TBringUp::Ok;
    }
    // A back end that failed Create is destroyed, which frees any window or context it opened.
    if (backend) backend->Destroy();
    // There is nothing to fall back to from the software back end.
    if (mode == tSoftware) {
        Log.LogError("Unable to create the software renderer: " + error, "InitializeRenderer");
        return TBringUp::Failed;
    }
    LogBadDevice(mode, error);
    Log.LogStatus("Switching to SOFTWARE renderer", "InitializeRenderer");
    error.clear();
    backend = r.factory ? r.factory(tSoftware) : CreateDefaultRenderBackend(tSoftware);
    if (backend && backend->Create(display, error)) {
        r.backend = std::move(backend);
        // FellBack tells callers that the back end now running is not the one they asked for.
        return TBringUp::FellBack;
    }
    if (backend) backend->Destroy();
    Log.LogError("Unable to create the software renderer: " + error, "InitializeRenderer");
    return TBringUp::Failed;
}

void DestroyBackend() {
    auto& r = M();
    if (!r.backend) return;
    r.backend->Destroy();
    r.backend.reset();
}

void ShowMessage(const std::string& caption, const std::string& text) {
    // When the box cannot be shown, for example without a display, the message goes to SDL's log.
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption.c_str(), text.c_str(), nullptr) !=
        0) {
        SDL_Log("%s: %s", caption.c_str(), text.c_str());
    }
}

TBringUp BringUp(int ScreenWidth, int ScreenHeight, int xPos, int yPos, bool Fullscreen,
                 std::string_view WindowTitle, TRendererType RenderingMode) {
    auto& r = M();
    auto& s = r.state;
    // A non-positive size falls back to 1024 × 768. The request is kept so that restores open the
    // same size again.
    r.requestedWidth = ScreenWidth > 0 ? ScreenWidth : 1024;
    r.requestedHeight = ScreenHeight > 0 ? ScreenHeight : 768;
    if (!StartVideo()) return TBringUp::Failed;
    // The desktop size must be known before ComputeBands uses it.
    GetDesktopInfo();
    // A desktop with 8 or fewer bits per pixel cannot host a window, so fullscreen is forced.
    if (!Fullscreen && !areCurrentDisplaySettingsOK()) {
        Log.LogError("asking 256 colours in window mode, switching to fullscreen.",
                     "InitializeRenderer");
        ShowMessage("256 colors", r.win256Message);
        Fullscreen = true;
    }
    int modeWidth = 0;
    int modeHeight = 0;
    ComputeBands(Fullscreen, r.requestedWidth, r.requestedHeight, modeWidth, modeHeight);
    Log.LogStatus("RTT enabled", "InitializeRenderer");
    s.RTTEnabled = true;

    TDisplayMode display;
    display.Width = modeWidth;
    display.Height = modeHeight;
    display.XPos = xPos;
    display.YPos = yPos;
    display.Fullscreen = Fullscreen;
    display.Title = std::string(WindowTitle);
    display.VerticalSync = r.verticalSync;
    const TBringUp result = CreateBackend(RenderingMode, display);
    if (result == TBringUp::Failed) return result;

    Log.LogStatus("Initiazing video mode : " + ToString(modeWidth) + " x " + ToString(modeHeight) +
                      (Fullscreen ? ", Fullscreen" : ", Window"),
                  "InitializeRenderer");
    // The mode comes from the back end actually created, so after a fallback it reads software.
    s.CurrentRenderingMode = r.backend->Type();
    s.CurrentScreenWidth = s.SurfaceWidth = modeWidth;
    s.CurrentScreenHeight = s.SurfaceHeight = modeHeight;
    s.CurrentFullscreen = Fullscreen;
    s.CurrentWindowTitle = std::string(WindowTitle);
    s.IsRenderingTarget = s.IsRenderingTargetAlpha = false;
    s.RefreshRate = DisplayRefreshRate(r.backend->Window());
    s.PresentSynced = r.backend->PresentWaitsForDisplay();
    Log.LogStatus("VRAM found:" + ToString(256) + " Mb", "InitializeRenderer");
    Log.LogStatus(s.LowColorMode ? "Switching to 16 bit colour texture storage"
                                 : "Keeping 32 bit colour texture storage",
                  "InitializeRenderer");
    SetWindowIcon("icon.png");
    // This runs after the screen size is stored, so the bands, the rendering rectangle and the
    // picture-area notice use the new size.
    SetStretchMode(s.currentShowBands);
    SetVideoFilter(true, true, true);
    Log.LogStatus("Initiazing video mode : DONE", "InitializeRenderer");
    return result;
}

void ReleaseAllTextures() {
    // Unlike ReleaseSpriteTexture, this ignores isRestoring, so it works inside
    // ChangeRendererSettings, which sets that flag first.
    ForEachRegisteredSprite([](TSprite& sprite) {
        if (!sprite.isLoadedInVRAM) return;
        if (M().backend) M().backend->ReleaseTexture(sprite);
        M().state.VRAMBytes -= sprite.TextureBytes;
        sprite.TextureBytes = 0;
        sprite.isLoadedInVRAM = false;
        sprite.OpenGLTextureIndex = -1;
    });
    // The total is clamped so that the count can never go negative.
    M().state.VRAMBytes = std::max<int64_t>(M().state.VRAMBytes, 0);
}

void ClearOneFrame() {
    // A full frame is presented in black; SetStretchMode calls this only when no frame is open.
    BeginRendering();
    ClearScreen(0, 0, 0);
    EndRendering();
}

void WriteScreenshot(const std::string& path) {
    std::vector<uint8_t> rgb;
    int width = 0;
    int height = 0;
    if (!ReadRenderedFrame(rgb, width, height)) {
        Log.LogError("Screenshot failed: no frame to read for " + path, "Screenshot");
        return;
    }
    // The surface uses `rgb` in place, with a pitch of 3 bytes per pixel; the vector lives until
    // the surface is freed.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(rgb.data(), width, height, 24,
                                                              width * 3, SDL_PIXELFORMAT_RGB24);
    if (surface == nullptr) {
        Log.LogError("Screenshot failed:" + std::string(SDL_GetError()), "Screenshot");
        return;
    }
    if (IMG_SavePNG(surface, path.c_str()) != 0) {
        Log.LogError("Screenshot failed:" + path + " " + SDL_GetError(), "Screenshot");
    } else {
        Log.LogStatus("Screenshot written:" + path, "Screenshot");
    }
    SDL_FreeSurface(surface);
}

}  // namespace

// --- Internal interface ---------------------------------------------------------------------

void UploadSpriteTexture(TSprite& sprite) {
    auto& r = M();
    auto& s = r.state;
    // An existing texture is released first, so its bytes are not counted twice.
    if (sprite.isLoadedInVRAM) ReleaseSpriteTexture(sprite);
    // Both sizes are rounded up to powers of two before the back end reads them: 100 × 60 becomes
    // 128 × 64.
    sprite.OpenGLTextureWidth = GetNextPowerOf2(sprite.Width);
    sprite.OpenGLTextureHeight = GetNextPowerOf2(sprite.Height);
    const int64_t texels =
        static_cast<int64_t>(sprite.OpenGLTextureWidth) * sprite.OpenGLTextureHeight;
    // The count is an estimate: 2 bytes per texel in low-colour mode, otherwise 3 or 4. For
    // example, 128 × 64 × 4 = 32768 bytes.
    const int bytesPerTexel = s.LowColorMode ? 2 : (sprite.NoAlphaMode ? 3 : 4);
    // A refused upload leaves the sprite unloaded and switches to software, unless the renderer is
    // already in software or a restore is under way. With no back end at all, the sprite is still
    // counted as loaded.
    if (r.backend && !r.backend->UploadTexture(sprite)) {
        Log.LogError("Error Refreshing Sprite,reinitializing renderer in SOFTWARE",
                     "RefreshSprite");
        if (s.CurrentRenderingMode != tSoftware && !s.isRestoring) SwitchToSoftwareRenderer();
        return;
    }
    sprite.TextureBytes = texels * bytesPerTexel;
    s.VRAMBytes += sprite.TextureBytes;
    sprite.isLoadedInVRAM = true;
}

void ReleaseSpriteTexture(TSprite& sprite) {
    auto& r = M();
    if (!sprite.isLoadedInVRAM) return;
    // During a restore, textures are left to ReleaseAllTextures and to the rebuild.
    if (r.state.isRestoring) return;
    if (r.backend) r.backend->ReleaseTexture(sprite);
    r.state.VRAMBytes = std::max<int64_t>(r.state.VRAMBytes - sprite.TextureBytes, 0);
    sprite.TextureBytes = 0;
    sprite.OpenGLTextureIndex = -1;
    sprite.isLoadedInVRAM = false;
}

void UpdateSpriteTexture(TSprite& sprite, const uint8_t* rgba) {
    auto& r = M();
    if (!r.backend) return;
    // A sprite without a texture gets a full upload from its memory copy, and `rgba` goes unused.
    if (!sprite.isLoadedInVRAM) {
        UploadSpriteTexture(sprite);
        return;
    }
    r.backend->UpdateTexture(sprite, rgba);
}

bool IsRenderingActive() {
    return M().rendering && M().backend != nullptr;
}

// --- State ----------------------------------------------------------------------------------

const TRenderState& GetRenderState() {
    return M().state;
}

TRendererType GetCurrentRenderingMode() {
    return M().state.CurrentRenderingMode;
}

TRenderBackend* GetRenderBackend() {
    return M().backend.get();
}

// --- Device ---------------------------------------------------------------------------------

bool InitializeRenderer(int ScreenWidth, int ScreenHeight, int xPos, int yPos, int targetHWND,
                        bool Fullscreen, std::string_view WindowTitle,
                        TRendererType RenderingMode) {
    (void)targetHWND;  // the program always renders into its own window
    // Any earlier back end is destroyed first. A software fallback still counts as success.
    DestroyBackend();
    const TBringUp result =
        BringUp(ScreenWidth, ScreenHeight, xPos, yPos, Fullscreen, WindowTitle, RenderingMode);
    return result != TBringUp::Failed;
}

bool ChangeRendererSettings(int ScreenWidth, int ScreenHeight, int xPos, int yPos, int targetHWND,
                            bool Fullscreen, std::string_view WindowTitle,
                            TRendererType RenderingMode) {
    (void)targetHWND;
    auto& r = M();
    auto& s = r.state;
    // The flag blocks re-entry: a failed upload during the rebuild calls SwitchToSoftwareRenderer,
    // whose RestoreRenderer returns at once.
    if (s.isRestoring) return false;
    s.isRestoring = true;
    // The order matters: targets and the open frame end first, textures are released while the old
    // device still exists, and only then is the device destroyed.
    StopRenderTarget();
    if (r.rendering) EndRendering();
    const int count = GetRegisteredSpriteCount();
    Log.LogStatus("Changing screen resolution", "ChangeRendererSettings");
    Log.LogStatus("Releasing all the " + ToString(count) + " sprites", "ChangeRendererSettings");
    ReleaseAllTextures();
    DestroyBackend();
    // No mode is reported while there is no device.
    s.CurrentRenderingMode = tNone;
    // A device that cannot be made is not retried: the software back end takes over at once.
    const std::string title(WindowTitle);
    const TBringUp result =
        BringUp(ScreenWidth, ScreenHeight, xPos, yPos, Fullscreen, title, RenderingMode);
    if (result == TBringUp::Failed) {
        // On failure there is no back end, and sprites stay unloaded.
        s.isRestoring = false;
        return false;
    }
    ShowMouse(true);
    // The new window gets the stored gamma again.
    SetGamma(s.Gamma);
    ClearOneFrame();
    Log.LogStatus("Refreshing all the " + ToString(GetRegisteredSpriteCount()) + " sprites",
                  "ChangeRendererSettings");
    ForEachRegisteredSprite([](TSprite& sprite) {
        // Only sprites with a memory copy can be rebuilt; the others stay without a texture.
        if (!sprite.ColorData.empty()) RefreshSpriteDataDirect(sprite);
    });
    s.isRestoring = false;
    Log.LogStatus("Refreshing all the sprites : DONE", "ChangeRendererSettings");
    // False also after a fallback to software, even though a renderer is running.
    return result == TBringUp::Ok;
}

void UnInitializeRenderer() {
    auto& r = M();
    // Asked for and never taken (the run ended first): said, not silently dropped.
    for (const auto& [frame, path] : r.screenshots) {
        Log.LogError("Screenshot not written: frame " + ToString(static_cast<int64_t>(frame)) +
                         " was never presented:" + path,
                     "Screenshot");
    }
    r.screenshots.clear();
    // Targets and the frame end first, textures are released while the device still exists, and
    // the video subsystem is stopped last.
    StopRenderTarget();
    if (r.rendering) EndRendering();
    FreeMouseCursors();
    ReleaseAllTextures();
    DestroyBackend();
    r.state.CurrentRenderingMode = tNone;
    r.state.CurrentScreenWidth = r.state.CurrentScreenHeight = 0;
    r.state.SurfaceWidth = r.state.SurfaceHeight = 0;
    if (r.videoStarted) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        r.videoStarted = false;
    }
}

void RestoreRenderer() {
    auto& r = M();
    auto& s = r.state;
    if (s.isRestoring) return;
    const uint64_t now = Now();
    const uint64_t previous = s.RestoreChrono;
    const uint64_t since = now >= previous ? now - previous : 0;
    // Restores less than 10 s apart raise the count, gaps over 15 s reset it, and gaps between
    // keep it. Restores at 3000 ms and 8000 ms are 5000 ms apart, so the count rises; a clock that
    // went backwards also counts as a quick restore.
    if (since < 10000) {
        ++s.RestoreCount;
    } else if (since > 15000) {
        s.RestoreCount = 0;
    }
    Log.LogError("Restore Count :" + ToString(s.RestoreCount), "RestoreRenderer");
    Log.LogError("SDL_TICK :" + ToString(static_cast<int64_t>(now)), "RestoreRenderer");
    Log.LogError("Restore Chrono Count :" + ToString(static_cast<int64_t>(previous)),
                 "RestoreRenderer");
    s.RestoreChrono = now;
    // Work sprites are disposed before the rebuild and made again after it.
    if (r.disposeWorkSprites) r.disposeWorkSprites();
    int x = -1;
    int y = -1;
    GetWindowPosition(x, y);
    // The requested size, the current window position and the fullscreen state are reused; with no
    // mode, software is chosen.
    const TRendererType mode = s.CurrentRenderingMode == tNone ? tSoftware : s.CurrentRenderingMode;
    const std::string title = s.CurrentWindowTitle;
    ChangeRendererSettings(r.requestedWidth, r.requestedHeight, x, y, -1, s.CurrentFullscreen,
                           title, mode);
    if (r.createWorkSprites) r.createWorkSprites();
}

void SwitchToSoftwareRenderer() {
    auto& s = M().state;
    Log.LogStatus("Switching to SOFTWARE renderer", "SwitchToSoftwareRenderer");
    s.RestoreChrono = Now();
    // A huge count marks the restore as forced.
    s.RestoreCount = 9999999;
    // The switch selects the software back end, so a failing device is not re-created again.
    s.CurrentRenderingMode = tSoftware;
    RestoreRenderer();
    StopRenderTarget();
    // The rebuild ended the frame, so a new one is begun and drawing in progress can go on.
    BeginRendering();
}

void SwitchToHardwareRenderer() {
    auto& s = M().state;
    Log.LogStatus("Switching to HARDWARE renderer", "SwitchToHardwareRenderer");
    s.RestoreChrono = Now();
    s.RestoreCount = 0;
    // Direct3D 9 is asked for; if it cannot be made, CreateBackend falls back to software again.
    // Unlike the software switch, this does not begin a frame.
    s.CurrentRenderingMode = tDirect3D9;
    RestoreRenderer();
    StopRenderTarget();
}

int GetRestoreCount() {
    return M().state.RestoreCount;
}

// SDL's dummy video driver (headless runs) has no hardware to go back to: a retry there would
// only rebuild the display and log the same failure every 30 seconds.
namespace {
bool HardwareCanExist() {
    const char* driver = SDL_GetCurrentVideoDriver();
    // A driver name SDL cannot report counts as hardware that may exist.
    return driver == nullptr || std::string_view(driver) != "dummy";
}
}  // namespace

void UpdateHardwareRetry(float elapsedSeconds) {
    auto& r = M();
    // Retries happen only in software mode, and at most three times in a row.
    if (r.state.CurrentRenderingMode != tSoftware || r.hardwareTries >= 3) return;
    if (!HardwareCanExist()) return;
    r.resetHardwareCoef += elapsedSeconds;
    // A try is made each time HARDWARE_RESET_WAIT seconds have gathered.
    if (r.resetHardwareCoef < static_cast<float>(HARDWARE_RESET_WAIT)) return;
    ++r.hardwareTries;
    r.resetHardwareCoef = 0;
    SwitchToHardwareRenderer();
    // A successful switch resets the tries, so a later fallback gets three more.
    if (r.state.CurrentRenderingMode != tSoftware) r.hardwareTries = 0;
}

// --- Frame ----------------------------------------------------------------------------------

void BeginRendering() {
    auto& r = M();
    // This does nothing without a back end or when a frame is already open.
    if (!r.backend || r.rendering) return;
    r.rendering = true;
    r.backend->BeginFrame();
    // BeginFrame may reset the viewport and scissor, so the stored rectangle is sent again.
    r.backend->SetClipRect(r.state.RenderRect);
}

void EndRendering() {
    auto& r = M();
    if (!r.backend || !r.rendering) return;
    // A target still bound is stopped, so that the screen is what gets presented.
    if (r.state.IsRenderingTarget) StopRenderTarget();
    // Screenshots are taken before Present, because ReadFrame reads the back buffer. With 0 frames
    // presented so far, a screenshot scheduled for frame 1 is written here.
    const uint64_t frame = r.presentedFrames + 1;
    auto [first, last] = r.screenshots.equal_range(frame);
    for (auto it = first; it != last; ++it) WriteScreenshot(it->second);
    r.screenshots.erase(first, last);
    if (r.beforePresent) r.beforePresent();
    r.backend->Present();
    r.presentedFrames = frame;
    r.rendering = false;
}

bool IsRendering() {
    return M().rendering;
}

void ClearScreen(float R, float G, float B) {
    if (M().backend) M().backend->Clear(R, G, B);
}

void ScheduleScreenshot(uint64_t frameNumber, std::string path) {
    // A frame number that has already passed never matches; UnInitializeRenderer logs such
    // requests.
    M().screenshots.emplace(frameNumber, std::move(path));
}

void SetBeforePresentHook(std::function<void()> vHook) {
    M().beforePresent = std::move(vHook);
}

bool ReadRenderedFrame(std::vector<uint8_t>& rgb, int& width, int& height) {
    // False without a back end.
    return M().backend && M().backend->ReadFrame(rgb, width, height);
}

uint64_t GetPresentedFrameCount() {
    return M().presentedFrames;
}

// --- Window ---------------------------------------------------------------------------------

void GetDesktopInfo() {
    auto& s = M().state;
    SDL_DisplayMode mode;
    // On failure the previous desktop size is kept.
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0) {
        s.DesktopWidth = mode.w;
        s.DesktopHeight = mode.h;
    }
}

bool GetPrimaryScreenSize(int& width, int& height) {
    // The video subsystem is left as it was found: started here only when it was off, and stopped
    // again afterwards.
    const bool started = SDL_WasInit(SDL_INIT_VIDEO) != 0;
    if (!started && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    SDL_DisplayMode mode;
    const bool known = SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0;
    if (known) {
        width = mode.w;
        height = mode.h;
    }
    if (!started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return known;
}

bool areCurrentDisplaySettingsOK() {
    SDL_DisplayMode mode;
    // Unknown settings and a format reporting 0 bits are accepted; only 8 bits or fewer are
    // rejected.
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return true;
    const int bits = SDL_BITSPERPIXEL(mode.format);
    return bits == 0 || bits > 8;
}

void SetWindowTitle(std::string_view value) {
    auto& r = M();
    r.state.CurrentWindowTitle = std::string(value);
    if (r.backend && r.backend->Window()) {
        SDL_SetWindowTitle(r.backend->Window(), r.state.CurrentWindowTitle.c_str());
    }
}

void SetWindowIcon(std::string_view filename) {
    auto& r = M();
    if (!r.backend || !r.backend->Window()) return;
    TSprite icon;
    if (!LoadSpriteWithoutRefreshing(filename, {}, icon) || !icon.HasPixels()) return;
    std::vector<uint8_t> rgba(static_cast<size_t>(icon.Width) * icon.Height * 4);
    // The icon's 3-byte colours and separate alpha bytes are merged into RGBA32.
    for (size_t i = 0; i < rgba.size() / 4; ++i) {
        rgba[i * 4] = icon.ColorData[i * 3];
        rgba[i * 4 + 1] = icon.ColorData[i * 3 + 1];
        rgba[i * 4 + 2] = icon.ColorData[i * 3 + 2];
        rgba[i * 4 + 3] = icon.AlphaData[i];
    }
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        rgba.data(), icon.Width, icon.Height, 32, icon.Width * 4, SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr) return;
    SDL_SetWindowIcon(r.backend->Window(), surface);
    SDL_FreeSurface(surface);
}

bool GetWindowPosition(int& x, int& y) {
    auto& r = M();
    if (!r.backend || !r.backend->Window()) return false;
    SDL_GetWindowPosition(r.backend->Window(), &x, &y);
    return true;
}

// --- Gamma, bands, filter -------------------------------------------------------------------

float GetGamma() {
    return M().state.Gamma;
}

void SetGamma(float vGamma) {
    auto& r = M();
    // The value is stored even without a window, so ChangeRendererSettings can apply it later; one
    // ramp serves all three channels.
    r.state.Gamma = vGamma;
    SDL_Window* window = r.backend ? r.backend->Window() : nullptr;
    if (window == nullptr) return;
    Uint16 ramp[256];
    SDL_CalculateGammaRamp(vGamma, ramp);
    // A display without gamma ramps already shows gamma 1: only another value is a failure.
    if (SDL_SetWindowGammaRamp(window, ramp, ramp, ramp) != 0 && vGamma != 1.0f) {
        Log.LogError("Gamma not supported", "SetGamma");
    }
}

void SetVerticalSync(bool value) {
    // This takes effect only at the next bring-up, which passes it to the back end.
    M().verticalSync = value;
}

void SetStretchMode(bool value) {
    auto& r = M();
    auto& s = r.state;
    s.currentShowBands = value;
    // With bands off the picture spans the full width. The black frame wipes the bars of the
    // previous mode.
    s.currentBandDX = value ? s.initialBandDX : 0.0f;
    s.currentBandSX = value ? s.initialBandSX : 1.0f;
    if (r.backend && !r.rendering) ClearOneFrame();
    // The rectangle goes back to the full picture, so any smaller rectangle is dropped.
    SetRenderingRectangle(0, 0, 1, 1);
    NotifyPictureArea();
}

TBands ComputeLetterboxBands(int desktopWidth, int desktopHeight, int requestedWidth,
                             int requestedHeight) {
    if (desktopWidth <= 0 || desktopHeight <= 0 || requestedWidth <= 0 || requestedHeight <= 0) {
        return {};
    }
    // A 1920 × 1080 desktop with a 1024 × 768 request gives 1080 × 1024 / 768 = 1440, and 1440 /
    // 1920 = 0.75, so DX = 0.125.
    float sx = (static_cast<float>(desktopHeight) * requestedWidth / requestedHeight) /
               static_cast<float>(desktopWidth);
    // A request wider than the desktop gets SX 1 and no bars; its height is not reduced.
    sx = std::min(sx, 1.0f);
    return {(1.0f - sx) / 2.0f, sx};
}

void SetInitialBands(TBands bands) {
    M().state.initialBandDX = bands.DX;
    M().state.initialBandSX = bands.SX;
}

bool GetStretchMode() {
    return M().state.currentShowBands;
}

void SetVideoFilter(bool showRed, bool showGreen, bool showBlue) {
    auto& r = M();
    r.state.showRed = showRed;
    r.state.showGreen = showGreen;
    r.state.showBlue = showBlue;
    if (r.backend) r.backend->SetVideoFilter(showRed, showGreen, showBlue);
}

void SetLowColorMode(bool value) {
    M().state.LowColorMode = value;
}

// --- Rendering rectangle --------------------------------------------------------------------

void SetRenderingRectangle(float Left, float Top, float Width, float Height) {
    auto& s = M().state;
    s.LatestRectX = Left;
    s.LatestRectY = Top;
    s.LatestRectWidth = Width;
    s.LatestRectHeight = Height;
    // The request is stored unclamped; ApplyRenderingRectangle clamps it.
    ApplyRenderingRectangle();
}

void PushRenderingRectangle() {
    auto& r = M();
    // There is one slot only: a second push overwrites the first, and popping twice restores the
    // same rectangle.
    r.stackX = r.state.LatestRectX;
    r.stackY = r.state.LatestRectY;
    r.stackW = r.state.LatestRectWidth;
    r.stackH = r.state.LatestRectHeight;
}

void PopRenderingRectangle() {
    auto& r = M();
    SetRenderingRectangle(r.stackX, r.stackY, r.stackW, r.stackH);
}

// --- Targets, depth, stencil ----------------------------------------------------------------

void SetRenderTarget(TSprite& Dest, bool blitAlpha) {
    auto& r = M();
    auto& s = r.state;
    // A nested target request is ignored.
    if (!r.backend || s.IsRenderingTarget) return;
    if (!Dest.HasPixels()) return;
    r.savedBandDX = s.currentBandDX;
    r.savedBandSX = s.currentBandSX;
    // A target has no bands, so the mapping becomes the identity until the target stops.
    s.currentBandDX = 0;
    s.currentBandSX = 1;
    if (!r.backend->SetRenderTarget(Dest, blitAlpha)) {
        // On refusal the bands are restored and the screen stays the surface.
        s.currentBandDX = r.savedBandDX;
        s.currentBandSX = r.savedBandSX;
        const bool direct3D =
            s.CurrentRenderingMode == tDirect3D9 || s.CurrentRenderingMode == tDirect3D7;
        if (direct3D && s.RTTEnabled && !s.isRestoring) {
            // A Direct3D device that refuses a target gives way to the software renderer,
            // which always has one.
            SwitchToSoftwareRenderer();
            // The retry happens only when the software back end is really running, so it cannot
            // loop.
            if (M().backend && M().backend->Type() == tSoftware) SetRenderTarget(Dest, blitAlpha);
            return;
        }
        // Outside that case, targets are given up on until the next bring-up sets RTTEnabled
        // again.
        s.RTTEnabled = false;
        return;
    }
    s.IsRenderingTarget = true;
    s.IsRenderingTargetAlpha = blitAlpha;
    // The rectangle is worked out again in the target's pixels.
    s.SurfaceWidth = Dest.Width;
    s.SurfaceHeight = Dest.Height;
    ApplyRenderingRectangle();
}

void StopRenderTarget() {
    auto& r = M();
    auto& s = r.state;
    if (!s.IsRenderingTarget) return;
    if (r.backend) r.backend->StopRenderTarget();
    s.IsRenderingTarget = false;
    s.IsRenderingTargetAlpha = false;
    s.currentBandDX = r.savedBandDX;
    s.currentBandSX = r.savedBandSX;
    s.SurfaceWidth = s.CurrentScreenWidth;
    s.SurfaceHeight = s.CurrentScreenHeight;
    // Applying the rectangle again also resets the back end's scissor for the screen.
    ApplyRenderingRectangle();
}

namespace {
// All three flags are kept, and each setter sends them together: SetZBuffer(true) alone does not
// enable depth testing until SetZBufferTest(true).
bool zUse = false, zTest = false, zWrite = false;
void ApplyDepth() {
    if (M().backend) M().backend->SetDepth(zUse, zTest, zWrite);
}
}  // namespace

void SetZBuffer(bool value) {
    zUse = value;
    ApplyDepth();
}
void SetZBufferTest(bool value) {
    zTest = value;
    ApplyDepth();
}
void SetZBufferWrite(bool value) {
    zWrite = value;
    ApplyDepth();
}

void EnableStencilBuffer() {
    if (M().backend) M().backend->EnableStencil();
}

void DisableStencilBuffer() {
    if (M().backend) M().backend->DisableStencil();
}

// --- Hooks ----------------------------------------------------------------------------------

void SetRenderBackendFactory(TRenderBackendFactory factory) {
    M().factory = std::move(factory);
}

void InstallRenderBackend(std::unique_ptr<TRenderBackend> backend, int screenWidth,
                          int screenHeight) {
    auto& r = M();
    auto& s = r.state;
    DestroyBackend();
    r.rendering = false;
    // Create is not called on an installed back end. A null one is allowed and leaves the mode at
    // none.
    r.backend = std::move(backend);
    s.CurrentRenderingMode = r.backend ? r.backend->Type() : tNone;
    s.CurrentScreenWidth = s.SurfaceWidth = screenWidth;
    s.CurrentScreenHeight = s.SurfaceHeight = screenHeight;
    s.IsRenderingTarget = s.IsRenderingTargetAlpha = false;
    s.initialBandDX = 0;
    s.initialBandSX = 1;
    s.currentBandDX = 0;
    s.currentBandSX = 1;
    s.RTTEnabled = true;
    s.showRed = s.showGreen = s.showBlue = true;
    if (r.backend) r.backend->SetVideoFilter(true, true, true);
    SetRenderingRectangle(0, 0, 1, 1);
}

void SetRendererClock(std::function<uint64_t()> clock) {
    M().clock = std::move(clock);
}

void SetWorkSpriteCallbacks(std::function<void()> dispose, std::function<void()> create) {
    M().disposeWorkSprites = std::move(dispose);
    M().createWorkSprites = std::move(create);
}

void SetPictureAreaListener(TPictureAreaListener listener) {
    M().pictureAreaListener = std::move(listener);
    // The listener is called at once with the current area.
    NotifyPictureArea();
}

void SetWin256Message(std::string_view text) {
    // This is the text of the box shown when a 256-colour desktop forces fullscreen.
    M().win256Message = std::string(text);
}
