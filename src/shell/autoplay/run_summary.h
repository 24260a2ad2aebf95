#pragma once
// The short text account of a scripted run: the screens it went through, the item events its
// scripts raised, which frames went into the contact sheet, and the warnings and errors it
// logged. Written so that two runs of the same play give the same text.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TRunSummary {
  public:
    // Where the game is at `frame` ("title", "game AUNTS_FARM location 0"...); only changes are
    // kept.
    void NoteScreen(int64_t frame, const std::string& where);
    void NoteEvent(int64_t frame, std::string_view procedure, std::string_view item);
    // The next cell of the contact sheet was taken at `frame`.
    void NoteSnap(int64_t frame, const std::string& where);
    // A frame marked for the sheet that the run never presented.
    void NoteMissedSnap(int64_t frame);

    // The whole text. `logText` is the run's log: its warning and error lines are listed, without
    // their times.
    std::string Text(std::string_view logText, int64_t frames, const std::string& sheetFile) const;

  private:
    struct TEntry {
        int64_t Frame;
        std::string Text;
    };
    std::vector<TEntry> m_Screens;
    std::vector<TEntry> m_Events;
    int64_t m_EventCount = 0;
    std::vector<TEntry> m_Snaps;
    std::vector<int64_t> m_MissedSnaps;
};

// The warning or error lines of a log text (`prefix` "== WARNING ==:" or "** ERROR **:"), each
// as "WARNING: message" or "ERROR: message" without the time of day.
std::vector<std::string> LoggedProblems(std::string_view logText, std::string_view prefix);
