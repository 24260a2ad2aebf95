/*
 * Turns a text script into input events stamped with frame numbers and hands them out frame by
 * frame. Parse splits the text into lines, and ParseLine turns each line into one to three
 * scheduled events or a snap frame. Parse then sorts the events by frame, and QueueFrame walks the
 * sorted list with the cursor m_Next, passing each due event to QueueInputEvent. Parsing again,
 * directly or through Load, resets the cursor, so the script replays from the start.
 */
#include "platform/input/input_script.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "base/text.h"

namespace {

// Frames stop at 2^30 so that the release PRESS schedules at frame + 1 cannot overflow int.
constexpr int MAX_FRAME = 1 << 30;
// Coordinates are accepted from 0 to 65536 inclusive; ParseNumber rejects negatives.
constexpr int MAX_COORDINATE = 1 << 16;

// Splitting on any whitespace also drops the '\r' of CRLF lines, which Load keeps because it reads
// in binary mode.
std::vector<std::string> Words(std::string_view line) {
    std::vector<std::string> words;
    std::istringstream in{std::string(line)};
    std::string word;
    while (in >> word) words.push_back(word);
    return words;
}

// Accepts only an integer in 0..limit; on failure `value` is left untouched.
bool ParseNumber(const std::string& text, int limit, int& value) {
    auto number = lumora::ParseInteger(text);
    if (!number || *number < 0 || *number > limit) return false;
    value = static_cast<int>(*number);
    return true;
}

// Case-insensitive; 0 marks an unknown name, which ParseLine reports.
int ButtonFromName(const std::string& name) {
    std::string upper = lumora::UpperCase1252(name);
    if (upper == "LEFT") return 1;
    if (upper == "MIDDLE") return 2;
    if (upper == "RIGHT") return 3;
    return 0;
}

TInputEvent KeyEvent(TInputEvent::Kind kind, int key) {
    TInputEvent event;
    event.Type = kind;
    event.Key = key;
    // Only codes 1..127 type a character: 'a' (97) types 'a', KEY_UP (273) types nothing. The scan
    // code reuses the key code.
    event.Character = key > 0 && key < 128 ? key : 0;
    event.ScanCode = key;
    return event;
}

// Button events carry position -1, -1 unless one is given; no caller here gives one.
TInputEvent ButtonEvent(TInputEvent::Kind kind, int button, int x = -1, int y = -1) {
    TInputEvent event;
    event.Type = kind;
    event.Button = button;
    event.X = x;
    event.Y = y;
    return event;
}

}  // namespace

bool TInputScript::Parse(std::string_view text, std::string& error) {
    m_Events.clear();
    m_Snaps.clear();
    m_Next = 0;
    int lineNumber = 0;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without '\n' is taken whole and empties the text.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++lineNumber;
        if (!ParseLine(line, error)) {
            error = "line " + std::to_string(lineNumber) + ": " + error;
            m_Events.clear();
            m_Snaps.clear();
            return false;
        }
    }
    // Stable, so events of one frame keep file order. The sort is needed because PRESS schedules
    // its release a frame later: "5 press a" then "5 move 1 1" gives down@5, up@6, move@5, sorted
    // to down@5, move@5, up@6.
    std::stable_sort(m_Events.begin(), m_Events.end(),
                     [](const TScheduled& a, const TScheduled& b) { return a.Frame < b.Frame; });
    // "4 snap" twice plus "2 snap" leaves {2, 4}.
    std::sort(m_Snaps.begin(), m_Snaps.end());
    m_Snaps.erase(std::unique(m_Snaps.begin(), m_Snaps.end()), m_Snaps.end());
    return true;
}

