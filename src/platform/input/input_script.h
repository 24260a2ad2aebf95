#pragma once
// Scripted input for headless runs and tests: a plain text file of events, each due at a frame.
//
//   # comment; blank lines are ignored
//   <frame> move <x> <y>          pointer to window pixels x, y
//   <frame> down <button>         button: left, middle or right, at the current position
//   <frame> up <button>
//   <frame> click <x> <y>         move, then press and release the left button in that frame
//   <frame> wheel up|down         one wheel step
//   <frame> keydown <key>         key: a letter, a digit, escape, return, space, tab, backspace,
//   <frame> keyup <key>           backquote, up, down, left, right, f4, lalt, ralt, lctrl,
//   <frame> press <key>           rctrl, lshift, rshift, or a key code; press = down at
//                                 <frame>, up at <frame> + 1
//   <frame> focus lost|gained     the window loses or regains the input focus
//   <frame> quit                  the window's close request
//   <frame> snap                  no input: marks the frame for the contact sheet
//
// Frames count from 0; events of one frame are delivered in file order.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/input.h"

class TInputScript {
  public:
    // False with `error` naming the line when the text is not a valid script.
    bool Parse(std::string_view text, std::string& error);
    bool Load(const std::filesystem::path& vFileName, std::string& error);

    // Queues (QueueInputEvent) every event due at `frame`.
    void QueueFrame(int frame);
    bool Finished() const { return m_Next >= m_Events.size(); }

    struct TScheduled {
        int Frame = 0;
        TInputEvent Event;
    };
    const std::vector<TScheduled>& Events() const { return m_Events; }
    // Frames marked with "snap", ascending, each once.
    const std::vector<int>& Snaps() const { return m_Snaps; }

  private:
    bool ParseLine(std::string_view line, std::string& error);

    std::vector<TScheduled> m_Events;
    std::vector<int> m_Snaps;
    size_t m_Next = 0;
};
