#pragma once
// The title screen until the main menu exists: the title picture over an empty scene.

// Loads the title picture on the first launch (a missing picture is logged and leaves the
// screen plain).
void LaunchPlainTitle();
void RenderPlainTitle();
void FreePlainTitle();
