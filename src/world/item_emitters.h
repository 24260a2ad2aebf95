#pragma once
// The particle emitters named in an item's emitter slots, as the world update and the scene
// rendering drive them: the emitters live in the particle engine under those names (made by the
// item's script), and the item places, steps and paints them. A slot naming no running emitter
// is skipped. InstallItemEmitterHooks joins these to the world's hooks.

struct TItemCoreStuff;

// World update: the slot's emitter moves to (vX, vY) (logical pixels), turns with the item when
// the slot says so, and steps by vElaspedTime ms.
void UpdateItemEmitter(const TItemCoreStuff& vItem, int vSlot, float vX, float vY,
                       float vElaspedTime);

// Scene rendering: the view offset (normalised) goes to the slot's emitter, with the item's
// rotation, scale and opacity as the slot inherits them; then the emitter is painted.
void RenderItemEmitter(const TItemCoreStuff& vItem, int vSlot, float vXView, float vYView);

// Installs both into WorldHooks() for the items of the live screen set.
void InstallItemEmitterHooks();
