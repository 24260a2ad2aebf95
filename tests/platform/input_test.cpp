/*
 * Drives the input layer frame by frame without a window. SetUp switches off window-system events
 * and resets all input state, so only events queued with QueueInputEvent reach PollEvents. Frame
 * runs one loop step: queue, poll, update the frame mouse and keys, read the click flags, then
 * clear them. Later tests start SDL's event subsystem and push real SDL events to check their
 * translation, and the last test parses input scripts.
 */
#include "platform/input/input.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstring>

#include "platform/input/frame_input.h"
#include "platform/input/input_script.h"

namespace {

using Kind = TInputEvent::Kind;

class Input : public ::testing::Test {
  protected:
    void SetUp() override {
        SetSystemEventsEnabled(false);
        ResetInput();
        ResetFrameInput();
        // Picture and window are both 1024 x 768, so mouse positions map straight onto the
        // picture.
        SetPictureArea(0, 0, 1024, 768, 1024, 768);
    }

    // One frame as the loop runs it: poll, read the mouse and keys, clear the clicks.
    struct Seen {
        bool anticipated, leftClick, rightClick, middleClick;
    };
    Seen Frame(const std::vector<TInputEvent>& events) {
        for (const TInputEvent& event : events) QueueInputEvent(event);
        PollEvents();
        // The anticipated click is read right after the poll, before the frame updates run, so it
        // shows what the poll alone set.
        Seen seen{_AnticipatedLeftButtonClick, false, false, false};
        UpdateFrameMouse();
        UpdateFrameKeys();
        seen.leftClick = leftClick;
        seen.rightClick = rightClick;
        seen.middleClick = middleClick;
        // Ends the frame as the loop does, so each click is seen in one frame only.
        ClearFrameClicks();
        return seen;
    }

