/*
 * Keeps the input state that PollEvents builds on each call from SDL events and from events queued
 * by QueueInputEvent. Both sources become TInputEvent and go through Process, which updates one
 * shared TInputState: pointer and buttons, held keys by classic code, typed characters by
 * Windows-1252 code, focus and quit. A button release that follows its press raises one of the
 * global click flags, which the frame layer reads and later clears. Typed characters stay active
 * until their key is released; the release is listed in keyUpEvent for one poll, and the next
 * PollEvents clears those characters and any finished wheel step before reading new events.
 */
#include "platform/input/input.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <array>
#include <deque>
#include <string_view>

#include "base/text.h"

// Set here when a pressed button is released (Space also raises the right one); the frame layer
// copies them and clears them at the end of the frame.
bool _LeftButtonClick = false;
bool _MiddleButtonClick = false;
bool _RightButtonClick = false;
// Raised at the start of a left press, before its release, and only once per press.
bool _AnticipatedLeftButtonClick = false;

namespace {

// A typed character's hold: it stays active until the key with this scancode is released and the
// following poll runs.
struct TTextKey {
    bool active = false;
    int scancode = 0;
};

constexpr int TEXT_KEYS = 256;
// Cap on releases listed per poll; any further releases in the same poll are dropped.
constexpr int MAX_KEY_UP_EVENTS = 256;
// Bits passed to ApplyActivation: input focus changes both activity and focus, while visibility
// changes activity only.
constexpr uint32_t APPSTATE_INPUTFOCUS = 2;
constexpr uint32_t APPSTATE_ACTIVE = 4;

struct TInputState {
    TMouse g_Mouse;
    // Indexed by classic key code.
    std::array<bool, KEY_CODE_COUNT> KeyHeld{};
    uint32_t ModKeys = 0;
    // Indexed by Windows-1252 character, not by key code.
    std::array<TTextKey, TEXT_KEYS> myKey{};
    // Characters whose key was released during the current poll.
    std::vector<int> keyUpEvent;
    // Set by a press seen here, so that a release only counts as a click after one.
    bool _prevLeftButton = false;
    bool _prevMiddleButton = false;
    bool _prevRightButton = false;
    // Limits the anticipated click to one per left press; cleared when the left button is
    // released.
    bool _done_AnticipatedLeftButtonClick = false;
    // A wheel step has ended. Scroll is zeroed at the start of the next poll, not in this one, so
    // the step stays readable for this poll.
    bool doResetScroll = false;
    bool _windowActive = true;
    bool MouseFocus = true;
    bool InputFocus = true;
    // The last activation bits applied; it is only written here.
    uint32_t _LatestApplicationState = 0;
    // The key whose press the window system's text events belong to, and whether it is held.
    int TextScanCode = 0;
    bool TextKeyHeld = false;
    // Event code of the last event processed, compared by CheckEvent.
    int LastEventType = 0;
    // True only for the poll in which a quit arrived.
    bool QuitArrived = false;
    // When false, SDL's queue is left unpolled and only queued events act.
    bool SystemEvents = true;
    // Drops focus and visibility events coming from SDL; queued ones still apply.
    bool IgnoreSystemFocus = false;
    std::deque<TInputEvent> Scripted;
    TPictureArea Picture;
};

// One state for the whole process, created on first use.
TInputState& State() {
    static TInputState state;
    return state;
}

// The classic code of an SDL2 key, or -1 for keys the game never reads.
int ClassicKeyCode(SDL_Keycode key) {
    // Codes 0..255 are kept as they are, since SDL gives character keys their character as
    // keycode.
    if (key >= 0 && key < 256) return key;
    switch (key) {
        case SDLK_UP:
            return KEY_UP;
        case SDLK_DOWN:
            return KEY_DOWN;
        case SDLK_RIGHT:
            return KEY_RIGHT;
        case SDLK_LEFT:
            return KEY_LEFT;
        case SDLK_INSERT:
            return 277;
        case SDLK_HOME:
            return 278;
        case SDLK_END:
            return 279;
        case SDLK_PAGEUP:
            return 280;
        case SDLK_PAGEDOWN:
            return 281;
        case SDLK_RSHIFT:
            return KEY_RSHIFT;
        case SDLK_LSHIFT:
            return KEY_LSHIFT;
        case SDLK_RCTRL:
            return KEY_RCTRL;
        case SDLK_LCTRL:
            return KEY_LCTRL;
        case SDLK_RALT:
            return KEY_RALT;
        case SDLK_LALT:
            return KEY_LALT;
        case SDLK_KP_ENTER:
            return 271;
        default:
            break;
    }
    // SDL numbers F1..F12 consecutively, so F5 gives KEY_F1 + 4.
    if (key >= SDLK_F1 && key <= SDLK_F12) return KEY_F1 + (key - SDLK_F1);
    return -1;
}

// The next code point of UTF-8 text, advancing `at`; U+FFFD for a malformed sequence.
char32_t NextCodePoint(std::string_view text, size_t& at) {
    // Needs at < text.size(). A bad lead byte consumes only itself. A broken sequence stops before
    // the offending byte, which the next call reads again as a lead byte.
    const auto lead = static_cast<unsigned char>(text[at++]);
    if (lead < 0x80) return lead;
    int length = 0;
    char32_t code = 0;
    // Example: C3 A9 gives length 1 and code 3, then (3 << 6) | 0x29 = 0xE9.
    if ((lead & 0xE0) == 0xC0) {
        length = 1;
        code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 2;
        code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 3;
        code = lead & 0x07;
    } else {
        return 0xFFFD;
    }
    for (int i = 0; i < length; ++i) {
        if (at >= text.size()) return 0xFFFD;
        const auto next = static_cast<unsigned char>(text[at]);
        if ((next & 0xC0) != 0x80) return 0xFFFD;
        code = (code << 6) | (next & 0x3F);
        ++at;
    }
    return code;
}

// The Windows-1252 byte of a typed character, or 0 when the code page lacks it or it is a
// control character (those keys are recorded from their key-down instead).
int TextCode1252(char32_t code) {
    // Control and C1 codes give 0. U+00A0..U+00FF map to the same byte, because Latin-1 and
    // Windows-1252 agree there.
    if (code < 0x20 || code == 0x7F || (code >= 0x80 && code < 0xA0)) return 0;
    if (code < 0x100) return static_cast<int>(code);
    // Any other code point is searched for among the bytes 0x80..0x9F through CodePoint1252.
    for (int byte = 0x80; byte < 0xA0; ++byte) {
        if (lumora::CodePoint1252(static_cast<unsigned char>(byte)) == code) return byte;
    }
    return 0;
}

// The character a key-down records by itself. Keys that type something are recorded from the
// text event that follows, which knows Shift, AltGr, Caps Lock and dead keys; without text input
// only the key's own letter is known.
int CharacterOf(SDL_Keycode key, uint16_t mod) {
    // Only ASCII keys record a character here.
    if (key <= 0 || key >= 128) return 0;
    const bool typesText = key >= 32 && key != 127;
    // With text input on, printable keys wait for their text event; control keys such as Return,
    // Backspace or Delete are still recorded here.
    if (typesText && SDL_IsTextInputActive()) return 0;
    // Shift and Caps Lock cancel each other, so both held gives lowercase. Only letters change
    // case, so Shift with '1' records '1'.
    bool upper = ((mod & KMOD_SHIFT) != 0) != ((mod & KMOD_CAPS) != 0);
    if (upper && key >= 'a' && key <= 'z') return key - 32;
    return key;
}

// Example: FocusLost clears both _windowActive and InputFocus, while Hidden clears _windowActive
// alone.
void ApplyActivation(TInputState& state, uint32_t bits, bool gain) {
    state._LatestApplicationState = bits;
    if ((bits & APPSTATE_ACTIVE) != 0) state._windowActive = gain;
    if ((bits & APPSTATE_INPUTFOCUS) != 0) {
        state._windowActive = gain;
        state.InputFocus = gain;
    }
}

void ButtonDown(TInputState& state, int button) {
    TMouse& mouse = state.g_Mouse;
    // Buttons 4 and 5 are wheel steps: they set Scroll and never raise a click.
    switch (button) {
        case 1:
            mouse.Left = true;
            state._prevLeftButton = true;
            if (!state._done_AnticipatedLeftButtonClick) {
                _AnticipatedLeftButtonClick = true;
                state._done_AnticipatedLeftButtonClick = true;
            }
            break;
        case 2:
            mouse.Middle = true;
            state._prevMiddleButton = true;
            break;
        case 3:
            mouse.Right = true;
            state._prevRightButton = true;
            break;
        case 4:
            mouse.Scroll = 1;
            break;
        case 5:
            mouse.Scroll = -1;
            break;
        default:
            break;
    }
}

void ButtonUp(TInputState& state, int button) {
    TMouse& mouse = state.g_Mouse;
    // A release counts as a click only when its press was seen here, so a release with no press
    // (for example after ResetInput) raises nothing.
    switch (button) {
        case 1:
            mouse.Left = false;
            if (state._prevLeftButton) {
                _LeftButtonClick = true;
                state._prevLeftButton = false;
                state._done_AnticipatedLeftButtonClick = false;
            }
            break;
        case 2:
            mouse.Middle = false;
            if (state._prevMiddleButton) {
                _MiddleButtonClick = true;
                state._prevMiddleButton = false;
            }
            break;
        case 3:
            mouse.Right = false;
            if (state._prevRightButton) {
                _RightButtonClick = true;
                state._prevRightButton = false;
            }
            break;
        case 4:
        case 5:
            // Scroll is kept until the next poll starts.
            state.doResetScroll = true;
            break;
        default:
            break;
    }
}

void KeyDown(TInputState& state, const TInputEvent& event) {
    // Codes out of range, such as -1 for untracked keys or text-only presses, leave KeyHeld alone.
    if (event.Key >= 0 && event.Key < KEY_CODE_COUNT) state.KeyHeld[event.Key] = true;
    if (event.Character > 0 && event.Character < TEXT_KEYS) {
        state.myKey[event.Character] = {true, event.ScanCode};
    }
    // Space acts as a right-button press, and its key-up raises the right click.
    if (event.Key == KEY_SPACE) state._prevRightButton = true;
}

void KeyUp(TInputState& state, const TInputEvent& event) {
    if (event.Key >= 0 && event.Key < KEY_CODE_COUNT) state.KeyHeld[event.Key] = false;
    // Every character tied to this scancode ends here, so a key that typed several characters
    // releases them together. They stay active until the next PollEvents clears them.
    for (int code = 0; code < TEXT_KEYS; ++code) {
        const TTextKey& key = state.myKey[code];
        if (key.active && key.scancode == event.ScanCode &&
            state.keyUpEvent.size() < MAX_KEY_UP_EVENTS) {
            state.keyUpEvent.push_back(code);
        }
    }
    if (event.Key == KEY_SPACE && state._prevRightButton) {
        _RightButtonClick = true;
        state._prevRightButton = false;
    }
}

// Button events carry the pointer position; scripted ones may leave it (negative) unchanged.
void MoveTo(TInputState& state, const TInputEvent& event) {
    // Only events whose X or Y is negative leave the pointer where it is.
    if (event.X < 0 || event.Y < 0) return;
    state.g_Mouse.X = event.X;
    state.g_Mouse.Y = event.Y;
}

// Both SDL events and queued events go through this single path.
void Process(TInputState& state, const TInputEvent& event) {
    using Kind = TInputEvent::Kind;
    switch (event.Type) {
        case Kind::MouseMove:
            state.g_Mouse.X = event.X;
            state.g_Mouse.Y = event.Y;
            break;
        case Kind::ButtonDown:
            MoveTo(state, event);
            ButtonDown(state, event.Button);
            break;
        case Kind::ButtonUp:
            MoveTo(state, event);
            ButtonUp(state, event.Button);
            break;
        case Kind::KeyDown:
            KeyDown(state, event);
            break;
        case Kind::KeyUp:
            KeyUp(state, event);
            break;
        case Kind::FocusLost:
            ApplyActivation(state, APPSTATE_INPUTFOCUS, false);
            break;
        case Kind::FocusGained:
            ApplyActivation(state, APPSTATE_INPUTFOCUS, true);
            break;
        case Kind::Hidden:
            ApplyActivation(state, APPSTATE_ACTIVE, false);
            break;
        case Kind::Shown:
            ApplyActivation(state, APPSTATE_ACTIVE, true);
            break;
        case Kind::MouseEnter:
            state.MouseFocus = true;
            break;
        case Kind::MouseLeave:
            state.MouseFocus = false;
            break;
        case Kind::Quit:
            state.QuitArrived = true;
            break;
    }
    // Each event overwrites this, so after a poll it holds the last event; quit uses EVENT_QUIT so
    // CheckEvent can test for it.
    state.LastEventType =
        event.Type == Kind::Quit ? EVENT_QUIT : static_cast<int>(event.Type) + 100;
}

// The program's form of an SDL event; false for events input does not track.
bool Translate(const SDL_Event& sdl, TInputEvent& event) {
    using Kind = TInputEvent::Kind;
    switch (sdl.type) {
        case SDL_QUIT:
            event.Type = Kind::Quit;
            return true;
        case SDL_MOUSEMOTION:
            event = {Kind::MouseMove, sdl.motion.x, sdl.motion.y};
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // Buttons other than left, middle and right are dropped.
            int button = sdl.button.button == SDL_BUTTON_LEFT     ? 1
                         : sdl.button.button == SDL_BUTTON_MIDDLE ? 2
                         : sdl.button.button == SDL_BUTTON_RIGHT  ? 3
                                                                  : 0;
            if (button == 0) return false;
            event = {sdl.type == SDL_MOUSEBUTTONDOWN ? Kind::ButtonDown : Kind::ButtonUp,
                     sdl.button.x, sdl.button.y, button};
            return true;
        }
        case SDL_MOUSEWHEEL: {
            // A wheel step is a press of button 4 or 5; its release follows in the same poll.
            if (sdl.wheel.y == 0) return false;
            int x = 0;
            int y = 0;
            // The pointer position is taken from SDL's current mouse state.
            SDL_GetMouseState(&x, &y);
            event = {Kind::ButtonDown, x, y, sdl.wheel.y > 0 ? 4 : 5};
            return true;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // Auto-repeat is dropped, so a held key gives one down and one up.
            if (sdl.key.repeat != 0) return false;
            event.Type = sdl.type == SDL_KEYDOWN ? Kind::KeyDown : Kind::KeyUp;
            event.Key = ClassicKeyCode(sdl.key.keysym.sym);
            event.Character = CharacterOf(sdl.key.keysym.sym, sdl.key.keysym.mod);
            event.ScanCode = sdl.key.keysym.scancode;
            return true;
        }
        case SDL_WINDOWEVENT:
            switch (sdl.window.event) {
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    event.Type = Kind::FocusLost;
                    return true;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    event.Type = Kind::FocusGained;
                    return true;
                // Minimising and hiding both read as Hidden; restoring and showing both read as
                // Shown.
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_HIDDEN:
                    event.Type = Kind::Hidden;
                    return true;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_SHOWN:
                    event.Type = Kind::Shown;
                    return true;
                case SDL_WINDOWEVENT_ENTER:
                    event.Type = Kind::MouseEnter;
                    return true;
                case SDL_WINDOWEVENT_LEAVE:
                    event.Type = Kind::MouseLeave;
                    return true;
                // Closing the window is treated as a quit.
                case SDL_WINDOWEVENT_CLOSE:
                    event.Type = Kind::Quit;
                    return true;
                default:
                    return false;
            }
        default:
            return false;
    }
}

