#include "shell/engine/world_wiring.h"

#include <functional>
#include <utility>

#include "shell/engine/game_engine.h"
#include "shell/engine/global_pictures.h"
#include "story/script_host.h"
#include "world/scene_render.h"
#include "world/world_definition.h"

namespace {

bool installed = false;

}  // namespace

void InstallWorldWiring() {
    if (installed) return;
    installed = true;
    std::function<void()>& loadWorld = EngineHooks().LoadWorld;
    if (loadWorld) {
        loadWorld = [earlier = std::move(loadWorld)] {
            earlier();
            LoadWorldDefinition();
        };
    } else {
        loadWorld = LoadWorldDefinition;
    }
    InitializeScriptHost();
    // Collision outlines of the scene trees (buttons, puzzle pieces) draw on every screen, not
    // only over the world: the line picture is known from the start.
    SceneImages().lineSegment = &LineSegment;
    InstallDebugLineDrawer();
}