    static TInputEvent Button(Kind kind, int button) {
        TInputEvent event;
        event.Type = kind;
        event.Button = button;
        event.X = 100;
        event.Y = 100;
        return event;
    }
    static TInputEvent Key(Kind kind, int key) {
        TInputEvent event;
        event.Type = kind;
        event.Key = key;
        // Only codes below 128 carry a character. The scan code is the key plus 1000, so it never
        // equals the key code.
        event.Character = key < 128 ? key : 0;
        event.ScanCode = key + 1000;
        return event;
    }
    static TInputEvent Simple(Kind kind) {
        TInputEvent event;
        event.Type = kind;
        return event;
    }
};

// A left press is anticipated in the frame it arrives and becomes a click on release, even when
// both land in one poll. A release with no press seen clicks nothing. Space reads as a right click
// on its release, and buttons 2 and 3 both report on release.
TEST_F(Input, ClickSequences) {
    const TInputEvent leftDown = Button(Kind::ButtonDown, 1);
    const TInputEvent leftUp = Button(Kind::ButtonUp, 1);
    struct Case {
        const char* what;
        std::vector<std::vector<TInputEvent>> frames;
        std::vector<Seen> expected;
    };
    const Case cases[] = {
        {"press and release in one frame", {{leftDown, leftUp}}, {{true, true, false, false}}},
        {"held for several frames",
         {{leftDown}, {}, {}, {leftUp}},
         {{true, false, false, false},
          {false, false, false, false},
          {false, false, false, false},
          {false, true, false, false}}},
        {"release without a press seen", {{leftUp}}, {{false, false, false, false}}},
        {"space acts as a right click",
         {{Key(Kind::KeyDown, KEY_SPACE)}, {Key(Kind::KeyUp, KEY_SPACE)}},
         {{false, false, false, false}, {false, false, true, false}}},
        {"middle and right buttons",
         {{Button(Kind::ButtonDown, 2), Button(Kind::ButtonDown, 3)},
          {Button(Kind::ButtonUp, 2), Button(Kind::ButtonUp, 3)}},
         {{false, false, false, false}, {false, false, true, true}}},
    };
    for (const Case& c : cases) {
        // Cases share one test body, so state is reset before each one.
        SetUp();
        for (size_t i = 0; i < c.frames.size(); ++i) {
            Seen seen = Frame(c.frames[i]);
            const Seen& want = c.expected[i];
            EXPECT_EQ(seen.anticipated, want.anticipated) << c.what << " frame " << i;
            EXPECT_EQ(seen.leftClick, want.leftClick) << c.what << " frame " << i;
            EXPECT_EQ(seen.rightClick, want.rightClick) << c.what << " frame " << i;
            EXPECT_EQ(seen.middleClick, want.middleClick) << c.what << " frame " << i;
        }
    }
}

// Buttons 4 and 5 are the wheel. Each flag stays set through the frame of the release and clears
// at the next poll.
TEST_F(Input, WheelStepIsVisibleUntilThePollAfterItsRelease) {
    Frame({Button(Kind::ButtonDown, 4)});
    EXPECT_TRUE(ScrollUpClick);
    Frame({Button(Kind::ButtonUp, 4)});
    EXPECT_TRUE(ScrollUpClick);
    Frame({});
    EXPECT_FALSE(ScrollUpClick);
    Frame({Button(Kind::ButtonDown, 5), Button(Kind::ButtonUp, 5)});
    EXPECT_TRUE(ScrollDownClick);
    Frame({});
    EXPECT_FALSE(ScrollDownClick);
}

// Escape is reported only in the frame of its release, and for that frame alone. q was pressed but
// never released, so QKeyPressed stays false.
TEST_F(Input, KeyEventsFireOnceOnRelease) {
    Frame({Key(Kind::KeyDown, KEY_ESCAPE), Key(Kind::KeyDown, 'q')});
    EXPECT_FALSE(ESCKeyPressed);
    Frame({});
    EXPECT_FALSE(ESCKeyPressed);
    Frame({Key(Kind::KeyUp, KEY_ESCAPE)});
    EXPECT_TRUE(ESCKeyPressed);
    EXPECT_FALSE(QKeyPressed);
    Frame({});
    EXPECT_FALSE(ESCKeyPressed);
    // Either Ctrl key counts.
    Frame({Key(Kind::KeyDown, KEY_RCTRL)});
    // Right Ctrl sets CTRLKeyPressed on release, like the left one.
    Frame({Key(Kind::KeyUp, KEY_RCTRL)});
    EXPECT_TRUE(CTRLKeyPressed);
}

// A released text key still reads as down during the frame of its release and is listed once by
// GetKeyUpEvents. The following poll clears both.
TEST_F(Input, TextKeyStaysActiveUntilThePollAfterItsRelease) {
    Frame({Key(Kind::KeyDown, 'g')});
    EXPECT_TRUE(GetKeyState('g'));
    Frame({Key(Kind::KeyUp, 'g')});
    EXPECT_TRUE(GetKeyState('g'));
    EXPECT_EQ(GetKeyUpEvents(), std::vector<int>{'g'});
    Frame({});
    EXPECT_FALSE(GetKeyState('g'));
    EXPECT_TRUE(GetKeyUpEvents().empty());
}

// ClearSystemKeyState makes Return read as up while it is still held, leaves Alt untouched, and a
// fresh press sets it again.
TEST_F(Input, ClearedSystemKeyStaysUpUntilPressedAgain) {
    Frame({Key(Kind::KeyDown, KEY_LALT), Key(Kind::KeyDown, KEY_RETURN)});
    ClearSystemKeyState(KEY_RETURN);
    Frame({});
    EXPECT_FALSE(GetSystemKeyState(KEY_RETURN));
    EXPECT_TRUE(GetSystemKeyState(KEY_LALT));
    Frame({Key(Kind::KeyDown, KEY_RETURN)});
    EXPECT_TRUE(GetSystemKeyState(KEY_RETURN));
}

// Focus events switch isWindowActive. A quit request stays latched even with a button event behind
// it in the same poll, and it clears at the next poll.
TEST_F(Input, FocusAndTheLatchedQuitRequest) {
    Frame({Simple(Kind::FocusLost)});
    EXPECT_FALSE(isWindowActive());
    Frame({Simple(Kind::FocusGained)});
    EXPECT_TRUE(isWindowActive());
    // A close request followed by other events in the same poll is not lost.
    Frame({Simple(Kind::Quit), Button(Kind::ButtonDown, 1)});
    EXPECT_TRUE(QuitRequested());
    EXPECT_FALSE(CheckEvent(EVENT_QUIT));
    Frame({});
    EXPECT_FALSE(QuitRequested());
}

TEST_F(Input, MouseOverTheLetterboxBandsReadsAsThePictureEdges) {
    // A 1280 x 768 window with the 1024 x 768 picture centred: 128-pixel bands.
    SetPictureArea(128, 0, 1024, 768, 1280, 768);
    struct Case {
        int x, y;
        float expectedX, expectedY;
    };
    const Case cases[] = {{10, 0, 0.0f, 0.0f},   {128, 384, 0.0f, 0.5f}, {640, 768, 0.5f, 1.0f},
                          {1152, 0, 1.0f, 0.0f}, {1279, 0, 1.0f, 0.0f},  {384, 192, 0.25f, 0.25f}};
    for (const Case& c : cases) {
        // The event is given only coordinates.
        TInputEvent move;
        move.X = c.x;
        move.Y = c.y;
        Frame({move});
        EXPECT_FLOAT_EQ(xmouse, c.expectedX) << c.x;
        EXPECT_FLOAT_EQ(ymouse, c.expectedY) << c.y;
    }
    EXPECT_FLOAT_EQ(wideScreenBarWidth, 128.0f);
    // At 800 x 600, x 200 gives 200 / 800 = 0.25, the same as the last letterboxed case, so the
    // mouse speed is 0.
    SetPictureArea(0, 0, 800, 600, 800, 600);
    TInputEvent move;
    move.X = 200;
    move.Y = 150;
    Frame({move});
    EXPECT_FLOAT_EQ(xmouse, 0.25f);
    EXPECT_FLOAT_EQ(speedXMouse, 0.25f - 0.25f);
}

// Real SDL events are translated in one poll. The up arrow becomes system key KEY_UP, the e key
// its letter, and the text event byte 0xE9. A window close becomes a quit request that is not lost
// behind later motion, and x 512 of 1024 gives 0.5. Releasing e lets go of the letter and the text
// character in that order.
TEST_F(Input, WindowSystemEventsBecomeClassicCodes) {
    ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0);
    SetSystemEventsEnabled(true);
    auto push = [](const SDL_Event& event) {
        // SDL_PushEvent takes a non-const pointer, so a copy is pushed.
        SDL_Event copy = event;
        SDL_PushEvent(&copy);
    };
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_UP;
    key.key.keysym.scancode = SDL_SCANCODE_UP;
    push(key);
    key.key.keysym.sym = SDLK_e;
    key.key.keysym.scancode = SDL_SCANCODE_E;
    push(key);
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::strcpy(text.text.text, "\xC3\xA9");  // e with acute accent, from a dead key
    push(text);
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    push(close);
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 512;
    motion.motion.y = 384;
    push(motion);
    Frame({});
    EXPECT_TRUE(GetSystemKeyState(KEY_UP));
    EXPECT_TRUE(GetKeyState('e'));
    EXPECT_TRUE(GetKeyState(0xE9));
    EXPECT_TRUE(QuitRequested());  // not lost behind the motion that followed
    EXPECT_FLOAT_EQ(xmouse, 0.5f);

