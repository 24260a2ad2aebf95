/*
 * Owns the sound manager and the sweeteners manager. It joins them to the shell's hooks (starting
 * and stopping the sound engine, pumping music, pausing and resuming on focus, music volume) and
 * to the engine's creation, per-frame update and disposal steps. Both managers are built on the
 * loading thread inside Initialize. PlayEffect, the music pump, focus handling and GetSoundManager
 * see the sound manager only through liveSoundManager, which is set last and cleared before the
 * manager is freed.
 */
#include "shell/engine/sound_wiring.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "base/log.h"
#include "base/rounding.h"
#include "platform/sound/sound.h"
#include "shell/app/application.h"
#include "shell/engine/game_engine.h"
#include "shell/screens/screens.h"
#include "toolkit/animation/predefined/listeners.h"
#include "toolkit/sound/sound_manager.h"
#include "toolkit/sound/sweeteners.h"
#include "world/level_file.h"
#include "world/level_setup.h"
#include "world/world_definition.h"

namespace {

std::unique_ptr<TSoundManager> soundManager;
// The manager as every other reader sees it: the loading thread builds it while the main thread
// already pumps the music, so it is published only once complete.
std::atomic<TSoundManager*> liveSoundManager{nullptr};
std::unique_ptr<TSoundSweetnersManager> sweetnersManager;
std::thread::id mainThread;
bool installed = false;

// Runs what was installed before, then `step`.
template <class... Args>
void Chain(std::function<void(Args...)>& slot,
           std::type_identity_t<std::function<void(Args...)>> step) {
    if (!slot) {
        slot = std::move(step);
        return;
    }
    slot = [earlier = std::move(slot), step = std::move(step)](Args... args) {
        earlier(args...);
        step(args...);
    };
}

std::vector<std::string> ScreenSetNames() {
    std::vector<std::string> names;
    for (int i = 0; i < WorldDefinition.numberOfScreenSets; ++i)
        names.push_back(WorldDefinition.screenSet[static_cast<size_t>(i)].name);
    return names;
}

void PlayEffect(std::string_view vName, float vVolume) {
    // Effects asked for before the manager is published, or after it is cleared, are dropped.
    if (TSoundManager* manager = liveSoundManager.load()) manager->PlayOneShotSound(vName, vVolume);
}

// Runs on the loading thread, inside TGameEngine::Initialize.
void CreateSoundManagers() {
    soundManager = std::make_unique<TSoundManager>(GetCurrentScreenSetFileName);
    // The thread that called InstallSoundWiring is the one the manager is told is its main thread.
    soundManager->SetMainThread(mainThread);
    TSweetnerHooks hooks;
    hooks.CurrentPlace = [] {
        return TSweetnerPlace{GetCurrentScreenSetName(), static_cast<int>(level.currentLocation)};
    };
    hooks.Play = [](const std::string& vFilePath) { PlayEffect(vFilePath, 1); };
    sweetnersManager = std::make_unique<TSoundSweetnersManager>(std::move(hooks));
    sweetnersManager->Create(ScreenSetNames());
    // Published last, after the sweeteners have been created from every screen set's name.
    liveSoundManager.store(soundManager.get());
}

void UpdateSweetners() {
    // Sweeteners advance only on the game screen, by the frame's elapsed time, which is zero while
    // the window is inactive.
    if (sweetnersManager && currentScreen == SCREEN_GAME)
        sweetnersManager->Update(FRAME_ELAPSED_TIME);
}

void PumpMusic() {
    MusicPump();
    if (TSoundManager* manager = liveSoundManager.load()) manager->CollectFinishedSounds();
}

// The loop mutes the music right after this and brings it back right after ResumeSounds.
void PauseSounds() {
    if (TSoundManager* manager = liveSoundManager.load()) manager->GlobalPauseAll();
    Log.LogStatus("Window inactive: sounds paused, music muted", "Focus");
}

void ResumeSounds() {
    if (TSoundManager* manager = liveSoundManager.load()) manager->GlobalResumeAll();
    // Example: a _PauseMusicVolume of 0.75 logs "music at 75%".
    Log.LogStatus("Window active: sounds resumed, music at " +
                      std::to_string(lumora::Round(_PauseMusicVolume * 100)) + "%",
                  "Focus");
}

}  // namespace

TSoundManager* GetSoundManager() {
    return liveSoundManager.load();
}

TSoundSweetnersManager* GetSoundSweetnersManager() {
    return sweetnersManager.get();
}

void InstallSoundWiring() {
    if (installed) return;
    installed = true;
    mainThread = std::this_thread::get_id();

    TShellHooks& shell = ShellHooks();
    Chain(shell.StartSoundEngine, InitSound);
    Chain(shell.PumpMusic, PumpMusic);
    Chain(shell.PauseMedia, PauseSounds);
    Chain(shell.ResumeMedia, ResumeSounds);
    // The volume as set, also in a silent run, so that the focus round trip keeps it.
    shell.GetMusicVolume = [] { return currentMusicVolume; };
    // These two are assigned rather than chained, so they replace any earlier volume hooks.
    shell.SetMusicVolume = SetMusicVolume;
    Chain(shell.StopMusic, StopMusic);
    Chain(shell.StopSoundEngine, EndSound);

    TEngineHooks& engine = EngineHooks();
    Chain(engine.CreateManagers, CreateSoundManagers);
    Chain(engine.UpdateBeforeScreen, UpdateSweetners);
    // Each release sits under its own log line, so Destroy frees the sweeteners and the sound
    // manager at those places in ENGINE_DISPOSE_ORDER, the sweeteners first.
    Chain(engine.Dispose["Disposing Sweetners Manager"], [] { sweetnersManager.reset(); });
    Chain(engine.Dispose["Disposing Sound Manager"], [] {
        // Cleared before the reset, so readers of liveSoundManager find null rather than a freed
        // manager.
        liveSoundManager.store(nullptr);
        soundManager.reset();
    });

    SetPlaySoundEffectHandler(PlayEffect);
}
