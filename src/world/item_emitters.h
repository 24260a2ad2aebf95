#pragma once
// The particle emitters named in an item's emitter slots, as the world update and the scene
// rendering drive them: the emitters live in the particle engine under those names (made by the
// item's script), and the item places, steps and paints them. A slot naming no running emitter
// is skipped.

struct TItemCoreStuff;

// World update: each named emitter moves to the item's position plus (vDX, vDY) (normalised),
// turns with the item when its slot says so, and steps by vElaspedTime ms.
void UpdateItemEmitters(const TItemCoreStuff& vItem, float vDX, float vDY, float vElaspedTime);

// Scene rendering: the view offset (normalised) goes to every named emitter, with the item's
// rotation, scale and opacity as each slot inherits them; then the emitters painted below the
// item (vAbove false) or above it (vAbove true) are painted.
void RenderItemEmitters(const TItemCoreStuff& vItem, float vXView, float vYView, bool vAbove);
