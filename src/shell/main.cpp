// Program entry of the game: the command line, the log's frame around the run, and the run.

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>

#include "base/log.h"
#include "shell/app/application.h"
#include "shell/app/command_line.h"
#include "shell/app/single_instance.h"
#include "shell/engine/particle_wiring.h"
#include "shell/engine/sound_wiring.h"
#include "shell/engine/text_wiring.h"
#include "shell/engine/toolkit_wiring.h"
#include "shell/engine/world_wiring.h"
#include "shell/game/game_screen.h"
#include "shell/game/level_watch.h"
#include "shell/screens/screen_flow.h"

int main(int argc, char** argv) {
    TCommandLine commandLine;
    int exitCode = 0;
    if (!ParseCommandLine(argc, argv, commandLine, exitCode)) return exitCode;
    if (commandLine.Headless) {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        // An audio driver named by the caller wins (the disk driver records what is played).
        setenv("SDL_AUDIODRIVER", "dummy", 0);
    }
    // Before the log exists: a second copy must leave the running copy's log alone.
    TSingleInstance instance;
    const TInstanceLock lock = instance.Acquire();
    if (!TSingleInstance::MayRun(lock)) {
        Log.LogError(instance.Describe(lock), "Initialization");
        std::fprintf(stderr, "%s\n", instance.Describe(lock).c_str());
        return 0;
    }
    Log.Create(TLogger::DefaultFileName());
    Log.LogStatus("Starting Application", "Initialization");
    if (lock == TInstanceLock::Unavailable)
        Log.LogWarning(instance.Describe(lock), "Initialization");
    SDL_Init(SDL_INIT_EVENTS | SDL_INIT_TIMER);
    InstallTextWiring();
    AllowDebugInfoKey(commandLine.DebugInfo);
    InstallToolkitWiring();
    InstallWorldWiring();
    InstallGameScreen();
    InstallScreenFlow();
    InstallParticleWiring();
    InstallSoundWiring();
    if (commandLine.Watch) InstallLevelWatch();
    exitCode = RunLumora(commandLine);
    SDL_Quit();
    Log.LogStatus("Terminating Application", "Finalization");
    Log.Close();
    return exitCode;
}
