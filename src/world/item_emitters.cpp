/*
 * Drives the particle emitters that an item names in its slots. The world hooks pass an item
 * index, and LiveItem turns it into the live item. The update and render paths then take the
 * slot's emitter name and send position, rotation, scale, opacity and time to the particle engine
 * under that name. A missing engine, a bad item index, a bad slot or an empty slot name makes a
 * call do nothing.
 */
#include "world/item_emitters.h"

#include <numbers>
#include <string>

#include "toolkit/particles/particle_engine.h"
#include "world/level_file.h"
#include "world/world_constants.h"
#include "world/world_hooks.h"

namespace {

// Render offsets arrive normalised, and multiplying by this logical screen size gives pixels: a
// view offset of 0.5 becomes 512 across and 384 down.
constexpr float LOGICAL_WIDTH = 1024;
constexpr float LOGICAL_HEIGHT = 768;

// Item angles are in radians and the engine takes degrees, so pi/2 gives 90.
float Degrees(float vRadians) {
    return vRadians * 180.0f / std::numbers::pi_v<float>;
}

// The emitter name of a slot, or "" for a bad slot or an empty one.
std::string SlotName(const TItemCoreStuff& vItem, int vSlot) {
    if (vSlot < 0 || vSlot >= ITEM_MAX_NUM_PARTICLE_EMITTERS) return {};
    return vItem.m_Emitters[static_cast<size_t>(vSlot)].Str();
}

const TItemCoreStuff* LiveItem(int vItemID) {
    if (vItemID < 0 || vItemID >= static_cast<int>(level.item.size())) return nullptr;
    return &level.item[static_cast<size_t>(vItemID)];
}

}  // namespace

void UpdateItemEmitter(const TItemCoreStuff& vItem, int vSlot, float vX, float vY,
                       float vElaspedTime) {
    TParticleEngine* engine = GetParticleEngine();
    const std::string name = SlotName(vItem, vSlot);
    // Returning on an empty name also guards the slot index used below, since SlotName gives ""
    // for a slot outside the arrays.
    if (engine == nullptr || name.empty()) return;
    engine->SetEmitterPosition(name, vX, vY);
    if (vItem.m_EmitterInheritItemRotation[static_cast<size_t>(vSlot)])
        engine->SetEmitterRotation(name, Degrees(vItem.Angle));
    engine->UpdateEmitter(name, vElaspedTime);
}

void RenderItemEmitter(const TItemCoreStuff& vItem, int vSlot, float vXView, float vYView) {
    TParticleEngine* engine = GetParticleEngine();
    const std::string name = SlotName(vItem, vSlot);
    if (engine == nullptr || name.empty()) return;
    const auto slot = static_cast<size_t>(vSlot);
    engine->SetEmitterTransitionOffsetPosition(name, vXView * LOGICAL_WIDTH,
                                               vYView * LOGICAL_HEIGHT);
    if (vItem.m_EmitterInheritItemRotation[slot])
        engine->SetEmitterRotation(name, Degrees(vItem.Angle));
    if (vItem.m_EmitterInheritItemScale[slot])
        engine->SetEmitterItemScale(name, vItem.SizeX, vItem.SizeY);
    if (vItem.m_EmitterInheritItemAlpha[slot]) engine->SetEmitterItemAlpha(name, vItem.Alpha);
    engine->Render(name);
}

void InstallItemEmitterHooks() {
    TWorldHooks& hooks = WorldHooks();
    hooks.updateItemEmitter = [](int vItemID, int vSlot, float vX, float vY, float vElapsed) {
        if (const TItemCoreStuff* item = LiveItem(vItemID))
            UpdateItemEmitter(*item, vSlot, vX, vY, vElapsed);
    };
    hooks.renderItemEmitter = [](int vItemID, int vSlot, bool, float vXView, float vYView) {
        if (const TItemCoreStuff* item = LiveItem(vItemID))
            RenderItemEmitter(*item, vSlot, vXView, vYView);
    };
}
