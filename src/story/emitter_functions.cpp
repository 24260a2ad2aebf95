/*
 * Gives item scripts host functions for particle emitters. Each item keeps a fixed array of named
 * emitter slots with four flags per slot. CreateEmitter and DeleteEmitter keep those slots and the
 * particle engine's emitters in step. The start, stop, pause, update and existence calls reach the
 * engine by name alone, and the Set calls change one flag of the first slot holding a name. Slot
 * work always targets the item at ScriptCurrentItem.
 */
#include "story/emitter_functions.h"

#include <string>

#include "base/clock.h"
#include "base/log.h"
#include "toolkit/particles/particle_engine.h"
#include "world/level_file.h"
#include "world/level_setup.h"
#include "world/world_constants.h"

using lumora::script::THostCall;

namespace {

// Item X and Y are scaled by these to place an emitter: X 0.5 and Y 0.25 give 512 and 192.
constexpr float LOGICAL_WIDTH = 1024;
constexpr float LOGICAL_HEIGHT = 768;

// Null when ScriptCurrentItem is negative or past the end of level.item.
TItemCoreStuff* Current() {
    if (ScriptCurrentItem < 0 || ScriptCurrentItem >= static_cast<int>(level.item.size()))
        return nullptr;
    return &level.item[static_cast<size_t>(ScriptCurrentItem)];
}

// The first slot of the current item holding that name, or -1.
int SlotOf(const TItemCoreStuff& vItem, const std::string& vName) {
    // Empty slots never match, and when one name sits in two slots the lower slot wins.
    for (int slot = 0; slot < ITEM_MAX_NUM_PARTICLE_EMITTERS; ++slot)
        if (!vItem.m_Emitters[static_cast<size_t>(slot)].Empty() &&
            vItem.m_Emitters[static_cast<size_t>(slot)] == vName)
            return slot;
    return -1;
}

// Counts occupied slots, not the highest one: names in slots 0 and 3 give 2.
int UsedSlots(const TItemCoreStuff& vItem) {
    int used = 0;
    for (const auto& name : vItem.m_Emitters) used += name.Empty() ? 0 : 1;
    return used;
}

void Bind(lumora::script::TScriptEngine& engine, const char* name,
          lumora::script::THostFunction fn) {
    if (!engine.BindHostFunction(name, std::move(fn)))
        Log.LogError(std::string("Host function not declared: ") + name, "RegisterFunctions");
}

// By name in the particle engine; nothing without an engine.
template <class Action>
void OnEngine(lumora::script::TScriptEngine& engine, const char* name, Action action) {
    // The particle engine is looked up at each call, so binding may come before it exists; with no
    // engine the call does nothing.
    Bind(engine, name, [action](THostCall& call) {
        if (TParticleEngine* particles = GetParticleEngine()) action(*particles, call);
    });
}

// A flag of the first slot holding the name, on the current item.
template <class Flag>
void OnSlot(lumora::script::TScriptEngine& engine, const char* name, Flag flag) {
    Bind(engine, name, [flag](THostCall& call) {
        TItemCoreStuff* item = Current();
        if (item == nullptr) return;
        const int slot = SlotOf(*item, call.Str(0));
        // Argument 1 is written through the reference that flag returns; an unknown name or no
        // current item changes nothing.
        if (slot >= 0) flag(*item, static_cast<size_t>(slot)) = call.Bool(1);
    });
}

void CreateEmitter(THostCall& call) {
    TItemCoreStuff* item = Current();
    const int64_t index = call.Int(6);
    // An index outside 0 .. ITEM_MAX_NUM_PARTICLE_EMITTERS-1, or no current item, ends the call
    // before anything changes.
    if (item == nullptr || index < 0 || index >= ITEM_MAX_NUM_PARTICLE_EMITTERS) return;
    const auto slot = static_cast<size_t>(index);
    const std::string id = call.Str(0);
    TParticleEngine* particles = GetParticleEngine();
    if (!item->m_Emitters[slot].Empty() && particles) {
        // The emitter the slot held goes too, or it would run on unseen under its old name.
        particles->DeleteEmitter(item->m_Emitters[slot].View());
        // Any engine emitter already under the new id goes as well, which frees the name for
        // AddEmitter below; this happens only when the slot was occupied.
        particles->DeleteEmitter(id);
    }
    // The slot takes the name and flags even without a particle engine.
    item->m_Emitters[slot] = id;
    item->m_RenderEmitterAboveItem[slot] = call.Bool(2);
    item->m_EmitterInheritItemRotation[slot] = call.Bool(3);
    item->m_EmitterInheritItemScale[slot] = call.Bool(4);
    item->m_EmitterInheritItemAlpha[slot] = call.Bool(5);
    // Placed on the item at once, so that a start that pre-simulates does it where the world
    // will show the emitter rather than at the screen's corner.
    if (particles && particles->AddEmitter(item->m_Emitters[slot].Str(), call.Str(1)))
        particles->SetEmitterPosition(item->m_Emitters[slot].View(), item->X * LOGICAL_WIDTH,
                                      item->Y * LOGICAL_HEIGHT);
    // Recounted rather than incremented, since reusing an occupied slot leaves the count
    // unchanged.
    item->m_NumEmitters = UsedSlots(*item);
}

void DeleteEmitter(THostCall& call) {
    const std::string id = call.Str(0);
    if (TItemCoreStuff* item = Current()) {
        const int slot = SlotOf(*item, id);
        if (slot >= 0) {
            // Only the first matching slot is cleared; its flags stay until CreateEmitter rewrites
            // them.
            item->m_Emitters[static_cast<size_t>(slot)].Clear();
            item->m_NumEmitters = UsedSlots(*item);
        }
    }
    // Runs even when no current item or slot holds the name.
    if (TParticleEngine* particles = GetParticleEngine()) particles->DeleteEmitter(id);
}

}  // namespace

