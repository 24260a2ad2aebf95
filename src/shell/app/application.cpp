/*
 * Runs the game application from start to exit: RunLumora picks the data folder, prepares the run
 * from the command line, reads the configuration and starts sound, then brings up the display and
 * enters the frame loop, and finally shuts everything down. TRunState records how far start-up
 * got, so ShutDown releases only what was started, and it carries pacing, the frame counter and
 * scripted input through the loop. Each frame, RunFrame polls events, waits for pacing, updates
 * timing and input, then runs either the active path (game update and render, or the loading
 * screen) or the inactive pause path. RunLoop catches a failure inside a frame, restores the
 * renderer, and gives up once the restore count exceeds MAX_RESTORES. Features of other modules
 * are reached through optional ShellHooks callbacks, which are called only when set.
 */
#include "shell/app/application.h"

#include <SDL2/SDL.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <random>
#include <stdexcept>

#include "base/clock.h"
#include "base/labels.h"
#include "base/log.h"
#include "base/settings.h"
#include "platform/archive/data_names.h"
#include "platform/archive/packer.h"
#include "platform/input/frame_input.h"
#include "platform/input/input.h"
#include "platform/input/input_script.h"
#include "platform/main_thread.h"
#include "platform/render/cursor.h"
#include "platform/render/renderer.h"
#include "platform/render/sprite.h"
#include "platform/sound/sound.h"
#include "shell/app/command_line.h"
#include "shell/app/crash_dialog.h"
#include "shell/app/frame_pacer.h"
#include "shell/autoplay/run_recorder.h"
#include "shell/engine/game_engine.h"
#include "shell/engine/work_sprites.h"
#include "shell/screens/loading_screen.h"
#include "shell/screens/screens.h"
#include "shell/screens/startup_loading.h"
#include "story/host_functions.h"
#include "toolkit/animation/predefined/animation_random.h"
#include "toolkit/particles/particle_random.h"
#include "world/level_setup.h"
#include "world/profile_name.h"

namespace fs = std::filesystem;

// The loop keeps going while this is true or a loading thread runs; it is cleared by a close
// request, Alt+F4, the frame limit, or the setter handed to SetGameRunningFlag.
bool GameRunning = false;
bool isInGame = false;
std::string ApplicationDirectory;
std::string GAME_NAME;
bool videoInitialized = false;
float Chrono = 0;
// fps holds the count from the last completed one-second window, while fpsCount grows during the
// current window.
int fps = 0, fpsCount = 0;
float fpsChrono = 0;
// Set only when the quit came from Alt+F4 and not from a window close request.
bool _AltF4Pressed = false;
bool _GamePaused = false;
// The music volume from before muting, restored when the window becomes active and reported as the
// player's volume while paused.
float _PauseMusicVolume = 0;
bool isPortalBuild = false;
// The size of the marker file, or 0 when the marker is absent or its size cannot be read.
int64_t portalKey = 0;
bool showDebugInfo = false;

namespace {

constexpr const char* INIT = "Initialization";
constexpr const char* FINAL = "Finalization";
constexpr int MAX_RESTORES = 2;

// What start-up got as far as, so shut-down releases only what exists.
struct TRunState {
    bool SoundStarted = false;
    bool FontsStarted = false;
    bool CutscenesStarted = false;
    bool LoopEndedNormally = false;
    bool TooManyRestores = false;
    // -1 means no limit. With a limit of 300, the iteration numbered 300 clears GameRunning but
    // still runs its frame, so at least 301 frames run.
    int64_t FrameLimit = -1;
    // Counts loop iterations, including those that threw; it selects the recording and
    // scripted-input frame and is handed to FinishRunRecording.
    int64_t FrameNumber = 0;
    TInputScript Script;
    bool HasScript = false;
    // Frames wait for the display unless time is simulated or there is no display to wait for.
    bool Paced = false;
    TFramePacer Pacer;
    // Starts at -1 so the first paced frame always resets the statistics.
    int PacedScreen = -1;  // pacing figures cover the current screen only
};

// Forwards the arguments to an optional hook and skips it silently when the hook is unset.
template <typename Hook, typename... Args>
void Call(const Hook& hook, Args&&... args) {
    if (hook) hook(std::forward<Args>(args)...);
}

// The message of the exception being handled.
std::string CurrentExceptionText() {
    // Rethrows the in-flight exception to read its message, so it must only be called from inside
    // a catch handler; with no active exception the language calls std::terminate.
    try {
        throw;
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "Unknown failure";
    }
}

std::string LastErrorSuffix() {
    return ",error code:" + std::to_string(errno);
}

std::string TodayText() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    // The reentrant form fills `local` rather than a shared static buffer.
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof(text), "%Y-%m-%d", &local);
    return text;
}

