/*
 * Loads gameFont and draws the digits and "%" once into a cleared frame, using the open frame if
 * there is one, else opening and closing its own.
 */
#include "shell/app/game_font.h"

#include "platform/render/renderer.h"

TFont gameFont;

void LoadGameFont() {
    LoadTTFFont(GAME_FONT_FILE, 12, 0, 0, 0, 800, 600, 0, 0, false, false, false, true, gameFont);
    const bool ownFrame = !IsRendering();
    if (ownFrame) BeginRendering();
    ClearScreen(0, 0, 0);
    DisplayText(u"0123456789 %", true, gameFont, 0, 0, 1, 1);
    ClearScreen(0, 0, 0);
    if (ownFrame) EndRendering();
}

void FreeGameFont() {
    FreeTTFFont(gameFont);
}