// Each character of a text event is a press of the key pressed last, whose release ends it.
// Text with no key held (an input method committing later) is typed and released at once.
void ProcessText(TInputState& state, std::string_view text) {
    // Example: an input method commits "ab" while no key is held. Each character is pressed and
    // listed as released at once, so both are active for this poll and cleared at the next.
    for (size_t at = 0; at < text.size();) {
        const int code = TextCode1252(NextCodePoint(text, at));
        if (code == 0) continue;
        TInputEvent event;
        event.Type = TInputEvent::Kind::KeyDown;
        // Key -1 leaves KeyHeld alone, so only the character is recorded.
        event.Key = -1;
        event.Character = code;
        event.ScanCode = state.TextScanCode;
        Process(state, event);
        if (!state.TextKeyHeld && state.keyUpEvent.size() < MAX_KEY_UP_EVENTS)
            state.keyUpEvent.push_back(code);
    }
}

bool IsActivation(TInputEvent::Kind kind) {
    using Kind = TInputEvent::Kind;
    return kind == Kind::FocusLost || kind == Kind::FocusGained || kind == Kind::Hidden ||
           kind == Kind::Shown;
}

void FollowTextKey(TInputState& state, const TInputEvent& event) {
    // Every key-down, not only a typing key, becomes the key that later text belongs to.
    if (event.Type == TInputEvent::Kind::KeyDown) {
        state.TextScanCode = event.ScanCode;
        state.TextKeyHeld = true;
    } else if (event.Type == TInputEvent::Kind::KeyUp && event.ScanCode == state.TextScanCode) {
        state.TextKeyHeld = false;
    }
}