std::string KernelRelease() {
    utsname name{};
    // Falls back to "unknown" when uname fails.
    if (::uname(&name) != 0) return "unknown";
    return name.release;
}

// Any unrecognised or empty driver name maps to Direct3D9, as in RendererLogLine, so the logged
// name matches the mode used.
TRendererType RenderingModeOf(const std::string& driver) {
    if (driver == "SOFTWARE") return tSoftware;
    if (driver == "OPENGL") return tOpenGL;
    if (driver == "DIRECT3D7") return tDirect3D7;
    return tDirect3D9;
}

std::string RendererLogLine(const std::string& driver, bool fullScreen) {
    std::string name = driver == "SOFTWARE"    ? "Software"
                       : driver == "OPENGL"    ? "OpenGL"
                       : driver == "DIRECT3D7" ? "D3D7"
                                               : "D3D9";
    return "Initializing graphics engine, " + name +
           " Renderer, Fullscreen = " + (fullScreen ? "TRUE" : "FALSE");
}

// True only when both hooks are set and a level loading targets SCREEN_PROCESS_BGLOADINGLEVELS;
// that kind of loading lets the game keep updating.
bool LevelLoadingIsBackgroundCaching() {
    const TShellHooks& hooks = ShellHooks();
    return hooks.LevelLoadingRunning && hooks.LevelLoadingRunning() && hooks.LevelLoadingTarget &&
           hooks.LevelLoadingTarget() == SCREEN_PROCESS_BGLOADINGLEVELS;
}

// Alt+Return asked for a full-screen toggle that waits for the loading thread.
bool FullScreenTogglePending = false;

// The work sprites are disposed before the renderer changes and rebuilt afterwards. The hook
// reports the full-screen state the renderer actually ended in, which is read back rather than
// taken from GameFullScreen.
void ToggleFullScreen() {
    GameFullScreen = !GameFullScreen;
    const TRenderState& render = GetRenderState();
    DisposeWorkSprites();
    ChangeRendererSettings(SW, SH, m_WindowXPosRestore, m_WindowYPosRestore, -1, GameFullScreen,
                           render.CurrentWindowTitle, GetCurrentRenderingMode());
    CreateWorkSprites();
    Call(ShellHooks().FullScreenChanged, GetRenderState().CurrentFullscreen);
    ResetFrameRate();
}

void UpdateFpsCount() {
    Chrono = GetChrono();
    ++fpsCount;
    // Example: if 60 frames pass before Chrono first gets 1000 units past fpsChrono, fps becomes
    // 60 and a new window starts.
    if (Chrono - fpsChrono >= 1000) {
        fpsChrono = Chrono;
        fps = fpsCount;
        fpsCount = 0;
    }
}

void HandleQuitAndFullScreen() {
    bool closeRequest = QuitRequested();
    bool altDown = GetSystemKeyState(KEY_LALT) || GetSystemKeyState(KEY_RALT);
    if (closeRequest || (altDown && GetSystemKeyState(KEY_F4))) {
        GameRunning = false;
        if (!closeRequest) _AltF4Pressed = true;
    }
    if (altDown && GetSystemKeyState(KEY_RETURN)) {
        // Clearing the keys keeps one held Alt+Return from toggling again on the next frame; a
        // second press before the change is carried out cancels the pending toggle.
        ClearSystemKeyState(KEY_LALT);
        ClearSystemKeyState(KEY_RALT);
        ClearSystemKeyState(KEY_RETURN);
        FullScreenTogglePending = !FullScreenTogglePending;
        if (IsLoadingThreadRunning()) {
            Log.LogStatus("Full-screen toggle waits for the loading to end", "Game Loop");
        }
    }
    // A display change re-creates every texture from the sprites' memory while the loading
    // thread may be filling sprites: it waits until no loading thread runs.
    if (FullScreenTogglePending && !IsLoadingThreadRunning()) {
        FullScreenTogglePending = false;
        ToggleFullScreen();
    }
}

