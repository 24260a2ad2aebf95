/*
 * Exercises the predefined animations and listeners by starting each one outside the engine and
 * stepping it with fixed millisecond deltas, then reading the node's transform after each step.
 * The fixture initialises the animation engine before each test, uninitialises it afterwards, and
 * owns the scene node that most animations act on. The last test loads labels from a temporary
 * UTF-16 file and checks what a launch-dialog listener passes to the installed dialog handler.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/files.h"
#include "base/labels.h"

#include "toolkit/animation/animation_engine.h"
#include "toolkit/animation/predefined/alpha_animations.h"
#include "toolkit/animation/predefined/listeners.h"
#include "toolkit/animation/predefined/position_animations.h"
#include "toolkit/animation/predefined/rotation_scale_animations.h"
#include "toolkit/animation/predefined/timing_animations.h"

namespace {

// Starts an animation on its own (outside the engine) and steps it by hand.
template <class T, class... Args>
std::shared_ptr<T> Started(Args&&... args) {
    // Starting the animation here lets a test call Run directly and read its result, which is true
    // once the animation reports that it has finished.
    auto animation = MakeAnimation<T>(std::forward<Args>(args)...);
    animation->StartAnimation();
    return animation;
}

class PredefinedAnimationTest : public ::testing::Test {
  protected:
    void SetUp() override { InitializeAnimationEngine(); }
    void TearDown() override { UnInitializeAnimationEngine(); }
    // gtest builds a new fixture for each test, so every test starts from a fresh node.
    TBaseSceneNode node;
};

TEST_F(PredefinedAnimationTest, AlphaFadeWithDirectionSwitch) {
    node.m_Transform.m_Alpha = 0;
    // With these arguments, a 250 ms step moves alpha by 0.5. The way up therefore takes two steps
    // and the way back down two more.
    auto fade = Started<TAlphaAnim>(&node, 0.0f, 1.0f, 2.0f, true);
    fade->m_SwitchDirectionOnFinish = true;
    EXPECT_FALSE(fade->Run(250));
    EXPECT_FLOAT_EQ(node.m_Transform.m_Alpha, 0.5f);
    EXPECT_FALSE(fade->Run(250));  // reaches 1: turns round instead of finishing
    EXPECT_FLOAT_EQ(node.m_Transform.m_Alpha, 1.0f);
    EXPECT_FALSE(fade->Run(250));
    // The fourth step brings alpha back to 0, and only now does Run report the end, so the
    // direction switch happens just once per run.
    EXPECT_TRUE(fade->Run(250));
    EXPECT_FLOAT_EQ(node.m_Transform.m_Alpha, 0.0f);
    fade->StopAnimation();
    fade->StartAnimation();  // the same round trip again: fading in first
    fade->Run(250);
    EXPECT_FLOAT_EQ(node.m_Transform.m_Alpha, 0.5f);
}

TEST_F(PredefinedAnimationTest, LinePathSnapsWithinOneStep) {
    // Each 16 ms step covers 1.6 units here (100 × 0.016), which is where the comment below gets
    // its numbers.
    auto move = Started<TLinePathAnim>(&node, TVec3(10, 0, 0), 100.0f, false, 0.0f);
    int steps = 0;
    while (!move->Run(16) && steps < 100) ++steps;
    EXPECT_EQ(steps, 6);  // 6 steps of 1.6, then 0.4 left < 1.6 snaps
    EXPECT_TRUE(node.m_Transform.m_Position.Equals(10, 0, 0));
    EXPECT_TRUE(move->Run(16));  // already there
}

TEST_F(PredefinedAnimationTest, VectorPathTakesTheRemainderOnTheLastStep) {
    // Each 300 ms step covers 30 units along the (3,4) direction, and the whole trip is 100 units,
    // so the steps are 30, 30, 30 and then the remaining 10.
    auto move = Started<TVectorPathAnim>(&node, 100.0f, 1000.0f, TVec3(3, 4, 0));
    std::vector<float> travelled;
    bool finished = false;
    while (!finished) {
        // The node starts at the origin and moves in one straight direction, so the growth in its
        // distance from the origin equals the distance covered in the step.
        const float before = node.m_Transform.m_Position.GetLength();
        finished = move->Run(300);
        travelled.push_back(node.m_Transform.m_Position.GetLength() - before);
    }
    ASSERT_EQ(travelled.size(), 4u);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(travelled[static_cast<size_t>(i)], 30, 1e-3);
    EXPECT_NEAR(travelled[3], 10, 1e-3);
}

TEST_F(PredefinedAnimationTest, RotationAndScaleTable) {
    auto byNegative = Started<TRotateByAnim>(&node, -90.0f, 90.0f, true);
    while (!byNegative->Run(250)) {
    }
    EXPECT_FLOAT_EQ(node.m_Transform.m_Rotation, 90);  // clockwise flag decides, not the sign
    // This call passes the flag before the 1000 value. Turning 90 with the flag false brings the
    // rotation from 90 back to 0.
    auto back = Started<TRotateByAnim>(&node, 90.0f, false, 1000.0f);
    while (!back->Run(100)) {
    }
    EXPECT_NEAR(node.m_Transform.m_Rotation, 0, 1e-4);

    auto grow = Started<TScaleAnim>(&node, TVec3(1, 1, 1), TVec3(2, 2, 1), 1000.0f, true);
    // Four 250 ms steps reach the target at exactly 1000 ms, yet each of them returns false.
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(grow->Run(250));
    EXPECT_TRUE(node.m_Transform.m_Scale.Equals(2, 2, 1));
    EXPECT_TRUE(grow->Run(250));  // finish is reported one step later
}

TEST_F(PredefinedAnimationTest, BlinkAlternates) {
    // The first 500 ms turn alpha off and the next 250 ms turn it back on. It then stays on for
    // 500 ms: after 499 ms it is still 1, and the last millisecond turns it off.
    auto blink = Started<TBlinkAnim>(&node, 500.0f, 250.0f, false, 0.0f);
    blink->Run(500);
    EXPECT_EQ(node.m_Transform.m_Alpha, 0);
    blink->Run(250);
    EXPECT_EQ(node.m_Transform.m_Alpha, 1);
    blink->Run(499);
    EXPECT_EQ(node.m_Transform.m_Alpha, 1);
    blink->Run(1);
    EXPECT_EQ(node.m_Transform.m_Alpha, 0);
}

TEST_F(PredefinedAnimationTest, BezierPathAndTint) {
    // At the halfway point a quadratic curve gives 0.25 × start + 0.5 × control + 0.25 × end,
    // which is (0+25+25, 0+50+0) = (50, 50).
    auto arc = Started<TBezierPathAnim>(&node, TVec3(0, 0, 0), TVec3(50, 100, 0), TVec3(100, 0, 0),
                                        1000.0f, false, false);
    arc->Run(500);
    EXPECT_NEAR(node.m_Transform.m_Position.m_X, 50, 0.1);
    EXPECT_NEAR(node.m_Transform.m_Position.m_Y, 50, 0.1);

    node.m_Transform.m_Red = 1;
    // The red channel goes from 1 towards 0 over 1000 ms, so after 500 ms it is at 0.5.
    auto tint = Started<TTintAnim>(&node, 1000.0f, TRed, 0.0f);
    EXPECT_FALSE(tint->Run(500));
    EXPECT_NEAR(node.m_Transform.m_Red, 0.5f, 1e-5);
    EXPECT_TRUE(tint->Run(500));
    // With a duration of 0, the very first step already reports the end.
    auto nothingToDo = Started<TTintAnim>(&node, 0.0f, TGreen, 1.0f);
    EXPECT_TRUE(nothingToDo->Run(16));
}

TEST_F(PredefinedAnimationTest, AnimationOnADestroyedNodeFinishes) {
    auto owned = std::make_unique<TBaseSceneNode>();
    auto spin = Started<TRotationAnim>(owned.get(), 90.0f, true, false, 0.0f);
    EXPECT_FALSE(spin->Run(16));
    // Once the node is destroyed, the next step ends the animation instead of touching the node.
    owned.reset();
    EXPECT_TRUE(spin->Run(16));
}

TEST_F(PredefinedAnimationTest, DelayRunsItsListenerAndToggleShows) {
    int fired = 0;
    auto owner = std::make_shared<int>(0);
    auto delay = MakeAnimation<TDelayAnim>(
        100.0f, TBaseAnimationListenerCallBack(owner, [&] { ++fired; }));
    delay->StartAnimation();
    node.m_Transform.SetVisible(false);
    auto show = Started<TToggleSceneNodeVisibleAnim>(&node, true, 50.0f);
    // Five 40 ms frames make 200 ms, which is past both the 100 ms delay and the 50 ms toggle.
    for (int frame = 0; frame < 5; ++frame) UpdateAnimationEngine(40);
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(node.m_Transform.m_Visible && node.m_Transform.m_Active);
}

TEST_F(PredefinedAnimationTest, ListenersTable) {
    int runs = 0;
    auto owner = std::make_shared<int>(0);
    // With these arguments the callback runs on the first Run only, so the second Run adds
    // nothing.
    TTriggerListenerListener once(TBaseAnimationListenerCallBack(owner, [&] { ++runs; }), true,
                                  true);
    once.Run();
    once.Run();
    EXPECT_EQ(runs, 1);
    TTriggerListenerListener always(TBaseAnimationListenerCallBack(owner, [&] { ++runs; }), true,
                                    false);
    // The clone runs the same callback, so one Run on each of the two listeners adds 2 to the
    // earlier 1.
    auto copy = always.Clone();
    always.Run();
    copy->Run();
    EXPECT_EQ(runs, 3);

    THideSceneNodeListener(&node).Run();
    EXPECT_FALSE(node.m_Transform.m_Visible || node.m_Transform.m_Active);
    TShowSceneNodeListener(&node).Run();
    EXPECT_TRUE(node.m_Transform.m_Visible);

    std::string played;
    SetPlaySoundEffectHandler([&](std::string_view name, float) { played = name; });
    TPlaySoundListener("data\\sounds\\click.ogg").Run();
    SetPlaySoundEffectHandler(nullptr);
    EXPECT_EQ(played, "data\\sounds\\click.ogg");
}

}  // namespace

namespace {

TEST(LaunchDialogExListenerTest, OpensTheLabelWithItsLayoutText) {
    namespace fs = std::filesystem;
    const fs::path file = fs::temp_directory_path() / "launch_dialog_labels.txt";
    {
        // No byte-order mark: little-endian UTF-16.
        std::ofstream out(file, std::ios::binary);
        // A zero byte after each ASCII character writes the text as little-endian UTF-16.
        for (char c : std::string("HELLO=Hi\nHELLO_INFO=X:300|Y:200\nBYE=Bye\n")) out << c << '\0';
    }
    SetFileSourceResolver(nullptr);
    // This empties any labels left by earlier tests, so the file becomes the only source.
    ClearLabels();
    LoadLabels(file.string());
    struct Opened {
        std::string label;
        std::u16string info;
        std::string avatar;
        int vignette;
        bool operator==(const Opened&) const = default;
    };
    std::vector<Opened> opened;
    SetLaunchDialogHandler([&](const std::string& label, const std::u16string& info,
                               const std::string& avatar, int vignette) {
        opened.push_back({label, info, avatar, vignette});
    });
    struct Case {
        const char* label;
        std::vector<Opened> expected;
    };
    // HELLO has a HELLO_INFO label, so its layout text is passed along. BYE has none and gets an
    // empty string, and an empty label opens nothing.
    const Case cases[] = {
        {"HELLO", {{"HELLO", u"X:300|Y:200", "data\\avatar.png", 7}}},
        {"BYE", {{"BYE", u"", "data\\avatar.png", 7}}},  // no layout label: defaults
        {"", {}},                                         // no label: nothing opens
    };
    for (const Case& c : cases) {
        opened.clear();
        TLaunchDialogExListener listener(c.label, "data\\avatar.png", 7);
        // Running a clone also checks that Clone keeps the label, the avatar path and the number.
        listener.Clone()->Run();
        EXPECT_EQ(opened, c.expected) << c.label;
    }
    SetLaunchDialogHandler({});
    ClearLabels();
    fs::remove(file);
}

}  // namespace
