/*
 * Tests of the animation toolkit: ease curves, Bezier paths and their stored forms, time-driven
 * animations, timers, deferred release across threads, and the global engine that steps started
 * animations each frame. Two small animations serve as probes: one records the eased times it is
 * handed, and the other finishes after a set number of steps. The engine fixture starts and shuts
 * down the engine around each test. It builds listeners that append to a shared log only while its
 * owner object lives, so the tests can compare the order of stop and frame notifications and what
 * happens when an owner lets go mid-step.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <atomic>
#include <thread>

#include "base/ini.h"
#include "toolkit/animation/animation_engine.h"
#include "toolkit/animation/animation_path.h"
#include "toolkit/animation/bezier_ini.h"
#include "toolkit/animation/predefined/timing_animations.h"
#include "toolkit/animation/time_animation.h"
#include "toolkit/animation/timer.h"
#include "toolkit/core/byte_stream.h"
#include "toolkit/core/deferred_release.h"

namespace {

// A time animation that records the values it is handed.
class TProbe : public TBaseTimeAnimation {
  public:
    std::vector<float> values;
    TProbe(float duration, bool loop, bool bounce, TEaseType ease)
        : TBaseTimeAnimation(duration, loop, bounce, 1.0f, ease) {}
    std::shared_ptr<TBaseAnimation> Clone() const override { return CloneAnimation(*this); }
    // Returning false from SetT still lets Run report the end, as the non-looping test shows.
    bool SetT(float vT, float) override {
        values.push_back(vT);
        return false;
    }
};

// Runs for a fixed number of steps.
class TSteps : public TBaseAnimation {
  public:
    // runs counts every Run call, and Run reports done once runs reaches steps, so TSteps(1)
    // finishes on its first step.
    int steps, runs = 0;
    explicit TSteps(int vSteps) : steps(vSteps) {}
    std::shared_ptr<TBaseAnimation> Clone() const override { return CloneAnimation(*this); }
    bool Run(float) override { return ++runs >= steps; }
};

class AnimationEngineTest : public ::testing::Test {
  protected:
    void SetUp() override { InitializeAnimationEngine(); }
    void TearDown() override { UnInitializeAnimationEngine(); }

    // A listener appending to the log while the fixture lives.
    std::shared_ptr<TBaseAnimationListener> Note(const std::string& text) {
        return std::make_shared<TBaseAnimationListener>(
            TBaseAnimationListenerCallBack(owner, [this, text] { log.push_back(text); }));
    }

    std::shared_ptr<int> owner = std::make_shared<int>(0);
    std::vector<std::string> log;
};

TEST(EaseTest, CurveValuesTable) {
    struct Case {
        TEaseType ease;
        float t, expected;
    };
    // The expected values match 3t²-2t³ for all three eases: 0.3 gives 0.27 - 0.054 = 0.216, and
    // 0.5 gives 0.5.
    const Case cases[] = {
        {TEaseIn, 0.5f, 0.5f},   {TEaseOut, 0.5f, 0.5f},   {TEaseInAndOut, 0.5f, 0.5f},
        {TEaseIn, 0.3f, 0.216f}, {TEaseOut, 0.3f, 0.216f}, {TEaseInAndOut, 0.3f, 0.216f},
        {TLinear, 0.3f, 0.3f},   {TLinear, 0, 0},          {TEaseIn, 1, 1},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(CreateEase(c.ease)->TransformT(c.t), c.expected, 1e-4)
            << c.ease << " at " << c.t;
}

TEST(EaseTest, BezierThroughThreePoints) {
    // At t = 0.5 a quadratic curve weights its points 1/4, 1/2 and 1/4: x = 0 + 25 + 25 = 50 and y
    // = 0 + 50 + 0 = 50.
    TBezierFunction quadratic(TVec3(0, 0, 0), TVec3(50, 100, 0), TVec3(100, 0, 0));
    TVec3 point(9, 9, 9);
    quadratic.Run(point, 0.5f);
    EXPECT_TRUE(point.Equals(50, 50, 0));
    quadratic.Run(point, 0);
    EXPECT_TRUE(point.Equals(0, 0, 0));
}

TEST(EaseTest, BezierStoredFormsRoundTrip) {
    TBezierFunction curve(TVec3(1, 2, 0), TVec3(3.5f, -4, 0), TVec3(5, 6, 0));
    TIniFile ini;
    EncodeBezier(curve, ini, "Emitter", "Path");
    // EncodeBezier writes a node count and one key per coordinate, all named after the given
    // prefix.
    EXPECT_EQ(ini.ReadInteger("Emitter", "PathNodeCount", 0), 3);
    EXPECT_EQ(ini.ReadFloat("Emitter", "PathPoint1Y", 0), -4);
    EXPECT_EQ(DecodeBezier(ini, "Emitter", "Path")->m_Nodes.size(), 3u);
    const auto defaults = DecodeBezier(ini, "Other", "Path");  // 3 nodes at the origin
    ASSERT_EQ(defaults->m_Nodes.size(), 3u);
    EXPECT_TRUE(defaults->m_Nodes[2].Equals(0, 0, 0));
    // A stored count above MAX_BEZIER_NODES is cut down to MAX_BEZIER_NODES.
    ini.WriteInteger("Emitter", "PathNodeCount", 1000000);
    EXPECT_EQ(DecodeBezier(ini, "Emitter", "Path")->m_Nodes.size(), size_t{MAX_BEZIER_NODES});

    lumora::TByteWriter writer;
    curve.Encode(writer);
    // The binary form is a 4-byte header followed by 12 bytes per node: 4 + 3 * 12 = 40 bytes.
    EXPECT_EQ(writer.Data().size(), 4u + 3 * 12);
    lumora::TByteReader reader(writer.Data());
    const auto read = TBezierFunction::CreateDecode(reader);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->m_Nodes[1].Equals(3.5f, -4, 0));
    // Dropping the last byte leaves the final node incomplete, and decoding then returns null.
    std::vector<uint8_t> truncated(writer.Data().begin(), writer.Data().end() - 1);
    lumora::TByteReader shortReader(truncated);
    EXPECT_FALSE(TBezierFunction::CreateDecode(shortReader));
}

TEST(TimeAnimationTest, NonLoopingStepsAndFinishes) {
    // A 1000 ms animation in 400 ms steps: elapsed 400, then 800, then 1200 capped so the third
    // value is 1. A fourth step applies nothing and still reports done.
    auto probe = MakeAnimation<TProbe>(1000, false, false, TEaseIn);
    EXPECT_FALSE(probe->Run(400));
    EXPECT_FALSE(probe->Run(400));
    EXPECT_TRUE(probe->Run(400));
    EXPECT_TRUE(probe->Run(400));  // finished: nothing more is applied
    ASSERT_EQ(probe->values.size(), 3u);
    // With TEaseIn the value is 3t²-2t³: t = 0.4 gives 0.48 - 0.128 = 0.352, and t = 0.8 gives
    // 1.92 - 1.024 = 0.896.
    EXPECT_NEAR(probe->values[0], 3 * 0.16f - 2 * 0.064f, 1e-5);
    EXPECT_NEAR(probe->values[1], 3 * 0.64f - 2 * 0.512f, 1e-5);
    EXPECT_NEAR(probe->values[2], 1.0f, 1e-6);
}

TEST(TimeAnimationTest, LoopingKeepsTimeInsideThePass) {
    struct Case {
        const char* name;
        bool bounce, increasing;
        float start, step, expectedT;
        bool expectedIncreasing;
    };
    // With duration 1000, bouncing forward from 900 by 300 goes 200 past the end and turns back to
    // 800. Going backward from 100 by 300 goes 200 past the start and turns to 200. Adding 2300 to
    // 900 makes 3200: two whole passes plus 200, ending at 800 going back. A plain loop wraps 1200
    // and 4200 to 200.
    const Case cases[] = {
        {"bounce turns at the end", true, true, 900, 300, 800, false},
        {"bounce turns at the start", true, false, 100, 300, 200, true},
        {"bounce over several passes", true, true, 900, 2300, 800, false},
        {"loop wraps", false, true, 900, 300, 200, true},
        {"loop over several passes", false, true, 900, 3300, 200, true},
    };
    for (const auto& c : cases) {
        auto probe = MakeAnimation<TProbe>(1000, true, c.bounce, TLinear);
        // Elapsed time and direction are set directly so that each case starts mid-pass.
        probe->m_TimeElasped = c.start;
        probe->m_BounceIncreasing = c.increasing;
        EXPECT_FALSE(probe->Run(c.step)) << c.name;
        EXPECT_NEAR(probe->m_TimeElasped, c.expectedT, 1e-3) << c.name;
        if (c.bounce) {
            EXPECT_EQ(probe->m_BounceIncreasing, c.expectedIncreasing) << c.name;
        }
    }
}

// Objects released on the loading thread while the main thread walks are that thread's: freed
// at once there, never parked in the main thread's walk.
TEST(DeferredReleaseTest, ReleaseOnAnotherThreadIsNotParkedInThisThreadsWalk) {
    TWalkGuard walk;
    auto freed = std::make_shared<std::atomic<bool>>(false);
    std::thread([freed] {
        ReleaseAfterWalk(std::shared_ptr<void>(new int(0), [freed](void* object) {
            delete static_cast<int*>(object);
            freed->store(true);
        }));
    }).join();
    // freed is read after join, so the deleter must already have run on the other thread while
    // this thread's walk guard was still open.
    EXPECT_TRUE(freed->load());
}

// Animations started from the loading thread while the main thread steps the engine all arrive.
TEST_F(AnimationEngineTest, StartsFromAnotherThreadWhileSteppingAllArrive) {
    constexpr int COUNT = 2000;
    std::vector<std::shared_ptr<TSteps>> animations;
    // Each animation needs a million steps, so none finishes during the test and all of them stay
    // counted as running.
    for (int i = 0; i < COUNT; ++i) animations.push_back(MakeAnimation<TSteps>(1000000));
    std::atomic<bool> done{false};
    std::thread loader([&] {
        for (auto& animation : animations) animation->StartAnimation();
        done.store(true);
    });
    while (!done.load()) UpdateAnimationEngine(1);
    loader.join();
    UpdateAnimationEngine(1);
    EXPECT_EQ(GetRunningAnimationCount(), COUNT);
}

TEST(TimeAnimationTest, ZeroDurationEndsWithoutDividing) {
    // A zero duration finishes on the first step with time 1. Looping with bounce keeps running,
    // and its value stays a number.
    auto once = MakeAnimation<TProbe>(0, false, false, TLinear);
    EXPECT_TRUE(once->Run(16));
    ASSERT_EQ(once->values.size(), 1u);
    EXPECT_NEAR(once->values[0], 1.0f, 1e-3);
    auto looping = MakeAnimation<TProbe>(0, true, true, TLinear);
    EXPECT_FALSE(looping->Run(16));
    EXPECT_FALSE(std::isnan(looping->values.back()));
}

TEST_F(AnimationEngineTest, FinishingRunsStopThenFrameListenersInTheSameFrame) {
    auto animation = MakeAnimation<TSteps>(2);
    animation->AddOnStopAnimationListener(Note("stop"));
    animation->AddOnFrameListener(Note("frame"));
    animation->StartAnimation();
    EXPECT_EQ(GetRunningAnimationCount(), 0);  // queued until the next step
    UpdateAnimationEngine(16);
    UpdateAnimationEngine(16);
    // The first step notifies frame. On the second step Run reaches 2, so the stop listeners and
    // then the frame listeners run in that same frame.
    EXPECT_EQ(log, (std::vector<std::string>{"frame", "stop", "frame"}));
    UpdateAnimationEngine(16);
    EXPECT_EQ(GetRunningAnimationCount(), 0);
    // Once finished the animation is removed, so the third step does not run it.
    EXPECT_EQ(animation->runs, 2);
}

TEST_F(AnimationEngineTest, StopListenerRestartingItsAnimationRunsItNextFrame) {
    auto animation = MakeAnimation<TSteps>(1);
    int restarts = 0;
    animation->AddOnStopAnimationListener(TBaseAnimationListenerCallBack(owner, [&] {
        // Each restart from the stop listener runs on the next frame. Over six frames this gives
        // three one-step runs, and the third stop does not restart.
        if (++restarts < 3) animation->StartAnimation();
    }));
    animation->StartAnimation();
    for (int frame = 0; frame < 6; ++frame) UpdateAnimationEngine(16);
    EXPECT_EQ(restarts, 3);
    EXPECT_EQ(animation->runs, 3);
    animation->AddOnStopAnimationListener(TBaseAnimationListenerCallBack());  // ignored: empty
}

TEST_F(AnimationEngineTest, PausedAnimationNeitherStepsNorNotifies) {
    auto animation = MakeAnimation<TSteps>(100);
    animation->AddOnFrameListener(Note("frame"));
    animation->StartAnimation();
    UpdateAnimationEngine(16);
    animation->m_IsPaused = true;
    UpdateAnimationEngine(16);
    UpdateAnimationEngine(16);
    animation->m_IsPaused = false;
    UpdateAnimationEngine(16);
    // Four updates with two of them paused give two runs and two frame notifications.
    EXPECT_EQ(animation->runs, 2);
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(AnimationEngineTest, PathMovesOnWhenTheFirstAnimationOfANodeStops) {
    auto a = MakeAnimation<TSteps>(1);
    auto b = MakeAnimation<TSteps>(50);
    auto c = MakeAnimation<TSteps>(50);
    // Node 1 holds a and b and node 2 holds c; starting the path starts only the animations of its
    // first node.
    auto path = MakeAnimation<TAnimationPath>(a, false);
    path->AddAnimationToLastNode(b);
    path->AddPathNode(c);
    path->StartAnimation();
    EXPECT_TRUE(a->m_IsRunning && b->m_IsRunning && !c->m_IsRunning);
    UpdateAnimationEngine(16);  // a finishes
    UpdateAnimationEngine(16);  // the path notices and starts node 2
    EXPECT_TRUE(c->m_IsRunning);
    // b keeps running after the path moves on, because only the first animation of a node to stop
    // moves the path.
    EXPECT_TRUE(b->m_IsRunning);
    // Stopping the path also stops the animation of the node it is on.
    path->StopAnimation();
    EXPECT_FALSE(c->m_IsRunning);
    path->StartPath(5);  // invalid index: nothing
    EXPECT_FALSE(path->m_IsRunning);
}

TEST_F(AnimationEngineTest, AnimationDroppingItsLastOwnerFromItsStopListener) {
    // The owner lets go of the animation while the animation's own listener runs.
    auto holder = std::make_shared<std::shared_ptr<TDelayAnim>>(MakeAnimation<TDelayAnim>(10));
    // The weak pointer shows whether the animation was freed once the first listener dropped its
    // last owner.
    std::weak_ptr<TDelayAnim> watch = *holder;
    (*holder)->AddOnStopAnimationListener(
        TBaseAnimationListenerCallBack(owner, [holder] { holder->reset(); }));
    (*holder)->AddOnStopAnimationListener(Note("second listener still runs"));
    (*holder)->StartAnimation();
    UpdateAnimationEngine(16);
    UpdateAnimationEngine(16);
    // The second listener still runs even though the first one freed the animation during the same
    // stop notification.
    EXPECT_EQ(log, (std::vector<std::string>{"second listener still runs"}));
    EXPECT_TRUE(watch.expired());
}

// The owner decides how long an animation runs: letting go of it stops it at once, with its stop
// listeners, whether between frames or from inside the engine's step.
TEST_F(AnimationEngineTest, ReleasingTheOwnerStopsTheAnimation) {
    auto between = MakeAnimation<TDelayAnim>(1000);
    between->AddOnStopAnimationListener(Note("between frames"));
    std::weak_ptr<TDelayAnim> watchBetween = between;
    auto during = MakeAnimation<TDelayAnim>(1000);
    during->AddOnStopAnimationListener(Note("during the step"));
    std::weak_ptr<TDelayAnim> watchDuring = during;
    // The path owns the animation it waits on.
    auto waited = MakeAnimation<TDelayAnim>(1000);
    waited->AddOnStopAnimationListener(Note("waited on by a path"));
    auto path = MakeAnimation<TAnimationPath>(std::move(waited), false);
    path->AddOnStopAnimationListener(Note("path"));
    std::weak_ptr<TAnimationPath> watchPath = path;

    between->StartAnimation();
    during->StartAnimation();
    path->StartAnimation();
    UpdateAnimationEngine(16);
    // Four are running: the two started directly, the path, and the animation the path waits on.
    ASSERT_EQ(GetRunningAnimationCount(), 4);

    // Dropping the last owner between frames stops the animation before reset returns, and its
    // stop listener runs.
    between.reset();
    EXPECT_EQ(log, (std::vector<std::string>{"between frames"}));
    EXPECT_TRUE(watchBetween.expired());

    log.clear();
    // This frame listener drops the last owner during the engine's step; the stop listener still
    // runs within that update.
    during->AddOnFrameListener(TBaseAnimationListenerCallBack(owner, [&] { during.reset(); }));
    UpdateAnimationEngine(16);
    EXPECT_EQ(log, (std::vector<std::string>{"during the step"}));
    EXPECT_TRUE(watchDuring.expired());

    log.clear();
    path.reset();
    // Freeing the path stops the animation it owns first and then the path itself.
    EXPECT_EQ(log, (std::vector<std::string>{"waited on by a path", "path"}));
    EXPECT_TRUE(watchPath.expired());
    UpdateAnimationEngine(16);
    // A further step finds nothing left running.
    EXPECT_EQ(GetRunningAnimationCount(), 0);
}

TEST_F(AnimationEngineTest, ShutDownEndsEvenWhenAStopListenerAlwaysRestarts) {
    auto stubborn = MakeAnimation<TSteps>(1000);
    stubborn->AddOnStopAnimationListener(
        TBaseAnimationListenerCallBack(owner, [&] { stubborn->StartAnimation(); }));
    stubborn->StartAnimation();
    UpdateAnimationEngine(16);
    // Shutting down leaves no running animation and no pending request, even though the stop
    // listener queues a restart each time.
    PrepDestroyAnimationEngine();
    EXPECT_EQ(GetRunningAnimationCount(), 0);
    EXPECT_EQ(GetQueuedAnimationRequestCount(), 0);
    EXPECT_FALSE(stubborn->m_IsRunning);
    stubborn.reset();
}

TEST(TimerTest, ProgressTable) {
    struct Case {
        float seconds;
        std::vector<float> progress;
        std::vector<bool> finished;
    };
    // A 0.5 s timer updated in 200 ms steps reads 0.4, 0.8 and then 1.2. Progress is not capped at
    // 1, and the timer counts as finished once progress reaches 1. A zero-length timer reads 1 and
    // is finished after its first update.
    const Case cases[] = {
        {0.5f, {0.4f, 0.8f, 1.2f}, {false, false, true}},
        {0.0f, {1.0f}, {true}},
    };
    for (const auto& c : cases) {
        TTimerManager manager;
        TTimer* timer = manager.AddTimer(c.seconds);
        for (size_t i = 0; i < c.progress.size(); ++i) {
            timer->Update(200);
            EXPECT_NEAR(timer->getProgress(), c.progress[i], 1e-6) << c.seconds;
            EXPECT_EQ(timer->IsFinished(), c.finished[i]) << c.seconds;
        }
        timer->Reset();
        // Reset puts progress back to 0.
        EXPECT_EQ(timer->getProgress(), 0);
    }
}

}  // namespace
