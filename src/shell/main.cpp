// Program entry of the game: the command line, the log's frame around the run, and the run.

#include <SDL2/SDL.h>

#include <cstdlib>

#include "shell/app/application.h"
#include "shell/app/command_line.h"
#include "base/log.h"
#include "shell/engine/toolkit_wiring.h"
#include "shell/engine/world_wiring.h"

int main(int argc, char** argv) {
    TCommandLine commandLine;
    int exitCode = 0;
    if (!ParseCommandLine(argc, argv, commandLine, exitCode)) return exitCode;
    if (commandLine.Headless) {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    Log.Create(TLogger::DefaultFileName());
    Log.LogStatus("Starting Application", "Initialization");
    SDL_Init(SDL_INIT_EVENTS | SDL_INIT_TIMER);
    InstallToolkitWiring();
    InstallWorldWiring();
    exitCode = RunLumora(commandLine);
    SDL_Quit();
    Log.LogStatus("Terminating Application", "Finalization");
    Log.Close();
    return exitCode;
}
