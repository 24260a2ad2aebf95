#pragma once
// Joins the fonts to the program: the font library and the font bank start and stop at their
// places of start-up and shut-down, gameFont is loaded before the loading screen, and the
// diagnostic overlay is drawn at the end of every game frame while `showDebugInfo` is set.

#include <functional>
#include <string>

// Installs the hooks; call once at start-up. A second call does nothing.
void InstallTextWiring();

// Values of the diagnostic overlay that other parts own; an unset one shows 0 or "".
struct TDebugInfoSource {
    std::function<double()> InterfaceBytes;
    std::function<double()> LensBytes;
    std::function<double()> ParticleBytes;
    std::function<int()> EmitterCount;
    std::function<int()> ParticleCount;
    std::function<std::string()> LoadingThreadText;
    std::function<int()> CachedLevelCount;
    std::function<bool()> ToolDrag;
    std::function<std::string()> DebugMessage;
};
TDebugInfoSource& DebugInfoSource();

// The back-quote key toggles the overlay only when this is set (the --debug-info flag), so that
// players never meet it by accident.
void AllowDebugInfoKey(bool allowed);

// The overlay's rows, as drawn (for tests).
void RenderDebugInfoRows();