    SDL_Event up{};
    up.type = SDL_KEYUP;
    up.key.keysym.sym = SDLK_e;
    up.key.keysym.scancode = SDL_SCANCODE_E;
    push(up);
    Frame({});
    EXPECT_EQ(GetKeyUpEvents(), (std::vector<int>{'e', 0xE9}));
    Frame({});
    EXPECT_FALSE(GetKeyState(0xE9));
    SetSystemEventsEnabled(false);
    SDL_Quit();
}

// With text input on, the recorded character comes from the text event, not the key: Shift+1
// records '!', not '1'. AltGr+e records the euro sign as byte 0x80, and text the code page lacks
// records nothing. Backspace and Return record their key codes, Ctrl+c records nothing, and with
// text input off Shift+a yields 'A'.
TEST_F(Input, TypedCharacterIsTheOneTheTextEventCarries) {
    ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0);
    SetSystemEventsEnabled(true);
    auto keyEvent = [](Uint32 type, SDL_Keycode sym, SDL_Scancode scancode, Uint16 mod) {
        SDL_Event event{};
        event.type = type;
        event.key.keysym.sym = sym;
        event.key.keysym.scancode = scancode;
        event.key.keysym.mod = mod;
        SDL_PushEvent(&event);
    };
    auto textEvent = [](const char* utf8) {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        std::strcpy(event.text.text, utf8);
        SDL_PushEvent(&event);
    };
    struct Case {
        const char* what;
        bool textInput;  // the window system translates presses into text
        SDL_Keycode sym;
        SDL_Scancode scancode;
        Uint16 mod;
        const char* text;  // the text event after the press, or null
        int typed;         // the character recorded, 0 for none
        int notTyped;      // a character that must not be recorded
    };
    const Case cases[] = {
        {"Shift+1", true, SDLK_1, SDL_SCANCODE_1, KMOD_LSHIFT, "!", '!', '1'},
        {"Shift+a", true, SDLK_a, SDL_SCANCODE_A, KMOD_LSHIFT, "A", 'A', 'a'},
        {"AltGr+q", true, SDLK_q, SDL_SCANCODE_Q, KMOD_RALT, "@", '@', 'q'},
        {"u with diaeresis", true, SDLK_LEFTBRACKET, SDL_SCANCODE_LEFTBRACKET, 0, "\xC3\xBC", 0xFC,
         '['},
        {"euro sign, byte 0x80 of the code page", true, SDLK_e, SDL_SCANCODE_E, KMOD_RALT,
         "\xE2\x82\xAC", 0x80, 'e'},
        {"a character the code page lacks", true, SDLK_z, SDL_SCANCODE_Z, 0, "\xE4\xB8\xAD", 0,
         'z'},
        {"Backspace types no text", true, SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, 0, nullptr,
         KEY_BACKSPACE, 0},
        {"Return types no text", true, SDLK_RETURN, SDL_SCANCODE_RETURN, 0, nullptr, KEY_RETURN,
         0},
        {"Ctrl+c types no text", true, SDLK_c, SDL_SCANCODE_C, KMOD_LCTRL, nullptr, 0, 'c'},
        {"without text input the key's own letter", false, SDLK_a, SDL_SCANCODE_A, KMOD_LSHIFT,
         nullptr, 'A', 'a'},
    };
    for (const Case& c : cases) {
        // Each case starts from clean key state and sets SDL's text input mode, which changes how
        // the press is read.
        ResetInput();
        if (c.textInput)
            SDL_StartTextInput();
        else
            SDL_StopTextInput();
        keyEvent(SDL_KEYDOWN, c.sym, c.scancode, c.mod);
        if (c.text) textEvent(c.text);
        Frame({});
        // A zero in typed or notTyped skips that check.
        EXPECT_TRUE(c.typed == 0 || GetKeyState(c.typed)) << c.what;
        EXPECT_TRUE(c.notTyped == 0 || !GetKeyState(c.notTyped)) << c.what;
        keyEvent(SDL_KEYUP, c.sym, c.scancode, c.mod);
        Frame({});
        // The release frame must list exactly the recorded character, or nothing.
        const std::vector<int> released =
            c.typed != 0 ? std::vector<int>{c.typed} : std::vector<int>{};
        EXPECT_EQ(GetKeyUpEvents(), released) << c.what;
        // The poll after the release lets the character go.
        Frame({});
        EXPECT_TRUE(c.typed == 0 || !GetKeyState(c.typed)) << c.what;
    }

    // Text committed with no key held (an input method) is typed once and let go.
    ResetInput();
    SDL_StartTextInput();
    textEvent("\xC3\xA9");
    Frame({});
    EXPECT_TRUE(GetKeyState(0xE9));
    // The next poll releases it even though no key-up event arrives.
    Frame({});
    EXPECT_FALSE(GetKeyState(0xE9));
    SetSystemEventsEnabled(false);
    SDL_Quit();
}

