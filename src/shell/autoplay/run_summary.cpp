/*
 * Collects what a run noted: screen changes, script events (listed up to a limit, with a full
 * count), the frames taken into the contact sheet, and the marks that were missed. Text joins
 * these with the run's log into one report. LoggedProblems pulls the warning and error lines from
 * the log and strips their time of day, so two runs of the same play give equal text.
 */
#include "shell/autoplay/run_summary.h"

#include <cctype>

namespace {

// Hover and animation events can come every frame; beyond this many only the count grows.
constexpr size_t MAX_LISTED_EVENTS = 500;

constexpr std::string_view WARNING_PREFIX = "== WARNING ==:";
constexpr std::string_view ERROR_PREFIX = "** ERROR **:";

std::string FrameLine(int64_t frame, const std::string& text) {
    return "  frame " + std::to_string(frame) + ": " + text + "\n";
}

// "hh:mm:ss:" at the start of `text`.
bool StartsWithTime(std::string_view text) {
    // Example: "12:34:56:msg" passes, with digits at positions 0, 1, 3, 4, 6 and 7 and colons at
    // 2, 5 and 8. Anything shorter than nine characters fails.
    if (text.size() < 9) return false;
    for (size_t i = 0; i < 8; ++i) {
        const bool colon = i == 2 || i == 5;
        if (colon ? text[i] != ':' : !std::isdigit(static_cast<unsigned char>(text[i]))) {
            return false;
        }
    }
    return text[8] == ':';
}

}  // namespace

void TRunSummary::NoteScreen(int64_t frame, const std::string& where) {
    // Only the last entry is compared, so returning to an earlier screen after visiting another is
    // listed again.
    if (!m_Screens.empty() && m_Screens.back().Text == where) return;
    m_Screens.push_back({frame, where});
}

void TRunSummary::NoteEvent(int64_t frame, std::string_view procedure, std::string_view item) {
    // The count grows for every event, so Text can report how many went unlisted beyond the first
    // 500.
    ++m_EventCount;
    if (m_Events.size() >= MAX_LISTED_EVENTS) return;
    std::string text(procedure);
    if (!item.empty()) text.append(" ").append(item);
    m_Events.push_back({frame, std::move(text)});
}

void TRunSummary::NoteSnap(int64_t frame, const std::string& where) {
    m_Snaps.push_back({frame, where});
}

void TRunSummary::NoteMissedSnap(int64_t frame) {
    m_MissedSnaps.push_back(frame);
}

std::string TRunSummary::Text(std::string_view logText, int64_t frames,
                              const std::string& sheetFile) const {
    std::string text = "Run summary: " + std::to_string(frames) + " frames\n";
    text += "\nScreens visited: " + std::to_string(m_Screens.size()) + "\n";
    for (const TEntry& screen : m_Screens) text += FrameLine(screen.Frame, screen.Text);

    text += "\nEvents raised: " + std::to_string(m_EventCount) + "\n";
    for (const TEntry& event : m_Events) text += FrameLine(event.Frame, event.Text);
    // For example, 620 events give 500 lines and then "... and 120 more".
    if (m_EventCount > static_cast<int64_t>(m_Events.size())) {
        text += "  ... and " +
                std::to_string(m_EventCount - static_cast<int64_t>(m_Events.size())) + " more\n";
    }

    text += "\nContact sheet: " + (sheetFile.empty() ? std::string("none") : sheetFile) + "\n";
    // Cells are numbered from 1 in the order they were noted, the same order in which the contact
    // sheet adds and numbers them.
    for (size_t i = 0; i < m_Snaps.size(); ++i) {
        text += "  " + std::to_string(i + 1) + ": frame " + std::to_string(m_Snaps[i].Frame) +
                ", " + m_Snaps[i].Text + "\n";
    }
    for (int64_t frame : m_MissedSnaps) {
        text += "  frame " + std::to_string(frame) + " was never shown\n";
    }

    const std::vector<std::string> warnings = LoggedProblems(logText, WARNING_PREFIX);
    const std::vector<std::string> errors = LoggedProblems(logText, ERROR_PREFIX);
    text += "\nWarnings logged: " + std::to_string(warnings.size()) + "\n";
    for (const std::string& line : warnings) text += "  " + line + "\n";
    text += "\nErrors logged: " + std::to_string(errors.size()) + "\n";
    for (const std::string& line : errors) text += "  " + line + "\n";
    return text;
}

std::vector<std::string> LoggedProblems(std::string_view logText, std::string_view prefix) {
    // Any prefix other than the error prefix is labelled as a warning.
    const std::string label = prefix == ERROR_PREFIX ? "ERROR: " : "WARNING: ";
    std::vector<std::string> lines;
    while (!logText.empty()) {
        const size_t end = logText.find('\n');
        std::string_view line = logText.substr(0, end);
        // A last line without a newline uses up the rest of the text. Example: "** ERROR
        // **:12:00:01:x\r\n" becomes "ERROR: x".
        logText.remove_prefix(end == std::string_view::npos ? logText.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!line.starts_with(prefix)) continue;
        line.remove_prefix(prefix.size());
        if (StartsWithTime(line)) line.remove_prefix(9);
        lines.push_back(label + std::string(line));
    }
    return lines;
}