void ProcessSystemEvents(TInputState& state) {
    // Skipped when disabled or when SDL's event subsystem is not started.
    if (!state.SystemEvents || SDL_WasInit(SDL_INIT_EVENTS) == 0) return;
    SDL_Event sdl;
    while (SDL_PollEvent(&sdl) != 0) {
        // Text events bypass Translate and FollowTextKey; they use the key remembered from the
        // last key-down.
        if (sdl.type == SDL_TEXTINPUT) {
            ProcessText(state, sdl.text.text);
            continue;
        }
        TInputEvent event;
        if (!Translate(sdl, event)) continue;
        // The event is dropped before FollowTextKey, so an ignored event changes nothing.
        if (state.IgnoreSystemFocus && IsActivation(event.Type)) continue;
        FollowTextKey(state, event);
        Process(state, event);
        // The wheel's release follows its press at once; the step stays in Scroll until the next
        // poll.
        if (sdl.type == SDL_MOUSEWHEEL) {
            event.Type = TInputEvent::Kind::ButtonUp;
            Process(state, event);
        }
    }
}

}  // namespace

void PollEvents() {
    TInputState& state = State();
    // Releases listed in the previous poll take effect only now, so a released character still
    // reads as active through the poll of its release.
    for (int code : state.keyUpEvent) state.myKey[code].active = false;
    state.keyUpEvent.clear();
    if (state.doResetScroll) state.g_Mouse.Scroll = 0;
    state.doResetScroll = false;
    state.QuitArrived = false;
    ProcessSystemEvents(state);
    // Queued events run after SDL's, in queue order, and all of them run in this poll.
    while (!state.Scripted.empty()) {
        Process(state, state.Scripted.front());
        state.Scripted.pop_front();
    }
    // Modifier state is read after the events and only from SDL, so queued events never change it.
    if (state.SystemEvents && SDL_WasInit(SDL_INIT_EVENTS) != 0) {
        state.ModKeys = SDL_GetModState();
    }
}

