// Program entry of the game.

#include <cstdio>
#include <cstring>

#include "shell/base/log.h"

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::puts("lumora 0.1");
            return 0;
        }
    }
    Log.LogStatus("Starting Application", "Initialization");
    Log.LogStatus("Terminating Application", "Finalization");
    return 0;
}
