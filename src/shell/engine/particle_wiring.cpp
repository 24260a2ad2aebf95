/*
 * Owns the particle engine for the run. InstallParticleWiring chains its creation after whatever
 * CreateInterface already does, stores its release under "Disposing Particle Engine", and joins
 * the world's item emitters.
 */
#include "shell/engine/particle_wiring.h"

#include <functional>
#include <memory>
#include <utility>

#include "base/log.h"
#include "shell/engine/game_engine.h"
#include "shell/screens/screens.h"
#include "toolkit/particles/particle_engine.h"
#include "world/item_emitters.h"

namespace {

std::unique_ptr<TParticleEngine> particleEngine;
bool installed = false;

// An empty slot simply takes the step; otherwise the earlier hook runs first, then the step.
void Chain(std::function<void()>& slot, void (*step)()) {
    if (!slot) {
        slot = step;
        return;
    }
    slot = [earlier = std::move(slot), step] {
        earlier();
        step();
    };
}

// Each file moves the percentage from where it stood by up to 30.
void CreateParticleEngine() {
    particleEngine = std::make_unique<TParticleEngine>();
    SetParticleEngine(particleEngine.get());
    int fileStart = GameLoadingPercent.load();
    // Example with fileStart 1 and vCount 3: the calls set 1, 11 and 21, and the next file starts
    // from 21. A file reporting a count of zero moves the percentage straight on by 30.
    particleEngine->LoadAllDatFiles([&fileStart](int vIndex, int vCount) {
        if (vCount == 0) {
            fileStart += 30;
            GameLoadingPercent = fileStart;
            return;
        }
        GameLoadingPercent = fileStart + vIndex * 30 / vCount;
        if (vIndex == vCount - 1) fileStart = GameLoadingPercent.load();
    });
    Log.LogStatus(
        "Particle Emitters Loaded: " + std::to_string(particleEngine->m_BaseEmitters.getCount()),
        "Initialization");
}

void DisposeParticleEngine() {
    // The published pointer is cleared before the engine object is freed.
    SetParticleEngine(nullptr);
    particleEngine.reset();
}

}  // namespace

void InstallParticleWiring() {
    if (installed) return;
    installed = true;
    TEngineHooks& hooks = EngineHooks();
    Chain(hooks.CreateInterface, CreateParticleEngine);
    InstallItemEmitterHooks();
    Chain(hooks.Dispose["Disposing Particle Engine"], DisposeParticleEngine);
}