// Takes effect at the next PollEvents, after that poll's SDL events.
void QueueInputEvent(const TInputEvent& event) {
    State().Scripted.push_back(event);
}

void SetSystemEventsEnabled(bool enabled) {
    State().SystemEvents = enabled;
}

void SetWindowSystemFocusIgnored(bool ignored) {
    State().IgnoreSystemFocus = ignored;
}

// The enable flags and the picture area survive a reset, and the input layer's click flags are
// cleared as well.
void ResetInput() {
    TInputState& state = State();
    bool systemEvents = state.SystemEvents;
    bool ignoreSystemFocus = state.IgnoreSystemFocus;
    TPictureArea picture = state.Picture;
    state = TInputState{};
    state.SystemEvents = systemEvents;
    state.IgnoreSystemFocus = ignoreSystemFocus;
    state.Picture = picture;
    _LeftButtonClick = _MiddleButtonClick = _RightButtonClick = false;
    _AnticipatedLeftButtonClick = false;
}

void GetMouseInput(TMouse& mouse) {
    mouse = State().g_Mouse;
}

void GetKeyboardInput(TKeyBoard& keyboard) {
    TInputState& state = State();
    // KeyState points at the live array, not at a copy, so it reflects later polls.
    keyboard.KeyState = state.KeyHeld.data();
    keyboard.ModKeys = state.ModKeys;
}

