#pragma once
// Joins the world definition and the story's script host to the engine: the engine's
// Initialize reads the world definition, and the world compiles and runs item scripts through
// the host. Hooks installed earlier by other parts are kept and still run first.

// Installs the hooks; call once at start-up before the loading thread creates the engine.
// A second call does nothing.
void InstallWorldWiring();
