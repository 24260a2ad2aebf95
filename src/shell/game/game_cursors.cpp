/*
 * Keeps four talk-cursor frames, loaded from numbered files, and answers the scene's cursor
 * queries from them. Every other cursor kind falls back to the shared mouse cursor sprites.
 */
#include "shell/game/game_cursors.h"

#include <array>
#include <string>

#include "platform/render/cursor.h"
#include "platform/render/sprite.h"

namespace {

constexpr int TALK_FRAMES = 4;
constexpr int TALK_FRAME_DELAY = 400;

std::array<TSprite, TALK_FRAMES>& TalkFrames() {
    static std::array<TSprite, TALK_FRAMES> frames;
    return frames;
}

}  // namespace

void LoadSceneCursorFrames() {
    for (int f = 0; f < TALK_FRAMES; ++f) {
        TSprite& frame = TalkFrames()[static_cast<std::size_t>(f)];
        // Frames that already have pixels are skipped, so repeated calls load only the missing
        // ones.
        if (frame.HasPixels()) continue;
        LoadSpritePNGorJPGWithAlpha("data\\cursors\\talk\\" + std::to_string(f) + ".png", frame);
    }
}

void FreeSceneCursorFrames() {
    for (TSprite& frame : TalkFrames()) DisposeSprite(frame);
}

// A talk frame is returned only if it is loaded. Otherwise an in-range kind gets its single cursor
// sprite, and an out-of-range kind gets null.
TSprite* SceneCursorFrame(int cursorID, int frame) {
    if (cursorID == CURSOR_TALK && frame >= 0 && frame < TALK_FRAMES &&
        TalkFrames()[static_cast<std::size_t>(frame)].HasPixels()) {
        return &TalkFrames()[static_cast<std::size_t>(frame)];
    }
    if (cursorID < 0 || cursorID >= CURSOR_MAX) return nullptr;
    // Kind 0 is "no special cursor": the pointer.
    return GetMouseCursorSprite(cursorID == CURSOR_NONE ? CURSOR_POINTER : cursorID);
}

int SceneCursorFrameCount(int cursorID) {
    // Only frame 0 is checked: if it is loaded, all four frames are reported.
    return cursorID == CURSOR_TALK && TalkFrames()[0].HasPixels() ? TALK_FRAMES : 1;
}

int SceneCursorFrameDelay(int cursorID) {
    return cursorID == CURSOR_TALK ? TALK_FRAME_DELAY : 0;
}

void SelectSystemCursor(int cursorID) {
    SetMouseCursor(cursorID == CURSOR_NONE ? CURSOR_POINTER : cursorID);
    RenderMouse();
}