void RunActiveFrame() {
    const TShellHooks& hooks = ShellHooks();
    // First active frame after an inactive one: resume media and put back the volume saved when
    // pausing.
    if (_GamePaused) {
        _GamePaused = false;
        Call(hooks.ResumeMedia);
        Call(hooks.SetMusicVolume, _PauseMusicVolume);
    }
    bool loading = IsLoadingThreadRunning();
    // The game updates and renders when nothing loads and the loading screen is not shown, or when
    // the only loading is background caching; otherwise the loading frame is managed and drawn.
    if ((!loading && currentScreen != SCREEN_LOADING) || LevelLoadingIsBackgroundCaching()) {
        bool cutscene = hooks.CutscenePlaying && hooks.CutscenePlaying();
        // Escape opens the pause menu everywhere except the title screen and during a cutscene.
        if (ESCKeyPressed && currentScreen != SCREEN_TITLE && !cutscene) Call(hooks.ShowPauseMenu);
        if (game) {
            game->Update();
            game->Render();
        }
        return;
    }
    ManageGameLoadingFrame();
    BeginRendering();
    RenderGameLoadingFrame();
    EndRendering();
}

void RunInactiveFrame() {
    const TShellHooks& hooks = ShellHooks();
    RenderPauseScreen();
    // Media pause and muting happen only on the first inactive frame; the volume is saved from the
    // hook, or from MusicVolume when the hook is unset.
    if (!_GamePaused) {
        _GamePaused = true;
        Call(hooks.PauseMedia);
        _PauseMusicVolume = hooks.GetMusicVolume ? hooks.GetMusicVolume() : MusicVolume;
        Call(hooks.SetMusicVolume, 0.0f);
    }
    DelayTicks(1000);
    ResetFrameRate();
}

void UpdateCursorVisibility() {
    // Without mouse or input focus the system cursor is shown with shape 0; with focus it is
    // hidden unless the hardware cursor is in use.
    if (!HasMouseFocus() && !HasInputFocus()) {
        ShowMouse(true);
        SetMouseCursor(0);
    } else if (!useHardwareAcceleratedCursor) {
        ShowMouse(false);
    }
}

// A display that presents in step with its refresh paces the loop itself; the margin keeps our
// wait from landing just after a refresh and costing a whole extra period.
int64_t PacingPeriod() {
    // Example: if RefreshPeriodMicroseconds gives 16666 for the refresh rate, a synced display
    // gets a period of 14666 and an unsynced one 16666.
    constexpr int64_t syncedMargin = 2000;
    const TRenderState& render = GetRenderState();
    const int64_t period = RefreshPeriodMicroseconds(render.RefreshRate);
    return render.PresentSynced ? period - syncedMargin : period;
}

void WaitForNextFrame(TRunState& run) {
    // Without pacing, each frame only sleeps DelayTicks(1).
    if (!run.Paced) {
        DelayTicks(1);
        return;
    }
    const int64_t period = PacingPeriod();
    // The period is re-read every frame, so a change of display or refresh rate takes effect at
    // once.
    if (period != run.Pacer.Period()) run.Pacer.SetPeriod(period);
    if (currentScreen != run.PacedScreen) {
        run.PacedScreen = currentScreen;
        run.Pacer.ResetStats();
    }
    run.Pacer.Wait();
}

