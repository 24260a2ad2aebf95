#pragma once
// Mouse and keyboard as a poll-style picture, refreshed once per frame by PollEvents from the
// window's event queue (and from scripted events queued by the program, for headless runs):
// the mouse in window pixels, the three buttons, the wheel, one-frame click events, which keys
// are held, and whether the window is active. Key codes are the classic windowing-library codes
// (Up 273, F4 285, left Alt 308...). Main thread only.

#include <cstdint>
#include <string>
#include <vector>

struct TMouse {
    int X = 0;
    int Y = 0;
    bool Left = false;
    bool Right = false;
    bool Middle = false;
    int Scroll = 0;  // 1 after a wheel step up, -1 after a step down
};

struct TKeyBoard {
    const bool* KeyState = nullptr;  // indexed by key code, KEY_CODE_COUNT entries
    uint32_t ModKeys = 0;
};

inline constexpr int KEY_CODE_COUNT = 512;
inline constexpr int KEY_BACKSPACE = 8;
inline constexpr int KEY_TAB = 9;
inline constexpr int KEY_RETURN = 13;
inline constexpr int KEY_ESCAPE = 27;
inline constexpr int KEY_SPACE = 32;
inline constexpr int KEY_BACKQUOTE = 96;
inline constexpr int KEY_DELETE = 127;
inline constexpr int KEY_UP = 273;
inline constexpr int KEY_DOWN = 274;
inline constexpr int KEY_RIGHT = 275;
inline constexpr int KEY_LEFT = 276;
inline constexpr int KEY_F1 = 282;
inline constexpr int KEY_F4 = 285;
inline constexpr int KEY_RSHIFT = 303;
inline constexpr int KEY_LSHIFT = 304;
inline constexpr int KEY_RCTRL = 305;
inline constexpr int KEY_LCTRL = 306;
inline constexpr int KEY_RALT = 307;
inline constexpr int KEY_LALT = 308;

// The event type number of a quit request, for CheckEvent.
inline constexpr int EVENT_QUIT = 12;

// One input event in the program's own terms, from the window system or from a script.
struct TInputEvent {
    enum class Kind {
        MouseMove,
        ButtonDown,
        ButtonUp,
        KeyDown,
        KeyUp,
        FocusLost,
        FocusGained,
        Hidden,
        Shown,
        MouseEnter,
        MouseLeave,
        Quit,
    };
    Kind Type = Kind::MouseMove;
    int X = 0;  // mouse events: window pixels
    int Y = 0;
    int Button = 0;     // 1 left, 2 middle, 3 right, 4 wheel up, 5 wheel down
    int Key = 0;        // key events: key code
    int Character = 0;  // key down: the character it types (0 when none)
    int ScanCode = 0;   // key events: identifies the physical key
};

// Clicks and the window state, read by the frame loop and cleared by it every frame.
extern bool _LeftButtonClick;
extern bool _MiddleButtonClick;
extern bool _RightButtonClick;
extern bool _AnticipatedLeftButtonClick;

// Drains the window's event queue and the scripted events into the picture.
void PollEvents();
// Adds an event for the next PollEvents (scripted input, tests).
void QueueInputEvent(const TInputEvent& event);
// Whether PollEvents also reads the window system's queue (off for tests without SDL).
void SetSystemEventsEnabled(bool enabled);
// A headless run has nobody to take the focus away: the window system's focus and visibility
// reports are then ignored, and only scripted ones make the window inactive.
void SetWindowSystemFocusIgnored(bool ignored);
// Back to the start-of-process state (nothing held, window active).
void ResetInput();

void GetMouseInput(TMouse& mouse);
void GetKeyboardInput(TKeyBoard& keyboard);
bool GetSystemKeyState(int key);
// Forces the key to "up" until it is pressed again.
void ClearSystemKeyState(int key);
// Text keys by character code: held, or released during the previous poll.
bool GetKeyState(int index);
// Character codes released during the last poll.
const std::vector<int>& GetKeyUpEvents();
bool isWindowActive();
bool HasMouseFocus();
bool HasInputFocus();
// Whether the last event of the last poll had that type (EVENT_QUIT...).
bool CheckEvent(int EventID);
// Whether a quit request arrived during the last poll, whatever came after it.
bool QuitRequested();
void SetMousePos(int x, int y);

// The rectangle of the game picture inside the window, in window pixels. The renderer calls
// this whenever the window or the mode changes; the mouse is normalised over it.
void SetPictureArea(int x, int y, int width, int height, int windowWidth, int windowHeight);

struct TPictureArea {
    int X = 0;
    int Y = 0;
    int Width = 1024;
    int Height = 768;
    int WindowWidth = 1024;
    int WindowHeight = 768;
};
TPictureArea GetPictureArea();

// Key codes by name ("a", "escape", "f4", "lalt"...) or in decimal; -1 when unknown.
int KeyCodeFromName(const std::string& name);
