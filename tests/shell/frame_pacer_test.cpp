#include "shell/app/frame_pacer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// A simulated clock: sleeping moves it, and each frame's own work is added by the test.
struct TFakeTime {
    int64_t now = 1'000'000;
    int64_t oversleep = 0;  // the system wakes us this much late
    std::vector<int64_t> sleeps;  // the deadlines slept until

    TFramePacer MakePacer() {
        return TFramePacer([this] { return now; },
                           [this](int64_t deadline) {
                               sleeps.push_back(deadline);
                               now = deadline + oversleep;
                           });
    }
};

TEST(FramePacer, FrameStartsFollowThePeriodWhateverTheWorkTakes) {
    TFakeTime time;
    TFramePacer pacer = time.MakePacer();
    pacer.SetPeriod(16'667);
    std::vector<int64_t> starts;
    const int64_t work[] = {1'000, 5'000, 16'000, 200, 9'000, 12'000};
    for (int64_t cost : work) {
        pacer.Wait();
        starts.push_back(time.now);
        time.now += cost;
    }
    for (size_t i = 1; i < starts.size(); ++i) EXPECT_EQ(starts[i] - starts[i - 1], 16'667) << i;
    const TFramePacer::TStats stats = pacer.Stats();
    EXPECT_EQ(stats.Frames, 5);
    EXPECT_DOUBLE_EQ(stats.WorstDeviationMs, 0.0);
}

TEST(FramePacer, OversleepDoesNotAccumulateAndALateFrameRestartsTheGrid) {
    TFakeTime time;
    time.oversleep = 300;
    TFramePacer pacer = time.MakePacer();
    pacer.SetPeriod(10'000);
    pacer.Wait();
    const int64_t origin = time.now;
    for (int frame = 1; frame <= 50; ++frame) {
        time.now += 1'000;
        pacer.Wait();
        // Each start lands on the grid plus at most one oversleep.
        EXPECT_LE(time.now - (origin + frame * 10'000), 300) << frame;
    }
    // A stall of three periods: the next frame starts at once, the one after a period later.
    time.now += 30'000;
    pacer.Wait();
    const int64_t afterStall = time.now;
    EXPECT_EQ(time.sleeps.size(), 50u);
    pacer.Wait();
    EXPECT_EQ(time.now - afterStall, 10'000 + 300);
}

// How far the next frame start lies from a frame that began `lateness` after it was due (the
// next frame's own work is short and its wake-up punctual).
TEST(FramePacer, SmallLatenessKeepsTheScheduleAndLargerRestartsIt) {
    constexpr int64_t period = 10'000;
    struct TCase {
        int64_t lateness;
        int64_t nextInterval;
    };
    const TCase cases[] = {
        {0, period},
        {300, period - 300},
        {TFramePacer::LATE_TOLERANCE, period - TFramePacer::LATE_TOLERANCE},
        {TFramePacer::LATE_TOLERANCE + 1, period},
        {4'000, period},
        {period, period},
        {3 * period + 700, period},
    };
    for (const TCase& c : cases) {
        TFakeTime time;
        TFramePacer pacer = time.MakePacer();
        pacer.SetPeriod(period);
        pacer.Wait();
        const int64_t due = time.now + period;
        time.now = due + c.lateness;  // this frame's work overran
        pacer.Wait();
        const int64_t lateStart = time.now;
        EXPECT_EQ(lateStart, due + c.lateness) << c.lateness;
        time.now += 1'000;
        pacer.Wait();
        EXPECT_EQ(time.now - lateStart, c.nextInterval) << c.lateness;
        const TFramePacer::TStats stats = pacer.Stats();
        EXPECT_EQ(stats.Frames, 2) << c.lateness;
        EXPECT_DOUBLE_EQ(stats.WorstDeviationMs,
                         static_cast<double>(std::max(c.lateness, period - c.nextInterval)) /
                             1000.0)
            << c.lateness;
    }
}

TEST(FramePacer, NoPeriodMeansNoWaiting) {
    TFakeTime time;
    TFramePacer pacer = time.MakePacer();
    pacer.SetPeriod(0);
    for (int i = 0; i < 10; ++i) pacer.Wait();
    EXPECT_TRUE(time.sleeps.empty());
}

TEST(FramePacer, RefreshPeriodFallsBackToSixtyHertz) {
    EXPECT_EQ(RefreshPeriodMicroseconds(0), 16'667);
    EXPECT_EQ(RefreshPeriodMicroseconds(-5), 16'667);
    EXPECT_EQ(RefreshPeriodMicroseconds(75), 13'333);
    EXPECT_EQ(RefreshPeriodMicroseconds(144), 6'944);
}

}  // namespace
