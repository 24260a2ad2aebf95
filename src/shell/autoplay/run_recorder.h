#pragma once
// Records a scripted run for its contact sheet and summary: the frames marked in the input file
// are read back as they are presented, and the screens and the scripts' events are noted as they
// happen. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

struct TRunRecording {
    std::string ContactSheetFile;  // "" takes no frames
    std::string SummaryFile;       // "" writes no summary
    std::vector<int> SnapFrames;   // loop frames, ascending
};

void StartRunRecording(TRunRecording recording);
// At the start of every pass of the frame loop.
void RunRecordingFrame(int64_t frame);
// Writes the sheet and the summary; called after shut-down, so that the log is complete.
void FinishRunRecording(int64_t frames);
