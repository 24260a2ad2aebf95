// Mouse cursors: each entry keeps its sprite (for the painted cursor) and a system colour
// cursor built from it (for the hardware cursor).

#include "platform/render/cursor.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "base/log.h"
#include "platform/main_thread.h"
#include "platform/render/drawing.h"

// Keeps MAX_MOUSE cursor entries in one function-local module, and each entry holds a decoded
// sprite plus an SDL colour cursor built from it. LoadMouseCursor decodes on the calling thread
// and hands installation to RunOnMainThread. RenderMouse applies the current entry's cursor each
// frame and falls back to a lazily made system arrow; PaintMouseCursor draws the sprite instead
// when the game paints its own cursor. SetMouseCursor only changes the index RenderMouse reads.
// FreeMouseCursors switches SDL back to its default cursor before releasing the handles.
const TGameCursorInfo GAME_CURSORS[CURSOR_MAX] = {
    {CURSOR_NONE, "data\\cursors\\Pointer.png", 26, 35, 0, 0},
    {CURSOR_TALK, "data\\cursors\\talk\\3.png", 64, 64, 32, 32},
    {CURSOR_LEFT, "data\\cursors\\left\\0.png", 65, 27, 32, 13},
    {CURSOR_RIGHT, "data\\cursors\\right\\0.png", 65, 27, 32, 13},
    {CURSOR_UP, "data\\cursors\\up\\0.png", 27, 65, 13, 32},
    {CURSOR_DOWN, "data\\cursors\\down\\0.png", 27, 65, 13, 32},
    {CURSOR_VIGNETTE, "data\\cursors\\vignette\\0.png", 45, 45, 22, 22},
    {CURSOR_UP_RIGHT, "data\\cursors\\upright\\0.png", 51, 46, 25, 23},
    {CURSOR_DOWN_RIGHT, "data\\cursors\\downright\\0.png", 51, 46, 25, 23},
    {CURSOR_DOWN_LEFT, "data\\cursors\\downleft\\0.png", 51, 46, 25, 23},
    {CURSOR_UP_LEFT, "data\\cursors\\upleft\\0.png", 51, 46, 25, 23},
    {CURSOR_IN, "data\\cursors\\in\\0.png", 59, 29, 29, 14},
    {CURSOR_OUT, "data\\cursors\\out\\0.png", 86, 25, 43, 12},
    {CURSOR_PUZZLE, "data\\cursors\\puzzle\\0.png", 32, 38, 16, 19},
    {CURSOR_HAND, "data\\cursors\\hand\\0.png", 38, 41, 4, 7},
    {CURSOR_EXITPAINTING, "data_i18n\\cursors\\exitpainting\\0.png", 106, 44, 53, 22},
    {CURSOR_POINTER, "data\\cursors\\Pointer.png", 26, 35, 0, 0},
};

namespace {

// Lets unique_ptr release SDL cursors through SDL_FreeCursor, so resetting a handle frees the SDL
// object.
struct CursorDeleter {
    void operator()(SDL_Cursor* cursor) const { SDL_FreeCursor(cursor); }
};
using CursorPtr = std::unique_ptr<SDL_Cursor, CursorDeleter>;

// The handle is empty when the image failed to load or the clamped size came out empty;
// RenderMouse then shows the system arrow for this entry.
struct TMouseCursor {
    TSprite sprite;
    int safeModeCursorID = 0;
    CursorPtr handle;
};

// currentCursor indexes entries and stays in 0..MAX_MOUSE-1 because SetMouseCursor rejects other
// values; systemArrow is created only when an entry without a handle is shown.
struct TCursorModule {
    std::array<TMouseCursor, MAX_MOUSE> entries;
    int currentCursor = 0;
    bool cursorShown = true;
    CursorPtr systemArrow;
};

// A function-local static, so the module is built on first use; every function here reaches cursor
// state only through it.
TCursorModule& C() {
    static TCursorModule module;
    return module;
}

// A colour cursor from the sprite; the requested size never exceeds the image.
CursorPtr BuildCursor(const TSprite& sprite, int width, int height, int hotX, int hotY) {
    width = std::min(width, sprite.Width);
    height = std::min(height, sprite.Height);
    // An empty sprite or a non-positive requested size gives no cursor.
    if (width <= 0 || height <= 0) return nullptr;
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr) return nullptr;
    for (int y = 0; y < height; ++y) {
        // Rows are addressed by the surface pitch, which may be larger than width * 4.
        auto* row = static_cast<uint8_t*>(surface->pixels) + y * surface->pitch;
        for (int x = 0; x < width; ++x) {
            // The source index uses the full sprite width, not the clamped width, because sprite
            // rows are stored at full length: colour is 3 bytes a pixel and alpha 1. For example,
            // pixel (2, 1) of a 26-wide sprite is i = 28, colour bytes 84..86, alpha byte 28.
            const size_t i = static_cast<size_t>(y) * sprite.Width + x;
            row[x * 4] = sprite.ColorData[i * 3];
            row[x * 4 + 1] = sprite.ColorData[i * 3 + 1];
            row[x * 4 + 2] = sprite.ColorData[i * 3 + 2];
            row[x * 4 + 3] = sprite.AlphaData[i];
        }
    }
    // The hotspot is pulled inside the image, so a hotspot of 32 on a 20-pixel-wide image becomes
    // 19.
    hotX = std::clamp(hotX, 0, width - 1);
    hotY = std::clamp(hotY, 0, height - 1);
    CursorPtr cursor(SDL_CreateColorCursor(surface, hotX, hotY));
    // The surface is freed whether or not SDL made the cursor; a null result leaves the returned
    // pointer empty.
    SDL_FreeSurface(surface);
    return cursor;
}

}  // namespace