bool GetSystemKeyState(int key) {
    return key >= 0 && key < KEY_CODE_COUNT && State().KeyHeld[key];
}

void ClearSystemKeyState(int key) {
    if (key >= 0 && key < KEY_CODE_COUNT) State().KeyHeld[key] = false;
}

// index is a Windows-1252 character, not a classic key code.
bool GetKeyState(int index) {
    return index >= 0 && index < TEXT_KEYS && State().myKey[index].active;
}

const std::vector<int>& GetKeyUpEvents() {
    // Valid until the next PollEvents clears it.
    return State().keyUpEvent;
}

bool isWindowActive() {
    return State()._windowActive;
}

bool HasMouseFocus() {
    return State().MouseFocus;
}

bool HasInputFocus() {
    return State().InputFocus;
}

// Compares with the last event processed so far, which may come from an earlier poll because the
// value is never cleared.
bool CheckEvent(int EventID) {
    return State().LastEventType == EventID;
}

bool QuitRequested() {
    return State().QuitArrived;
}

// The stored position changes at once. The warp needs video started and a window holding mouse or
// keyboard focus. Motion events are ignored during the warp, so the warp adds no motion to SDL's
// queue.
void SetMousePos(int x, int y) {
    TInputState& state = State();
    state.g_Mouse.X = x;
    state.g_Mouse.Y = y;
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
    SDL_Window* window = SDL_GetMouseFocus();
    if (window == nullptr) window = SDL_GetKeyboardFocus();
    if (window == nullptr) return;
    SDL_EventState(SDL_MOUSEMOTION, SDL_IGNORE);
    SDL_WarpMouseInWindow(window, x, y);
    SDL_EventState(SDL_MOUSEMOTION, SDL_ENABLE);
}

