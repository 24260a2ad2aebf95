#pragma once
// The game's per-frame input, computed once per frame by the frame loop from the input picture:
// the mouse normalised to 0..1 over the game picture (letterbox bands read as the picture's
// edges), button states of this and the previous frame, one-frame click and wheel events, and
// one-frame key events that fire on the release of a key. Everything the game reads about input
// during a frame comes from here. Main thread only.

extern float xmouse, ymouse;
extern float prevXMouse, prevYMouse, speedXMouse, speedYMouse;
extern bool leftButton, rightButton, middleButton;
extern bool prevleftButton, prevrightButton, prevmiddleButton;
extern bool leftClick, rightClick, middleClick;
extern bool ScrollUpClick, ScrollDownClick;
// Width in window pixels of one side band of the letterbox.
extern float wideScreenBarWidth;

extern bool AKeyPressed, BKeyPressed, CKeyPressed, DKeyPressed, EKeyPressed, FKeyPressed,
    GKeyPressed, HKeyPressed, IKeyPressed, JKeyPressed, KKeyPressed, LKeyPressed, MKeyPressed,
    NKeyPressed, OKeyPressed, PKeyPressed, QKeyPressed, RKeyPressed, SKeyPressed, TKeyPressed,
    UKeyPressed, VKeyPressed, WKeyPressed, XKeyPressed, YKeyPressed, ZKeyPressed;
extern bool TildaPressed, leftKeyPressed, rightKeyPressed, upKeyPressed, downKeyPressed,
    tabKeyPressed, ESCKeyPressed, CTRLKeyPressed;

// Step 6 of the frame: reads the mouse and computes the values above.
void UpdateFrameMouse();
// Step 7: each key's event := it was down last time and is up now. Call only on frames where
// keys are read (not in non-interactive mode, during transitions or while paused): the flags
// keep their values otherwise.
void UpdateFrameKeys();
// Step 11: clears the input layer's click events at the end of the frame.
void ClearFrameClicks();
// A newly launched screen starts with no click or held button, so that a press made on the
// screen before does not act on it.
void ClearButtonsForNewScreen();
// Back to the start-of-process state.
void ResetFrameInput();
