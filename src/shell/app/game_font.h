#pragma once
// gameFont: the shell's own font for the loading percentage, the level migration's progress and
// the diagnostic overlay. Loaded at start-up before the loading screen, freed at shut-down with
// the font bank. Main thread only.

#include "platform/fonts/fonts.h"

inline constexpr const char* GAME_FONT_FILE = "data\\font\\KozGoPro-Heavy.ttf";

extern TFont gameFont;

// Loads gameFont (12 points for an 800 by 600 screen, black, outlined) and draws the digits and
// "%" once in a cleared frame, so the loading screen finds them in the glyph cache.
void LoadGameFont();
void FreeGameFont();
