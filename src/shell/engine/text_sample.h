#pragma once
// The text sample of the sample game: on the title screen a hint, and on T a panel that shows
// every font of the font bank, a wrapped story with highlighted words revealed letter by letter,
// a line scrolling through a stencil mask, batched sparkles and the immediate-mode calls
// (rotated and centred padded text). T or Escape closes it. Built on the main thread when first
// shown; main thread only.

// Installs the sample's update and drawing into the engine's hooks. A second call does nothing.
void InstallTextSample();

// Whether the panel is open (for tests).
bool IsTextSampleShown();
