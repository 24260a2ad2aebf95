#pragma once
// Joins sound and music to the program: the engine starts and ends with the program, the
// music pump and the completions run every frame, the sound manager and the sweeteners live
// with the game engine, the settings carry the volumes, and the inactive window pauses the
// manager's sounds. Hooks installed earlier by other parts are kept and still run first.

class TSoundManager;
class TSoundSweetnersManager;

// Installs the hooks; call once at start-up, on the main thread, before the loading thread
// creates the engine. A second call does nothing.
void InstallSoundWiring();

// The engine's managers; null outside Initialize .. Destroy.
TSoundManager* GetSoundManager();
TSoundSweetnersManager* GetSoundSweetnersManager();
