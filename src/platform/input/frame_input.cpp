/*
 * Turns the input layer's raw state into the per-frame values the game reads. UpdateFrameMouse
 * takes the mouse from GetMouseInput, maps it over the picture area, and derives speed and the
 * previous frame's button states. UpdateFrameKeys polls a fixed table of keys through
 * GetSystemKeyState and raises each key's flag for one update when the key is released. Click
 * flags are copied from the input layer's globals, which ClearFrameClicks resets at the end of the
 * frame, so the copy has to happen before that clear.
 */
#include "platform/input/frame_input.h"

#include <array>

#include "platform/input/input.h"

float xmouse = 0, ymouse = 0;
float prevXMouse = 0, prevYMouse = 0, speedXMouse = 0, speedYMouse = 0;
bool leftButton = false, rightButton = false, middleButton = false;
bool prevleftButton = false, prevrightButton = false, prevmiddleButton = false;
bool leftClick = false, rightClick = false, middleClick = false;
bool ScrollUpClick = false, ScrollDownClick = false;
float wideScreenBarWidth = 0;

bool AKeyPressed, BKeyPressed, CKeyPressed, DKeyPressed, EKeyPressed, FKeyPressed, GKeyPressed,
    HKeyPressed, IKeyPressed, JKeyPressed, KKeyPressed, LKeyPressed, MKeyPressed, NKeyPressed,
    OKeyPressed, PKeyPressed, QKeyPressed, RKeyPressed, SKeyPressed, TKeyPressed, UKeyPressed,
    VKeyPressed, WKeyPressed, XKeyPressed, YKeyPressed, ZKeyPressed;
bool TildaPressed, leftKeyPressed, rightKeyPressed, upKeyPressed, downKeyPressed, tabKeyPressed,
    ESCKeyPressed, CTRLKeyPressed;

namespace {

// One watched key: the flag it drives, the classic codes that count as that key, and whether it
// was down at the previous update.
struct TFrameKey {
    bool* Pressed;
    int Code;
    int AlternateCode;  // -1 when the event has one key only
    bool PrevStatus = false;
};

// In the order the frame examines them: a..z, back-quote, Left, Right, Up, Down, Tab, Escape, Ctrl.
std::array<TFrameKey, 34>& FrameKeys() {
    // The order of entries is the order UpdateFrameKeys and ResetFrameInput walk them; the array
    // size must match the entry count.
    static std::array<TFrameKey, 34> keys = {{
        {&AKeyPressed, 'a', -1},
        {&BKeyPressed, 'b', -1},
        {&CKeyPressed, 'c', -1},
        {&DKeyPressed, 'd', -1},
        {&EKeyPressed, 'e', -1},
        {&FKeyPressed, 'f', -1},
        {&GKeyPressed, 'g', -1},
        {&HKeyPressed, 'h', -1},
        {&IKeyPressed, 'i', -1},
        {&JKeyPressed, 'j', -1},
        {&KKeyPressed, 'k', -1},
        {&LKeyPressed, 'l', -1},
        {&MKeyPressed, 'm', -1},
        {&NKeyPressed, 'n', -1},
        {&OKeyPressed, 'o', -1},
        {&PKeyPressed, 'p', -1},
        {&QKeyPressed, 'q', -1},
        {&RKeyPressed, 'r', -1},
        {&SKeyPressed, 's', -1},
        {&TKeyPressed, 't', -1},
        {&UKeyPressed, 'u', -1},
        {&VKeyPressed, 'v', -1},
        {&WKeyPressed, 'w', -1},
        {&XKeyPressed, 'x', -1},
        {&YKeyPressed, 'y', -1},
        {&ZKeyPressed, 'z', -1},
        {&TildaPressed, KEY_BACKQUOTE, -1},
        {&leftKeyPressed, KEY_LEFT, -1},
        {&rightKeyPressed, KEY_RIGHT, -1},
        {&upKeyPressed, KEY_UP, -1},
        {&downKeyPressed, KEY_DOWN, -1},
        {&tabKeyPressed, KEY_TAB, -1},
        {&ESCKeyPressed, KEY_ESCAPE, -1},
        {&CTRLKeyPressed, KEY_LCTRL, KEY_RCTRL},
    }};
    return keys;
}

// Position along one axis over the picture: the bands read as its edges.
float Normalise(int position, int start, int length, int windowLength) {
    // With no band (start 0 or less) the position is divided by the whole window. Example: a
    // 1280-wide window with a 160 band and a 960 picture maps 100 to 0, 1200 (past 1280 - 160 =
    // 1120) to 1, and 640 to (640 - 160) / 960 = 0.5. The far band is taken to be as wide as the
    // near one.
    if (start <= 0) return static_cast<float>(position) / static_cast<float>(windowLength);
    if (position <= start) return 0.0f;
    if (position >= windowLength - start) return 1.0f;
    return static_cast<float>(position - start) / static_cast<float>(length);
}

}  // namespace

