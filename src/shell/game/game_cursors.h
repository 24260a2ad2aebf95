#pragma once
// The cursor kinds as the scene paints them: frames per kind (the talk cursor has four at
// 400 ms, every other kind one), taken from the mouse cursors loaded at start-up.

struct TSprite;

// Loads the extra talk frames (main thread, once the cursors are loaded).
void LoadSceneCursorFrames();
void FreeSceneCursorFrames();
TSprite* SceneCursorFrame(int cursorID, int frame);
int SceneCursorFrameCount(int cursorID);
int SceneCursorFrameDelay(int cursorID);
void SelectSystemCursor(int cursorID);