// Sizes are raised to at least 1 so the frame layer never divides by zero with them; the offsets
// are kept as given.
void SetPictureArea(int x, int y, int width, int height, int windowWidth, int windowHeight) {
    State().Picture = {x,
                       y,
                       std::max(width, 1),
                       std::max(height, 1),
                       std::max(windowWidth, 1),
                       std::max(windowHeight, 1)};
}

TPictureArea GetPictureArea() {
    return State().Picture;
}

// Names match regardless of case. A single printable character maps to its own code with capitals
// lowered: "Q" gives 'q' and "5" gives '5', not 5. Longer text is read as a number within range,
// so "27" gives 27; anything else gives -1.
int KeyCodeFromName(const std::string& name) {
    struct Named {
        const char* name;
        int code;
    };
    static constexpr Named NAMES[] = {
        {"BACKSPACE", KEY_BACKSPACE}, {"TAB", KEY_TAB},
        {"RETURN", KEY_RETURN},       {"ENTER", KEY_RETURN},
        {"ESCAPE", KEY_ESCAPE},       {"ESC", KEY_ESCAPE},
        {"SPACE", KEY_SPACE},         {"BACKQUOTE", KEY_BACKQUOTE},
        {"DELETE", KEY_DELETE},       {"UP", KEY_UP},
        {"DOWN", KEY_DOWN},           {"RIGHT", KEY_RIGHT},
        {"LEFT", KEY_LEFT},           {"F4", KEY_F4},
        {"LSHIFT", KEY_LSHIFT},       {"RSHIFT", KEY_RSHIFT},
        {"LCTRL", KEY_LCTRL},         {"RCTRL", KEY_RCTRL},
        {"LALT", KEY_LALT},           {"RALT", KEY_RALT},
    };
    std::string upper = lumora::UpperCase1252(name);
    for (const Named& named : NAMES) {
        if (upper == named.name) return named.code;
    }
    if (name.size() == 1 && static_cast<unsigned char>(name[0]) > 32 &&
        static_cast<unsigned char>(name[0]) < 127) {
        char c = name[0];
        return c >= 'A' && c <= 'Z' ? c + 32 : c;
    }
    auto number = lumora::ParseInteger(name);
    if (number && *number >= 0 && *number < KEY_CODE_COUNT) return static_cast<int>(*number);
    return -1;
}