void UpdateFrameMouse() {
    // The old values are saved before the new read, so speed is the change over this one update
    // only.
    prevXMouse = xmouse;
    prevYMouse = ymouse;
    TMouse mouse;
    GetMouseInput(mouse);
    TPictureArea picture = GetPictureArea();
    wideScreenBarWidth = static_cast<float>(picture.X);
    xmouse = Normalise(mouse.X, picture.X, picture.Width, picture.WindowWidth);
    ymouse = Normalise(mouse.Y, picture.Y, picture.Height, picture.WindowHeight);
    speedXMouse = xmouse - prevXMouse;
    speedYMouse = ymouse - prevYMouse;
    prevleftButton = leftButton;
    prevrightButton = rightButton;
    prevmiddleButton = middleButton;
    leftButton = mouse.Left;
    rightButton = mouse.Right;
    middleButton = mouse.Middle;
    // The input layer keeps Scroll through the poll in which a wheel step arrived, so each step
    // shows here for that poll.
    ScrollUpClick = mouse.Scroll > 0;
    ScrollDownClick = mouse.Scroll < 0;
    leftClick = _LeftButtonClick;
    rightClick = _RightButtonClick;
    middleClick = _MiddleButtonClick;
}

void UpdateFrameKeys() {
    for (TFrameKey& key : FrameKeys()) {
        // Ctrl counts if either Ctrl key is held. Example: a key held over updates 1 to 3 and up
        // at 4 leaves its flag true after update 4 only, and false again after 5.
        bool down = GetSystemKeyState(key.Code) ||
                    (key.AlternateCode >= 0 && GetSystemKeyState(key.AlternateCode));
        *key.Pressed = key.PrevStatus && !down;
        key.PrevStatus = down;
    }
}

void ClearFrameClicks() {
    // The anticipated click is cleared here too, although the frame values never copy it.
    _LeftButtonClick = false;
    _MiddleButtonClick = false;
    _RightButtonClick = false;
    _AnticipatedLeftButtonClick = false;
}

void ClearButtonsForNewScreen() {
    // Only left and right are cleared; the middle button keeps its state.
    leftClick = rightClick = false;
    prevleftButton = prevrightButton = false;
    leftButton = rightButton = false;
}

void ResetFrameInput() {
    xmouse = ymouse = prevXMouse = prevYMouse = speedXMouse = speedYMouse = 0;
    leftButton = rightButton = middleButton = false;
    prevleftButton = prevrightButton = prevmiddleButton = false;
    leftClick = rightClick = middleClick = false;
    ScrollUpClick = ScrollDownClick = false;
    wideScreenBarWidth = 0;
    // Clearing PrevStatus means a key held through the reset fires only after some later update
    // has seen it down.
    for (TFrameKey& key : FrameKeys()) {
        *key.Pressed = false;
        key.PrevStatus = false;
    }
}