void RegisterEmitterFunctions(lumora::script::TScriptEngine& e) {
    Bind(e, "CreateEmitter", CreateEmitter);
    Bind(e, "DeleteEmitter", DeleteEmitter);
    OnEngine(e, "StartEmitter", [](TParticleEngine& p, THostCall& c) { p.StartEmitter(c.Str(0)); });
    OnEngine(e, "StopEmitter", [](TParticleEngine& p, THostCall& c) { p.StopEmitter(c.Str(0)); });
    OnEngine(e, "PauseEmitter", [](TParticleEngine& p, THostCall& c) { p.PauseEmitter(c.Str(0)); });
    OnEngine(e, "UpdateEmitter", [](TParticleEngine& p, THostCall& c) {
        // Advances the emitter by FRAME_ELAPSED_TIME.
        p.UpdateEmitter(c.Str(0), FRAME_ELAPSED_TIME);
    });
    Bind(e, "DoesEmitterExist", [](THostCall& c) {
        const TParticleEngine* particles = GetParticleEngine();
        c.ReturnBool(particles != nullptr && particles->HasEmitter(c.Str(0)));
    });
    OnSlot(e, "SetRenderEmitterAboveItem",
           [](TItemCoreStuff& it, size_t s) -> bool& { return it.m_RenderEmitterAboveItem[s]; });
    OnSlot(e, "SetEmitterInheritRotation", [](TItemCoreStuff& it, size_t s) -> bool& {
        return it.m_EmitterInheritItemRotation[s];
    });
    OnSlot(e, "SetEmitterInheritScale",
           [](TItemCoreStuff& it, size_t s) -> bool& { return it.m_EmitterInheritItemScale[s]; });
    OnSlot(e, "SetEmitterInheritAlpha",
           [](TItemCoreStuff& it, size_t s) -> bool& { return it.m_EmitterInheritItemAlpha[s]; });
    Bind(e, "CreateParticles", [](THostCall&) {});
}
