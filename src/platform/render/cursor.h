#pragma once
// Mouse cursors: images made into system colour cursors, or painted by the game itself when
// the hardware cursor setting is off.

#include <string_view>

#include "platform/render/sprite.h"

inline constexpr int MAX_MOUSE = 32;

inline constexpr int CURSOR_NONE = 0;
inline constexpr int CURSOR_TALK = 1;
inline constexpr int CURSOR_LEFT = 2;
inline constexpr int CURSOR_RIGHT = 3;
inline constexpr int CURSOR_UP = 4;
inline constexpr int CURSOR_DOWN = 5;
inline constexpr int CURSOR_VIGNETTE = 6;
inline constexpr int CURSOR_UP_RIGHT = 7;
inline constexpr int CURSOR_DOWN_RIGHT = 8;
inline constexpr int CURSOR_DOWN_LEFT = 9;
inline constexpr int CURSOR_UP_LEFT = 10;
inline constexpr int CURSOR_IN = 11;
inline constexpr int CURSOR_OUT = 12;
inline constexpr int CURSOR_PUZZLE = 13;
inline constexpr int CURSOR_HAND = 14;
inline constexpr int CURSOR_EXITPAINTING = 15;
inline constexpr int CURSOR_POINTER = 16;
inline constexpr int CURSOR_MAX = 17;
inline constexpr int CURSOR_MAXFRAMES = 16;

struct TGameCursorInfo {
    int ID;
    const char* Image;
    int Width, Height;
    int HotX, HotY;
};
// The game's cursors, loaded at start-up with LoadGameCursors.
extern const TGameCursorInfo GAME_CURSORS[CURSOR_MAX];

// Either thread: the picture is decoded at once, the entry installed on the main thread.
void LoadMouseCursor(std::string_view Colorfilename, int ID, int safeModeCursorID, int width,
                     int height, int xHotspot, int yHotspot);
void LoadGameCursors();
void FreeMouseCursors();
void ShowMouse(bool value);
void SetMouseCursor(int ID);
int GetMouseCursor();
// Sets the system cursor to the current entry when the system cursor is shown.
void RenderMouse();
// Paints a cursor entry's sprite at its natural size with its top-left at (x, y), in the
// renderer's normalised units: the game's own cursor while the system one is hidden.
void PaintMouseCursor(int ID, float x, float y);
// The sprite of a cursor entry, for the game's own painted cursor; nullptr when out of range.
TSprite* GetMouseCursorSprite(int ID);
