#pragma once
// Joins the particle engine to the game engine: made after the scene roots and managers, with
// every emitter template loaded on the loading thread (its files move the loading percentage by
// 30), published through GetParticleEngine, and freed at its place in the shut-down order. The
// world's item emitter slots are joined to it too.

// Installs the hooks; call once at start-up before the loading thread creates the engine.
// A second call does nothing.
void InstallParticleWiring();