// With window-system focus ignored, SDL focus-lost and minimised events leave the window active,
// while queued focus events still switch it. Once the flag is off, SDL focus loss deactivates it.
TEST_F(Input, HeadlessRunsStayActiveUntilScriptedInputSaysOtherwise) {
    ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0);
    SetSystemEventsEnabled(true);
    auto windowEvent = [](SDL_WindowEventID id) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = id;
        SDL_PushEvent(&event);
    };
    SetWindowSystemFocusIgnored(true);
    windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    windowEvent(SDL_WINDOWEVENT_MINIMIZED);
    Frame({});
    EXPECT_TRUE(isWindowActive());
    Frame({Simple(Kind::FocusLost)});
    EXPECT_FALSE(isWindowActive());
    Frame({Simple(Kind::FocusGained)});
    EXPECT_TRUE(isWindowActive());

    // A window on a desktop follows the window system.
    SetWindowSystemFocusIgnored(false);
    windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    Frame({});
    EXPECT_FALSE(isWindowActive());
    SetSystemEventsEnabled(false);
    SDL_Quit();
}

// Lines read "frame command arguments", and comments, blank lines and a trailing \r are accepted.
// Events come out in frame order whatever the line order. The press at frame 2 comes first,
// followed by its generated KeyUp at frame 3, then the click at frame 5 carrying x 10.
TEST(InputScript, ParsesAndSchedulesByFrame) {
    TInputScript script;
    std::string error;
    ASSERT_TRUE(
        script.Parse("# demo\n"
                     "5 click 10 20\n"
                     "\n"
                     "2 press Escape\n"
                     "7 wheel up\n"
                     "9 focus lost\n"
                     "8 snap\n"
                     "3 snap\n"
                     "8 SNAP\n"
                     "9 quit\r\n",
                     error))
        << error;
    const auto& events = script.Events();
    ASSERT_EQ(events.size(), 9u);
    EXPECT_EQ(events[0].Frame, 2);
    EXPECT_EQ(events[0].Event.Key, KEY_ESCAPE);
    EXPECT_EQ(events[1].Frame, 3);
    EXPECT_EQ(events[1].Event.Type, Kind::KeyUp);
    EXPECT_EQ(events[2].Event.X, 10);
    EXPECT_EQ(events.back().Event.Type, Kind::Quit);
    // Snaps carry no input: they only mark frames, ascending and each once.
    EXPECT_EQ(script.Snaps(), (std::vector<int>{3, 8}));

    for (const char* bad : {"1 snap now", "x move 1 2", "1 move 1", "1 down thumb", "1 keydown nokey", "-1 quit",
                            "1 focus maybe", "1 fly", "3"}) {
        EXPECT_FALSE(script.Parse(bad, error)) << bad;
        EXPECT_NE(error.find("line 1"), std::string::npos) << bad;
    }
}

}  // namespace
