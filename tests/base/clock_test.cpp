/*
 * Tests the frame clock against a manual tick source, so every duration, sleep and chrono value is
 * exact. CalcFrameDuration measures the ticks since its previous call. UpdateChrono adds that
 * measured duration, times a coefficient, to the game time. TimedValue scales a value by the
 * frame, and the sleeps of LimitFrames move the same ticks.
 */
#include "base/clock.h"

#include <gtest/gtest.h>

namespace {

class FrameClock : public ::testing::Test {
  protected:
    // The tick source is installed and set to 1000 before ResetFrameClock, so every measurement
    // starts from a known tick.
    void SetUp() override {
        SetFixedFrameStep(0);
        SetTickSource(ticks);
        ticks->Set(1000);
        ResetFrameClock();
    }
    void TearDown() override {
        // Clearing the fixed step and the tick source keeps them from reaching other tests.
        SetFixedFrameStep(0);
        SetTickSource(nullptr);
    }
    std::shared_ptr<TManualTickSource> ticks = std::make_shared<TManualTickSource>();
};

TEST_F(FrameClock, DurationIsClampedTo500AndChronoUsesThePreviousFrame) {
    ticks->Advance(40);
    EXPECT_EQ(CalcFrameDuration(), 40);
    ticks->Advance(2000);
    EXPECT_EQ(CalcFrameDuration(), 500);
    // After the reset the chrono reads 1, and CalcFrameDuration alone does not move it;
    // UpdateChrono(1) then adds the clamped 500 ms, giving 1 + 500 = 501.
    EXPECT_FLOAT_EQ(GetChrono(), 1.0f);
    UpdateChrono(1.0f);
    EXPECT_FLOAT_EQ(GetChrono(), 501.0f);
    // An inactive window: no game time passes.
    UpdateChrono(0.0f);
    EXPECT_FLOAT_EQ(GetChrono(), 501.0f);
}

TEST_F(FrameClock, TimedValueClampsTheDurationInPlace) {
    struct Case {
        uint64_t elapsed;
        float value;
        float expected;
        int durationAfter;
    };
    const Case cases[] = {
        {20, 10, 0.02f, 20},  // TimedValue(10) is the frame in seconds
        {0, 10, 0.001f, 1},   // an empty frame counts as 1 ms
        {500, 100, 5.0f, 500},
    };
    for (const Case& c : cases) {
        ticks->Advance(c.elapsed);
        CalcFrameDuration();
        // TimedValue(v) works out to v x milliseconds / 10000, for example 100 x 500 / 10000 = 5;
        // a zero-length frame is raised to 1 ms, and getFrameDuration shows that raise afterwards.
        EXPECT_FLOAT_EQ(TimedValue(c.value), c.expected) << c.elapsed;
        EXPECT_EQ(getFrameDuration(), c.durationAfter) << c.elapsed;
    }
    UpdateChrono(0.5f);
    // The coefficient given to UpdateChrono scales TimedValue as well: 100 x 500 / 10000 x 0.5 =
    // 2.5.
    EXPECT_FLOAT_EQ(TimedValue(100), 2.5f);
}

TEST_F(FrameClock, FramesPerSecondFromTheLastDuration) {
    // Before any measurement the rate reads 1; after one it is 1000 divided by the last duration
    // in whole numbers, so 30 ms gives 33.
    EXPECT_EQ(GetFPS(), 1);
    ticks->Advance(20);
    CalcFrameDuration();
    EXPECT_EQ(GetFPS(), 50);
    ticks->Advance(30);
    CalcFrameDuration();
    EXPECT_EQ(GetFPS(), 33);
}

TEST_F(FrameClock, LimitFramesSleepsUntilTheFrameIsLongEnough) {
    CalcFrameDuration();
    uint64_t start = GetTicks();
    LimitFrames(50);
    // 10 ms first, then 5 ms steps until 20 ms have passed since the measurement.
    EXPECT_EQ(GetTicks() - start, 20u);
    CalcFrameDuration();
    start = GetTicks();
    LimitFrames(1000);
    // With a 1 ms target the 10 ms first sleep still runs in full.
    EXPECT_EQ(GetTicks() - start, 10u);
}

TEST_F(FrameClock, ResetFrameRateKeepsAStallOutOfTheNextFrame) {
    ticks->Advance(5000);
    ResetFrameRate();
    // The 5000 ms stall before the reset must not show up as the next frame's length.
    EXPECT_LE(getFrameDuration(), 25);
    EXPECT_GT(getFrameDuration(), 0);
}

TEST_F(FrameClock, FixedStepAdvancesExactlyOneStepPerFrame) {
    SetFixedFrameStep(20);
    uint64_t start = GetTicks();
    for (int i = 0; i < 5; ++i) {
        UpdateChrono(1.0f);
        EXPECT_EQ(CalcFrameDuration(), 20);
        LimitFrames(50);  // never sleeps on a simulated clock
    }
    EXPECT_EQ(GetTicks() - start, 100u);
    EXPECT_FLOAT_EQ(GetChrono(), 81.0f);  // the first frame adds the reset duration 0
}

}  // namespace
