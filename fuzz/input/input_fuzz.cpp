// Scripted-input files: any bytes either parse into events in frame order, all of which the input
// layer accepts, or fail with a message naming the line.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

#include "platform/input/input.h"
#include "platform/input/input_script.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

// Feeds the script to the input layer frame by frame, as a headless run does.
void Replay(TInputScript& script) {
    SetSystemEventsEnabled(false);
    ResetInput();
    constexpr int MAX_POLLS = 4096;  // keeps huge frame numbers from running for long
    for (int polls = 0; polls < MAX_POLLS && !script.Finished(); ++polls) {
        script.QueueFrame(polls);
        PollEvents();
        TMouse mouse;
        GetMouseInput(mouse);
    }
    // Whatever is still due goes in at once.
    script.QueueFrame(std::numeric_limits<int>::max());
    PollEvents();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    TInputScript script;
    std::string error;
    if (!script.Parse(text, error)) {
        Check(error.rfind("line ", 0) == 0);
        Check(script.Events().empty());
        Check(script.Snaps().empty());
        return 0;
    }
    const auto& snaps = script.Snaps();
    for (size_t i = 1; i < snaps.size(); ++i) Check(snaps[i - 1] < snaps[i]);
    const auto& events = script.Events();
    for (size_t i = 0; i < events.size(); ++i) {
        Check(events[i].Frame >= 0);
        if (i > 0) Check(events[i - 1].Frame <= events[i].Frame);
        const TInputEvent& event = events[i].Event;
        Check(event.Key >= 0 && event.Key < KEY_CODE_COUNT);
    }
    Replay(script);
    return 0;
}