void LoadMouseCursor(std::string_view Colorfilename, int ID, int safeModeCursorID, int width,
                     int height, int xHotspot, int yHotspot) {
    // Out-of-range IDs are ignored and nothing is queued.
    if (ID < 0 || ID >= MAX_MOUSE) return;
    // The pixels may be decoded on the loading thread; the system cursor is an SDL video object
    // and is made on the main thread, which also installs the entry.
    auto sprite = std::make_shared<TSprite>();
    // False when decoding failed or produced no pixels.
    const bool loaded = LoadSpritePNGorJPGWithAlpha(Colorfilename, *sprite) && sprite->HasPixels();
    RunOnMainThread([=] {
        TMouseCursor& entry = C().entries[static_cast<size_t>(ID)];
        entry.safeModeCursorID = safeModeCursorID;
        // The old handle is dropped before the result is checked, so a failed load leaves this
        // entry without a colour cursor, and RenderMouse then shows the arrow.
        entry.handle.reset();
        if (!loaded) return;
        // Moves the decoded pixels into the entry instead of copying them; the cursor is then
        // built from the entry's own sprite.
        entry.sprite = std::move(*sprite);
        entry.handle = BuildCursor(entry.sprite, width, height, xHotspot, yHotspot);
    });
}

void LoadGameCursors() {
    for (const TGameCursorInfo& info : GAME_CURSORS) {
        // Every table row goes through LoadMouseCursor with safe-mode ID 0; CURSOR_NONE and
        // CURSOR_POINTER load the same image and hotspot.
        LoadMouseCursor(info.Image, info.ID, 0, info.Width, info.Height, info.HotX, info.HotY);
    }
}

void FreeMouseCursors() {
    auto& c = C();
    // SDL is switched to its default cursor first, so it is not left using a cursor freed below;
    // this is skipped when video is not initialised.
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_SetCursor(SDL_GetDefaultCursor());
    for (TMouseCursor& entry : c.entries) {
        entry.handle.reset();
        DisposeSprite(entry.sprite);
    }
    // RenderMouse recreates the arrow the next time an entry without a handle is shown.
    c.systemArrow.reset();
}

void ShowMouse(bool value) {
    auto& c = C();
    // Unchanged requests make no SDL call. The flag is still updated without video, so RenderMouse
    // honours it later.
    if (c.cursorShown == value) return;
    c.cursorShown = value;
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_ShowCursor(value ? SDL_ENABLE : SDL_DISABLE);
}

void SetMouseCursor(int ID) {
    // Invalid IDs leave the current cursor unchanged.
    if (ID < 0 || ID >= MAX_MOUSE) return;
    C().currentCursor = ID;
}

int GetMouseCursor() {
    return C().currentCursor;
}

void RenderMouse() {
    auto& c = C();
    // A hidden cursor or uninitialised video means no SDL cursor work this frame.
    if (!c.cursorShown || SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
    TMouseCursor& entry = c.entries[static_cast<size_t>(c.currentCursor)];
    if (entry.handle) {
        // SDL_SetCursor is called only when the cursor differs, so an unchanged cursor is not
        // reset every frame.
        if (SDL_GetCursor() != entry.handle.get()) SDL_SetCursor(entry.handle.get());
        return;
    }
    // No colour cursor for this entry: the system arrow stands in.
    if (!c.systemArrow) c.systemArrow.reset(SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW));
    // If SDL could not create the arrow, systemArrow stays empty and creation is retried on the
    // next call.
    if (c.systemArrow && SDL_GetCursor() != c.systemArrow.get()) SDL_SetCursor(c.systemArrow.get());
}

TSprite* GetMouseCursorSprite(int ID) {
    if (ID < 0 || ID >= MAX_MOUSE) return nullptr;
    // Points into the static module, so the pointer outlives any single load; the sprite may still
    // be empty.
    return &C().entries[static_cast<size_t>(ID)].sprite;
}

void PaintMouseCursor(int ID, float x, float y) {
    TSprite* sprite = GetMouseCursorSprite(ID);
    // A sprite that never loaded, or was disposed by FreeMouseCursors, draws nothing.
    if (sprite == nullptr || !sprite->HasPixels()) return;
    // Dividing by 1024 and 768 gives the natural pixel size in normalised units; the 26 by 35
    // pointer becomes about 0.0254 by 0.0456, drawn at alpha 1 and unsmoothed.
    RenderSprite(x, y, sprite->Width / 1024.0f, sprite->Height / 768.0f, 1, false,
                 *sprite);
}
