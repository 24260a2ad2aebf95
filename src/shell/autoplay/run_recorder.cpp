/*
 * Keeps one recorder alive from StartRunRecording to FinishRunRecording. It holds the options, the
 * contact sheet, the summary, the current loop frame and the index of the next marked frame. Start
 * hooks the renderer's before-present step and the script event observer. RunRecordingFrame then
 * sets the frame and notes the screen, and each present may read the frame back into the sheet.
 * Finish unhooks both, notes unreached marks as missed, and writes the sheet before the summary,
 * whose text is built from the log file.
 */
#include "shell/autoplay/run_recorder.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>

#include "base/log.h"
#include "platform/render/renderer.h"
#include "shell/autoplay/contact_sheet.h"
#include "shell/autoplay/run_summary.h"
#include "shell/screens/screens.h"
#include "story/script_host.h"
#include "world/level_file.h"
#include "world/level_setup.h"

namespace {

constexpr const char* ORIGIN = "RunRecording";

// NextSnap indexes Options.SnapFrames: every mark before it has already been taken or noted as
// missed.
struct TRecorder {
    TRunRecording Options;
    TContactSheet Sheet;
    TRunSummary Summary;
    int64_t Frame = 0;
    size_t NextSnap = 0;
};

// Empty outside a recording. Every hook and entry point checks it first, so calls before Start or
// after Finish do nothing.
std::optional<TRecorder>& Recorder() {
    static std::optional<TRecorder> recorder;
    return recorder;
}

std::string ScreenName(int screen) {
    switch (screen) {
        case SCREEN_GAME:
            return "game";
        case SCREEN_CUTSCENE:
            return "cutscene";
        case SCREEN_TITLE:
            return "title";
        case SCREEN_LOADING:
            return "loading";
        case SCREEN_GAMESTART:
            return "game start";
        case SCREEN_ENDGAME:
            return "end of game";
        case SCREEN_GAME_LOADED:
            return "saved game loaded";
        case SCREEN_PROCESS_CREATEPROFILE:
            return "profile created";
        case SCREEN_PROCESS_STARTGAME:
            return "new game";
        default:
            return "screen " + std::to_string(screen);
    }
}

// On the game screen the name gets the screen set name and the location number added to it; every
// other screen gives its name alone.
std::string Where() {
    std::string where = ScreenName(currentScreen);
    if (currentScreen == SCREEN_GAME) {
        where +=
            " " + GetCurrentScreenSetName() + " location " + std::to_string(level.currentLocation);
    }
    return where;
}

// Before each present: the marked frame goes into the sheet (the first present of that loop
// frame; a waiting screen may present several).
void TakeMarkedFrame() {
    auto& recorder = Recorder();
    if (!recorder || recorder->Options.ContactSheetFile.empty()) return;
    const std::vector<int>& snaps = recorder->Options.SnapFrames;
    // Marks already passed are noted as missed, which relies on SnapFrames being ascending. With
    // marks {10, 20} and a first present at frame 15, mark 10 is noted as missed and nothing is
    // taken until frame 20.
    while (recorder->NextSnap < snaps.size() && snaps[recorder->NextSnap] < recorder->Frame) {
        recorder->Summary.NoteMissedSnap(snaps[recorder->NextSnap]);
        ++recorder->NextSnap;
    }
    if (recorder->NextSnap >= snaps.size() || snaps[recorder->NextSnap] != recorder->Frame) return;
    // Advancing before the read means a later present in the same loop frame finds the next mark,
    // or none, and takes nothing. A failed read is noted as missed and is not retried.
    ++recorder->NextSnap;
    std::vector<uint8_t> rgb;
    int width = 0;
    int height = 0;
    if (!ReadRenderedFrame(rgb, width, height)) {
        Log.LogError("Contact sheet: frame " + std::to_string(recorder->Frame) + " cannot be read",
                     ORIGIN);
        recorder->Summary.NoteMissedSnap(recorder->Frame);
        return;
    }
    recorder->Sheet.AddFrame(rgb, width, height);
    recorder->Summary.NoteSnap(recorder->Frame, Where());
}

// The whole log file as bytes. If the file cannot be opened the text is empty, so the summary
// lists no warnings or errors.
std::string ReadLogText() {
    std::ifstream in(Log.FileName(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteSheet(TRecorder& recorder) {
    const std::string& file = recorder.Options.ContactSheetFile;
    if (file.empty()) return;
    std::string error;
    if (!WriteContactSheetPng(recorder.Sheet.Compose(), file, error)) {
        Log.LogError("Contact sheet not written: " + file + " " + error, ORIGIN);
        return;
    }
    // The count is the number of cells added, which can be lower than the number of marks when
    // some were missed.
    Log.LogStatus("Contact sheet written:" + file + " (" + std::to_string(recorder.Sheet.Count()) +
                      " frames)",
                  ORIGIN);
}

void WriteSummary(TRecorder& recorder, int64_t frames) {
    const std::string& file = recorder.Options.SummaryFile;
    if (file.empty()) return;
    const std::string text =
        recorder.Summary.Text(ReadLogText(), frames, recorder.Options.ContactSheetFile);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    // Checked after close, so a failed open, write or final flush all show in the stream's state.
    if (!out) {
        Log.LogError("Run summary not written: " + file, ORIGIN);
        return;
    }
    Log.LogStatus("Run summary written:" + file, ORIGIN);
}

}  // namespace

void StartRunRecording(TRunRecording recording) {
    auto& recorder = Recorder();
    recorder.emplace();
    recorder->Options = std::move(recording);
    SetBeforePresentHook(TakeMarkedFrame);
    // The lambda looks up Recorder() on every call, so events after the reset are ignored. Each
    // event is stamped with the frame last set by RunRecordingFrame.
    SetScriptEventObserver([](std::string_view procedure, std::string_view item) {
        if (Recorder()) Recorder()->Summary.NoteEvent(Recorder()->Frame, procedure, item);
    });
}

void RunRecordingFrame(int64_t frame) {
    auto& recorder = Recorder();
    if (!recorder) return;
    recorder->Frame = frame;
    recorder->Summary.NoteScreen(frame, Where());
}

void FinishRunRecording(int64_t frames) {
    auto& recorder = Recorder();
    if (!recorder) return;
    // Unhooked before the recorder is reset at the end, so no later present or script event
    // reaches it.
    SetBeforePresentHook({});
    SetScriptEventObserver({});
    // Marked frames past the end of the run were never shown.
    const std::vector<int>& snaps = recorder->Options.SnapFrames;
    // Remaining marks are counted only when a sheet was asked for, matching TakeMarkedFrame, which
    // ignores marks when there is no sheet file.
    if (!recorder->Options.ContactSheetFile.empty()) {
        for (; recorder->NextSnap < snaps.size(); ++recorder->NextSnap) {
            recorder->Summary.NoteMissedSnap(snaps[recorder->NextSnap]);
        }
    }
    // The sheet is written before the summary, and the summary lists the sheet's file name.
    WriteSheet(*recorder);
    WriteSummary(*recorder, frames);
    recorder.reset();
}