void RunFrame(TRunState& run) {
    // Recording and scripted input for this frame number are queued before events are polled.
    RunRecordingFrame(run.FrameNumber);
    if (run.HasScript) run.Script.QueueFrame(static_cast<int>(run.FrameNumber));
    PollEvents();
    RunMainThreadTasks();
    // The system cursor takes the current shape here (it does nothing while it is hidden).
    RenderMouse();
    WaitForNextFrame(run);
    // The factor is 0 while the window is inactive and 1 while it is active.
    UpdateChrono(isWindowActive() ? 1.0f : 0.0f);
    CalcFrameDuration();
    Call(ShellHooks().PumpMusic);
    UpdateFpsCount();
    HandleQuitAndFullScreen();
    UpdateFrameMouse();
    // Key state is not updated in non-interactive mode, while paused, or while the hook reports
    // the keys frozen.
    bool frozen =
        nonInteractiveMode || paused || (ShellHooks().KeysFrozen && ShellHooks().KeysFrozen());
    if (!frozen) UpdateFrameKeys();
    if (isWindowActive()) {
        RunActiveFrame();
    } else {
        RunInactiveFrame();
    }
    UpdateCursorVisibility();
    // Clicks are cleared at the end, so each one is seen by a single frame.
    ClearFrameClicks();
}

// The loop handler: a failure is logged and counted, and the display is rebuilt; too many
// rebuilds in quick succession end the game.
void RunLoop(TRunState& run) {
    // Continuing while a loading thread runs lets the loading finish after GameRunning has been
    // cleared.
    while (GameRunning || IsLoadingThreadRunning()) {
        if (run.FrameLimit >= 0 && run.FrameNumber >= run.FrameLimit) GameRunning = false;
        // A game ended during the splash while its window is inactive would otherwise wait for
        // a splash that never moves on.
        if (!GameRunning) StopWaitingForSplash();
        try {
            RunFrame(run);
        } catch (...) {
            Log.LogError(CurrentExceptionText() + LastErrorSuffix(), "Game Loop");
            ProcessExceptions(false);
            RestoreRenderer();
            if (GetRestoreCount() > MAX_RESTORES) {
                Log.LogStatus("Too many restores, exiting Game", "RestoreRenderer");
                run.TooManyRestores = true;
                ProcessExceptions(true);
                ShowMouse(true);
                return;
            }
        }
        ++run.FrameNumber;
    }
    run.LoopEndedNormally = true;
    if (run.Paced) Log.LogStatus("Frame pacing: " + run.Pacer.Describe(), FINAL);
}

void StartupJob() {
    // Handed to SetStartupLoadingJob: creates and initialises the engine, then the global and game
    // data.
    game = TGameEngine::Create();
    game->Initialize();
    InitGlobalData();
    InitGameData();
}

// Steps 8 to 17: the display and everything shown before the loop.
void StartDisplayAndLoop(TRunState& run, const TCommandLine& commandLine) {
    TShellHooks& hooks = ShellHooks();
    // Normalised first so RendererLogLine and RenderingModeOf see the same name.
    GameDriver = NormaliseDriver(GameDriver);
    Log.LogStatus(RendererLogLine(GameDriver, GameFullScreen), INIT);
    SetPictureAreaListener(SetPictureArea);
    SetWorkSpriteCallbacks(DisposeWorkSprites, CreateWorkSprites);
    // Vertical sync is on only when the loop is paced.
    SetVerticalSync(run.Paced);
    // Before the display exists: bringing it up already presents frames.
    for (const auto& [frame, path] : commandLine.Screenshots) ScheduleScreenshot(frame, path);
    videoInitialized = InitializeRenderer(SW, SH, m_WindowXPosRestore, m_WindowYPosRestore, -1,
                                          GameFullScreen, GAME_NAME, RenderingModeOf(GameDriver));
    // Caught in RunLumora; since the font and cutscene flags are still false, ShutDown skips
    // ending them.
    if (!videoInitialized) throw std::runtime_error("Impossible to initialize video mode");

    SetGamma(_Gamma);
    BeginRendering();
    ClearScreen(0, 0, 0);
    EndRendering();

    Call(hooks.StartVideoLibrary);
    Call(hooks.StartFonts);
    // Each flag is set only after its start hook returns, so a start that throws leaves it false.
    run.FontsStarted = true;
    Call(hooks.StartCutscenes);
    run.CutscenesStarted = true;
    if (GameForce16BitMode) {
        SetLowColorMode(true);
        Log.LogStatus("Forcing 16 bit colour texture storage", INIT);
    }
    LoadLoadingIndicator();
    Call(hooks.LoadGameFont);
    LoadStartupScreenImages();
    ShowMouse(false);
    GetPortalKey();

    GameRunning = true;
    SetZBuffer(false);
    SetZBufferTest(false);
    SetZBufferWrite(false);
    // Lets other modules end the loop by setting GameRunning.
    SetGameRunningFlag([](bool value) { GameRunning = value; });
    SetStartupLoadingJob(StartupJob);
    launchScreen(SCREEN_LOADING);

    // Reset just before the loop so the first one-second fps window starts now.
    fps = 0;
    fpsCount = 0;
    fpsChrono = GetChrono();
    CalcFrameDuration();
    RunLoop(run);
}

