#pragma once
// Keeps the frame loop at the display's rate instead of spinning: before each frame it sleeps
// until one refresh period has passed since the previous frame began. Game time is still measured
// by the frame clock, so pacing changes how often frames run, never how far each one advances.
// The clock and the sleep are injected so that the schedule can be tested without waiting.

#include <cstdint>
#include <functional>
#include <string>

class TFramePacer {
  public:
    using TClock = std::function<int64_t()>;           // microseconds, monotonic
    using TSleepUntil = std::function<void(int64_t)>;  // until a time of the clock

    TFramePacer(TClock clock, TSleepUntil sleepUntil);
    // A pacer on the monotonic clock. Its sleeps end at an absolute time, so being preempted
    // between reading the clock and going to sleep does not lengthen them, and the thread that
    // waits asks the scheduler for short time slices: woken on time, it runs at once instead of
    // queueing behind whatever else the processor is busy with.
    TFramePacer();

    // Microseconds between frame starts; 0 or less turns pacing off.
    void SetPeriod(int64_t microseconds);
    int64_t Period() const { return m_Period; }

    // A frame this late keeps to the schedule: the next one is due a period after the time it
    // was due, so the usual small oversleeps do not add up. A later frame is not made up for:
    // the schedule restarts from its start, so a hitch shows as one long interval rather than a
    // long one followed by a short one, and a stall never causes a burst of unpaced frames.
    static constexpr int64_t LATE_TOLERANCE = 500;

    // Sleeps until the next frame is due.
    void Wait();

    // What the intervals between frame starts looked like since the last reset.
    struct TStats {
        int64_t Frames = 0;              // intervals measured
        double MeanIntervalMs = 0;
        double MeanDeviationMs = 0;      // mean |interval - period|
        double WorstDeviationMs = 0;
    };
    TStats Stats() const;
    void ResetStats();
    // "N frames at P ms: mean interval ..., mean deviation ..., worst ..."
    std::string Describe() const;

  private:
    void Record(int64_t frameStart);

    TClock m_Clock;
    TSleepUntil m_SleepUntil;
    int64_t m_Period = 0;
    int64_t m_NextStart = -1;  // when the next frame may begin; -1 until the first frame
    int64_t m_PreviousStart = -1;
    int64_t m_Intervals = 0;
    int64_t m_IntervalSum = 0;
    int64_t m_DeviationSum = 0;
    int64_t m_WorstDeviation = 0;
};

// The refresh period of a display refreshing `refreshHz` times a second; 60 Hz when unknown.
int64_t RefreshPeriodMicroseconds(int refreshHz);
