#pragma once
// The renderer: the window, the display mode and the back end behind it, the frame, the
// letterbox bands, the rendering rectangle, render targets, depth and stencil switches, gamma,
// device changes and recovery, and screenshots. Main thread only, except where noted.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/render/render_backend.h"
#include "platform/render/sprite.h"

// Read-only view of the renderer's state for the rest of the program.
struct TRenderState {
    TRendererType CurrentRenderingMode = tNone;
    int CurrentScreenWidth = 0;  // window or display size in pixels
    int CurrentScreenHeight = 0;
    // The surface drawn into now: the screen, or the render-target sprite.
    int SurfaceWidth = 0;
    int SurfaceHeight = 0;
    bool CurrentFullscreen = false;
    std::string CurrentWindowTitle;
    int DesktopWidth = 0;
    int DesktopHeight = 0;
    float Gamma = 1.0f;
    bool LowColorMode = false;
    bool RTTEnabled = false;
    bool IsRenderingTarget = false;
    bool IsRenderingTargetAlpha = false;
    // Letterbox: the game picture spans BandDX .. BandDX + BandSX of the width.
    float currentBandDX = 0.0f;
    float currentBandSX = 1.0f;
    float initialBandDX = 0.0f;
    float initialBandSX = 1.0f;
    bool currentShowBands = true;
    // Rendering rectangle: latest (normalised), screen form, pixel bounds (inclusive).
    float LatestRectX = 0, LatestRectY = 0, LatestRectWidth = 1, LatestRectHeight = 1;
    float RenderRectCurrentLeft = 0, RenderRectCurrentTop = 0;
    float RenderRectCurrentWidth = 1, RenderRectCurrentHeight = 1;
    TPixelRect RenderRect;
    bool showRed = true, showGreen = true, showBlue = true;
    bool isRestoring = false;
    int RestoreCount = 0;
    uint64_t RestoreChrono = 0;
    int64_t VRAMBytes = 0;  // texture bytes the device holds
    int RefreshRate = 0;        // of the display showing the window, 0 when unknown
    bool PresentSynced = false; // presents wait for the display's refresh
};

const TRenderState& GetRenderState();
TRendererType GetCurrentRenderingMode();

// Device and frame.
bool InitializeRenderer(int ScreenWidth, int ScreenHeight, int xPos, int yPos, int targetHWND,
                        bool Fullscreen, std::string_view WindowTitle, TRendererType RenderingMode);
bool ChangeRendererSettings(int ScreenWidth, int ScreenHeight, int xPos, int yPos, int targetHWND,
                            bool Fullscreen, std::string_view WindowTitle,
                            TRendererType RenderingMode);
void UnInitializeRenderer();
void RestoreRenderer();
void SwitchToSoftwareRenderer();
void SwitchToHardwareRenderer();
int GetRestoreCount();
void BeginRendering();
void EndRendering();  // presents the frame
bool IsRendering();   // between BeginRendering and EndRendering
void ClearScreen(float R, float G, float B);

void GetDesktopInfo();
// The primary screen's size, also before the renderer exists (the video subsystem is started
// for the question when needed); false when it cannot be told.
bool GetPrimaryScreenSize(int& width, int& height);
bool areCurrentDisplaySettingsOK();
void SetWindowTitle(std::string_view value);
void SetWindowIcon(std::string_view filename);
// The window's position on the desktop (for restores); false without a window.
bool GetWindowPosition(int& x, int& y);

float GetGamma();
void SetGamma(float vGamma);
void SetStretchMode(bool value);
// Asks the next device to present in step with the display where the back end can.
void SetVerticalSync(bool value);
// The letterbox of a full-screen mode: the picture keeps the requested aspect inside the desktop.
struct TBands {
    float DX = 0;
    float SX = 1;
};
TBands ComputeLetterboxBands(int desktopWidth, int desktopHeight, int requestedWidth,
                             int requestedHeight);
// Replaces the bands computed for the current mode (hosts that scale the picture, tests);
// SetStretchMode applies them.
void SetInitialBands(TBands bands);
bool GetStretchMode();
void SetVideoFilter(bool showRed, bool showGreen, bool showBlue);
void SetLowColorMode(bool value);  // 16-bit texture storage

// Rendering rectangle (normalised over the game picture) with a one-level save.
void SetRenderingRectangle(float Left, float Top, float Width, float Height);
void PushRenderingRectangle();
void PopRenderingRectangle();

// Render targets, depth and stencil.
void SetRenderTarget(TSprite& Dest, bool blitAlpha);
void StopRenderTarget();
void SetZBuffer(bool value);
void SetZBufferTest(bool value);
void SetZBufferWrite(bool value);
void EnableStencilBuffer();
void DisableStencilBuffer();

// The frame presented as number `frameNumber` (presents counted from 1 since start-up) is
// written to `path` as PNG at window size, bands included.
void ScheduleScreenshot(uint64_t frameNumber, std::string path);
uint64_t GetPresentedFrameCount();
// Called on the main thread in EndRendering just before each frame is presented; inside it
// ReadRenderedFrame returns that frame (RGB rows at window size, bands included).
void SetBeforePresentHook(std::function<void()> vHook);
bool ReadRenderedFrame(std::vector<uint8_t>& rgb, int& width, int& height);

// Hardware retry of the engine update: call once per frame with the frame's elapsed seconds
// while active; after HARDWARE_RESET_WAIT seconds in software mode, try hardware again (at most
// 3 times in a row).
void UpdateHardwareRetry(float elapsedSeconds);

// --- Hooks for the program and for tests -------------------------------------------------

// Makes the back end for a rendering mode. The default makes the real ones; tests inject
// failing or recording back ends.
using TRenderBackendFactory = std::function<std::unique_ptr<TRenderBackend>(TRendererType)>;
void SetRenderBackendFactory(TRenderBackendFactory factory);
std::unique_ptr<TRenderBackend> CreateDefaultRenderBackend(TRendererType type);
// Installs an already created back end as the current device, with a screen of the given size
// and no window (for tests).
void InstallRenderBackend(std::unique_ptr<TRenderBackend> backend, int screenWidth,
                          int screenHeight);
TRenderBackend* GetRenderBackend();

// Millisecond clock for restore counting (default: SDL ticks).
void SetRendererClock(std::function<uint64_t()> clock);
// The program's work sprites, disposed before and re-created after every device change.
void SetWorkSpriteCallbacks(std::function<void()> dispose, std::function<void()> create);
// Called whenever the window size or the bands change: picture area in window pixels. By
// default the input layer's SetPictureArea; tests may listen instead.
using TPictureAreaListener =
    std::function<void(int x, int y, int width, int height, int windowWidth, int windowHeight)>;
void SetPictureAreaListener(TPictureAreaListener listener);
// Text shown when a windowed mode is asked on a 256-colour desktop.
void SetWin256Message(std::string_view text);