void WaitForLoadingThreads() {
    while (IsLoadingThreadRunning()) SDL_Delay(1);
    WaitForStartupLoadingThread();
    RunMainThreadTasks();
}

// A toggle asked for while the last loading ran, and never carried out, is still the
// player's choice for the next start.
void KeepPendingFullScreenChoice() {
    // Example: a toggle still pending while GameFullScreen is true leaves it false for the saved
    // options.
    if (FullScreenTogglePending) GameFullScreen = !GameFullScreen;
    FullScreenTogglePending = false;
}

void ShutDown(TRunState& run) {
    const TShellHooks& hooks = ShellHooks();
    // Loading threads are waited for first; the profile is saved before music stops and game data
    // is killed, and the renderer is released before the engine and fonts.
    WaitForLoadingThreads();
    // Gamma is set back to 1.0 only if the display came up.
    if (videoInitialized) SetGamma(1.0f);
    if (game) game->PrepDestroy();
    if (hooks.CutscenePlaying && hooks.CutscenePlaying()) Call(hooks.EndCutscene);
    Call(hooks.StopLevelVideo);
    if (game) Call(hooks.SaveCurrentProfile);

    Log.LogStatus("Stopping music", FINAL);
    if (run.SoundStarted) Call(hooks.StopMusic);
    if (game) KillGameData();
    if (run.CutscenesStarted) Call(hooks.EndCutscenes);
    Log.LogStatus("Stopping sound engine", FINAL);
    if (run.SoundStarted) Call(hooks.StopSoundEngine);
    Log.LogStatus("Releasing display renderer", FINAL);
    if (videoInitialized) {
        FreeStartupScreenImages();
        UnInitializeRenderer();
    }
    Log.LogStatus("Dispose Game Engine", FINAL);
    game.reset();
    Log.LogStatus("Disposing Font Bank", FINAL);
    if (run.FontsStarted) Call(hooks.EndFontBank);
    Log.LogStatus("Ending TTF Engine", FINAL);
    if (run.FontsStarted) Call(hooks.EndFontEngine);

    std::error_code ignored;
    fs::current_path(ApplicationDirectory, ignored);
    pck_End();
    Log.LogStatus(GAME_NAME + " Ended.", FINAL);
}