bool TInputScript::Load(const std::filesystem::path& vFileName, std::string& error) {
    std::ifstream in(vFileName, std::ios::binary);
    if (!in) {
        error = "cannot read " + vFileName.string();
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    return Parse(text.str(), error);
}

bool TInputScript::ParseLine(std::string_view line, std::string& error) {
    std::vector<std::string> words = Words(line);
    // Words is non-empty here, so front() is safe; a first word starting with '#' makes the whole
    // line a comment.
    if (words.empty() || words[0].front() == '#') return true;
    int frame = 0;
    if (!ParseNumber(words[0], MAX_FRAME, frame)) {
        error = "a frame number comes first";
        return false;
    }
    if (words.size() < 2) {
        error = "no command";
        return false;
    }
    using Kind = TInputEvent::Kind;
    // Commands match in any case; the final error quotes the word as written.
    std::string command = lumora::UpperCase1252(words[1]);
    size_t arguments = words.size() - 2;
    auto add = [&](int at, const TInputEvent& event) { m_Events.push_back({at, event}); };

    // A known command with the wrong argument count falls through every branch to the final error.
    if ((command == "MOVE" || command == "CLICK") && arguments == 2) {
        int x = 0;
        int y = 0;
        if (!ParseNumber(words[2], MAX_COORDINATE, x) ||
            !ParseNumber(words[3], MAX_COORDINATE, y)) {
            error = "bad position";
            return false;
        }
        TInputEvent move;
        move.Type = Kind::MouseMove;
        move.X = x;
        move.Y = y;
        add(frame, move);
        // The three CLICK events share one frame and stay in move, down, up order.
        if (command == "CLICK") {
            add(frame, ButtonEvent(Kind::ButtonDown, 1));
            add(frame, ButtonEvent(Kind::ButtonUp, 1));
        }
        return true;
    }
    if ((command == "DOWN" || command == "UP") && arguments == 1) {
        int button = ButtonFromName(words[2]);
        if (button == 0) {
            error = "unknown button " + words[2];
            return false;
        }
        add(frame, ButtonEvent(command == "DOWN" ? Kind::ButtonDown : Kind::ButtonUp, button));
        return true;
    }
    if (command == "WHEEL" && arguments == 1) {
        std::string direction = lumora::UpperCase1252(words[2]);
        if (direction != "UP" && direction != "DOWN") {
            error = "wheel goes up or down";
            return false;
        }
        // A wheel step is button 4 or 5, pressed and released in the same frame.
        int button = direction == "UP" ? 4 : 5;
        add(frame, ButtonEvent(Kind::ButtonDown, button));
        add(frame, ButtonEvent(Kind::ButtonUp, button));
        return true;
    }
    if ((command == "KEYDOWN" || command == "KEYUP" || command == "PRESS") && arguments == 1) {
        int key = KeyCodeFromName(words[2]);
        if (key < 0) {
            error = "unknown key " + words[2];
            return false;
        }
        // PRESS is a key down now plus a key up next frame: "7 press escape" schedules KeyDown 27
        // at 7 and KeyUp 27 at 8.
        if (command != "KEYUP") add(frame, KeyEvent(Kind::KeyDown, key));
        if (command == "KEYUP") add(frame, KeyEvent(Kind::KeyUp, key));
        if (command == "PRESS") add(frame + 1, KeyEvent(Kind::KeyUp, key));
        return true;
    }
    if (command == "FOCUS" && arguments == 1) {
        std::string state = lumora::UpperCase1252(words[2]);
        if (state != "LOST" && state != "GAINED") {
            error = "focus is lost or gained";
            return false;
        }
        TInputEvent event;
        event.Type = state == "LOST" ? Kind::FocusLost : Kind::FocusGained;
        add(frame, event);
        return true;
    }
    if (command == "SNAP" && arguments == 0) {
        // A snap adds no event; duplicates are removed after all lines are read.
        m_Snaps.push_back(frame);
        return true;
    }
    if (command == "QUIT" && arguments == 0) {
        TInputEvent event;
        event.Type = Kind::Quit;
        add(frame, event);
        return true;
    }
    error = "unknown command or wrong number of arguments: " + words[1];
    return false;
}

void TInputScript::QueueFrame(int frame) {
    // Relies on the sort in Parse and stops at the first later event. Events of a skipped frame go
    // out at the next call with a larger frame; a smaller frame queues nothing.
    while (m_Next < m_Events.size() && m_Events[m_Next].Frame <= frame) {
        QueueInputEvent(m_Events[m_Next].Event);
        ++m_Next;
    }
}