std::string AbsoluteFolder(const std::string& folder) {
    std::error_code error;
    // An empty folder means the current directory. Trailing slashes are stripped except from the
    // root: "/games/lumora/" becomes "/games/lumora" and "/" stays.
    fs::path path = folder.empty() ? fs::current_path(error) : fs::absolute(folder, error);
    std::string text = path.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

// Steps 4 to 7: storage folder, sound, archive, settings and command line, labels.
void ReadConfiguration(TRunState& run, const TCommandLine& commandLine) {
    GetStorageFolder(ApplicationDirectory);
    lumora::AddTrustedRoot(StorageFolder);

    Log.LogStatus("Initializing sound engine, engine=" + GameSoundDriver, INIT);
    Call(ShellHooks().StartSoundEngine, GameSoundDriver);
    // Marked as started even when no sound hook is set, so the stop hooks are still tried.
    run.SoundStarted = true;

    pck_SetDataSource("data.pak", ContentKey);
    LoadGameOptions();
    ApplyCommandLineWords(commandLine);
    // Example: LimitFrameRate set, no fixed step and not headless gives pacing; any fixed step or
    // headless run is unpaced.
    run.Paced = LimitFrameRate && commandLine.FixedStep == 0 && !commandLine.Headless;
    pck_SetDataSource("data.pak", ContentKey);

    std::error_code ignored;
    // The labels path is relative, so the current directory must be the application folder first.
    fs::current_path(ApplicationDirectory, ignored);
    LoadLabels("data_i18n\\labels.txt");
    GAME_NAME = Utf16ToUtf8(GetLabel("WINDOW_TITLE"));
    SetWin256Message(Utf16ToUtf8(GetLabel("WIN256_ERROR")));
}

// The settings read from and written back to the renderer.
void ConnectSettings() {
    TSettingsHooks hooks;
    hooks.ApplyStretchMode = SetStretchMode;
    // The first windowed start is centred on the primary screen.
    hooks.PrimaryScreenSize = GetPrimaryScreenSize;
    hooks.CurrentStretchMode = [] {
        // Before the display exists, the stretch mode comes from _currentShowBands.
        return videoInitialized ? GetStretchMode() : _currentShowBands;
    };
    // A full-screen window sits at the corner; keep the windowed position for next time.
    hooks.WindowPosition = [](int& x, int& y) {
        // False when there is no display or it is full screen, so only a windowed position is
        // saved.
        return videoInitialized && !GetRenderState().CurrentFullscreen && GetWindowPosition(x, y);
    };
    hooks.ApplyVolumes = [](float music, float sample, float stream) {
        SetMusicVolume(music);
        SetSampleVolume(sample);
        SetStreamVolume(stream);
    };
    // While the window is inactive the music is muted; the player's volume is the saved one.
    hooks.CurrentVolumes = [](float& music, float& sample, float& stream) {
        music = _GamePaused ? _PauseMusicVolume : currentMusicVolume;
        sample = currentSampleVolume;
        stream = currentStreamVolume;
    };
    // GameSettings.ini remembers the profile being played (none while the tutorial plays).
    hooks.CurrentProfileName = CurrentProfileName;
    SetSettingsHooks(std::move(hooks));
}

// Every generator the frames depend on starts from `seed`, so a fixed-step run repeats exactly.
void SeedRandomSources(uint32_t seed) {
    // All four generators start from the same seed.
    std::srand(seed);
    SeedParticleRandom(seed);
    SeedScriptRandom(seed);
    // The shared_ptr keeps one generator alive in the copyable lambda; each call draws a value in
    // [0, 1).
    auto generator = std::make_shared<std::mt19937>(seed);
    SetAnimationRandomSource(
        [generator] { return std::uniform_real_distribution<double>(0.0, 1.0)(*generator); });
}

void PrepareRun(TRunState& run, const TCommandLine& commandLine) {
    ConnectSettings();
    run.FrameLimit = commandLine.Frames;
    showDebugInfo = commandLine.DebugInfo;
    if (commandLine.FixedStep > 0) SetFixedFrameStep(commandLine.FixedStep);
    SetCrashDialogHeadless(commandLine.Headless);
    SetWindowSystemFocusIgnored(commandLine.Headless);
    // A script that fails to load is logged and the run continues without one.
    if (!commandLine.InputFile.empty()) {
        std::string error;
        run.HasScript = run.Script.Load(commandLine.InputFile, error);
        if (!run.HasScript) Log.LogError("Input file ignored: " + error, INIT);
    }
    // Without --seed, the time-based srand from RunLumora stays in effect.
    if (commandLine.Seed) SeedRandomSources(*commandLine.Seed);
    // Recording starts when either output file is asked for; its snap frames come from the input
    // script.
    if (!commandLine.ContactSheetFile.empty() || !commandLine.SummaryFile.empty()) {
        TRunRecording recording;
        recording.ContactSheetFile = commandLine.ContactSheetFile;
        recording.SummaryFile = commandLine.SummaryFile;
        if (run.HasScript) recording.SnapFrames = run.Script.Snaps();
        if (!recording.ContactSheetFile.empty() && recording.SnapFrames.empty()) {
            Log.LogWarning("Contact sheet: the input file marks no frame with snap", INIT);
        }
        StartRunRecording(std::move(recording));
    }
}

}  // namespace

TShellHooks& ShellHooks() {
    // Created on first use and shared by every caller.
    static TShellHooks hooks;
    return hooks;
}

bool IsLoadingThreadRunning() {
    const TShellHooks& hooks = ShellHooks();
    // True while either the start-up loading or a level loading runs.
    return IsStartupLoadingRunning() || (hooks.LevelLoadingRunning && hooks.LevelLoadingRunning());
}

void GetPortalKey() {
    auto marker = lumora::ResolveDataName("data_portal\\opening.jpg");
    std::error_code error;
    isPortalBuild = marker.has_value();
    // The marker file's size serves as the key.
    portalKey = marker ? static_cast<int64_t>(fs::file_size(*marker, error)) : 0;
    if (error) portalKey = 0;
    Log.LogStatus("Third Party Value :" + std::to_string(portalKey), INIT);
}

// Without --data the current directory is the application folder, as it always was; when it
// holds no content, an installed copy's data beside the program (<prefix>/share/lumora) is used,
// so the game starts from a menu entry or any folder.
std::string ChooseApplicationFolder(const std::string& requested) {
    // Example: with no request and no data folder or data.pak here, a program at /usr/bin/lumora
    // looks in /usr/share/lumora; otherwise the current directory is used.
    if (!requested.empty()) return AbsoluteFolder(requested);
    const std::string current = AbsoluteFolder("");
    std::error_code error;
    if (fs::exists(fs::path(current) / "data", error) ||
        fs::exists(fs::path(current) / "data.pak", error)) {
        return current;
    }
    // Reading /proc/self/exe is Linux-specific; on failure the current directory is kept.
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error) return current;
    const fs::path installed = program.parent_path().parent_path() / "share" / "lumora";
    if (fs::exists(installed / "data.pak", error)) return AbsoluteFolder(installed.string());
    return current;
}

int RunLumora(const TCommandLine& commandLine) {
    ApplicationDirectory = ChooseApplicationFolder(commandLine.DataDirectory);
    lumora::SetApplicationFolder(ApplicationDirectory);
    isInGame = true;
    MarkMainThread();
    // Seeded before PrepareRun, so a --seed given on the command line takes precedence.
    std::srand(static_cast<unsigned>(std::time(nullptr)));

    Log.LogStatus("Starting Lumora build 20080617", INIT);
    Log.LogStatus("Booting up from folder:" + ApplicationDirectory, INIT);
    Log.LogStatus("Date:" + TodayText(), INIT);
    Log.LogStatus("Windows Revision:" + KernelRelease(), INIT);

    TRunState run;
    PrepareRun(run, commandLine);
    ReadConfiguration(run, commandLine);
    // Per-frame failures are handled in RunLoop; this catches failures in start-up and elsewhere.
    try {
        StartDisplayAndLoop(run, commandLine);
    } catch (...) {
        Log.LogError(CurrentExceptionText() + LastErrorSuffix(), "Game Loop");
        if (videoInitialized) ShowMouse(true);
        ProcessExceptions(true);
    }
    KeepPendingFullScreenChoice();
    // Options are saved only after a normal end or after too many restores, and after the pending
    // full-screen choice is applied.
    if (run.LoopEndedNormally || run.TooManyRestores) SaveGameOptions();
    ShutDown(run);
    FinishRunRecording(run.FrameNumber);
    // A run that ended in the crash dialog is a failure for whoever started it.
    return run.LoopEndedNormally ? 0 : 1;
}
