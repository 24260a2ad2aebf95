// The world update on a screen set built in memory, with a fixed frame clock, a placed mouse
// and recorded item events.

#include "world/world_update.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "base/clock.h"
#include "platform/input/frame_input.h"
#include "world/level_display.h"
#include "world/level_file.h"
#include "world/level_setup.h"
#include "world/scene_render.h"
#include "world/world_hooks.h"
#include "world/world_state.h"

namespace {

// One raised event. item is ScriptCurrentItem at the moment the hook ran, and text and number come
// from the event's arguments.
struct TRaised {
    int item;
    int event;
    std::string text;
    int number;
};

// A 100 x 100 box item at the screen's centre, clickable, on the main layer of location 0.
TItemCoreStuff MakeItem(const std::string& name, int zOrder) {
    TItemCoreStuff it;
    it.key.key = name;
    it.location.id = 0;
    it.layer = LAYER_MAIN;
    it.zOrder = zOrder;
    // This mask makes the item hoverable and clickable; test
    // DisplayMasksDecideHoverAndReverseHover shows other masks changing this.
    it.displayMask = LENS_NORMAL | INTERACTION_MASK;
    it.handleEvent[EVENT_ONPHOTO] = true;
    it.XStart = 0.5f;
    it.YStart = 0.5f;
    it.X = 0.5f;
    it.Y = 0.5f;
    it.nbAnimations = 1;
    it.animation[0].key.key = "still";
    it.animation[0].CellWidth = 100;
    it.animation[0].CellHeight = 100;
    // Links the animation to the "box" hierarchy below by name. Renaming it to
    // NO_BOUNDING_HIERARCHY removes the hit area.
    it.animation[0].m_BoundingHierarchyName = "box";
    TItemHierarchy box;
    box.key = "box";
    box.hierarchy.name = "box";
    TStoredVolume volume;
    volume.type = TStoredVolumeType::Box;
    volume.name = "box";
    volume.max = {100, 100, 0};
    box.hierarchy.volumes.push_back(volume);
    it.m_BoundingHierarchy.push_back(box);
    it.nbMoves = 1;
    it.move.resize(1);
    it.move[0].key.key = "idle";
    it.move[0].nbSteps = 1;
    it.move[0].step.resize(1);
    // A finished move keeps the item at its start pose, so clicks and hovers find it at the
    // centre.
    it.MoveFinished = true;
    return it;
}

// Every test starts from a one-location level, a manual tick source and cleared frame, pause and
// input globals. The event hook appends to m_Raised.
class WorldUpdate : public ::testing::Test {
  protected:
    void SetUp() override {
        m_Clock = std::make_shared<TManualTickSource>(1000);
        SetTickSource(m_Clock);
        ResetFrameClock();
        level = TLevelCoreStuff();
        level.nbLocations = 1;
        level.currentLocation = 0;
        ResetWorldFrameState();
        // These are globals that other tests can leave set, so each one is cleared here.
        nonInteractiveMode = paused = vignetteUp = false;
        MustPlayOnScreenEnterEvent = MustPlayOnScreenLoadEvent = false;
        xmouse = ymouse = 0.5f;
        // The hook captures this, so TearDown must clear it before the fixture goes away.
        WorldHooks().raiseItemEvent = [this](int event, const std::string&,
                                             const TItemEventArgs& a) {
            m_Raised.push_back({ScriptCurrentItem, event, a.text, a.number});
        };
    }
    void TearDown() override {
        WorldHooks().raiseItemEvent = nullptr;
        SetFixedFrameStep(0);
        SetTickSource(nullptr);
        level = TLevelCoreStuff();
        ResizeLevelDisplay(0);
    }
    void Add(TItemCoreStuff it) {
        level.item.push_back(std::move(it));
        level.nbItems = static_cast<int>(level.item.size());
        // Keeps the per-item display state, read through levelDisplay.item, the same size as the
        // item list.
        ResizeLevelDisplay(level.nbItems);
    }
    // One frame of `ms` milliseconds.
    void Frame(uint32_t ms) {
        // The fixed step, the recomputed frame duration and FRAME_ELAPSED_TIME all give the same
        // ms, so UpdateWorld sees exactly one frame of that length.
        SetFixedFrameStep(ms);
        CalcFrameDuration();
        FRAME_ELAPSED_TIME = static_cast<float>(ms);
        UpdateWorld(level, 1);
    }
    std::vector<TRaised> Of(int event) const {
        std::vector<TRaised> out;
        for (const TRaised& r : m_Raised) {
            if (r.event == event) out.push_back(r);
        }
        return out;
    }

    std::shared_ptr<TManualTickSource> m_Clock;
    std::vector<TRaised> m_Raised;
};

TEST(PathCoord, LinearAndBezierPoses) {
    TItemCoreStuff it;
    it.XStart = 0.25f;
    it.YStart = 0.5f;
    it.ANStart = 10;
    it.ZoomStartX = 200;
    it.nbMoves = 1;
    it.move.resize(1);
    TItemMove& move = it.move[0];
    move.nbSteps = 4;
    move.step.resize(4);
    // Absolute x is in pixels of a 1024-wide screen: 1024 becomes 1.0, 512 becomes 0.5 and 256
    // becomes 0.25.
    const float xs[4] = {0, 1024, 512, 256};
    for (int k = 0; k < 4; ++k) {
        move.step[k].isAbsolute = true;
        move.step[k].x = xs[k];
        move.step[k].y = 0;
        move.step[k].darkness = static_cast<uint8_t>(k * 85);
    }
    struct Case {
        bool bezier;
        bool loop;
        int node;
        float coef;
        float x;
        int darkness;
    };
    // The node 3 loop case runs halfway from 256 back to 0, giving 128 px = 0.125, and darkness
    // from 255 to 0, giving 127.5, which rounds to 128. ZoomStartX 200 gives SizeX 2.0 in every
    // case.
    const Case cases[] = {
        {false, false, 0, 0.5f, 0.5f, 42},    // halfway; darkness 42.5 rounds to even
        {false, false, 3, 0.5f, 0.25f, 255},  // last step without loop stays put
        {false, true, 3, 0.5f, 0.125f, 128},  // looping: last step runs back to the first
        {true, false, 0, 0.0f, 0.0f, 0},      // t = 0: the first control point
        {true, false, 2, 1.0f, 0.25f, 255},   // t = 1: the fourth control point
    };
    for (const Case& c : cases) {
        move.doBezier = c.bezier;
        move.MoveLoop = c.loop;
        TItemPose pose;
        ASSERT_TRUE(GetItemPathCoord(it, 0, c.node, c.coef, pose));
        EXPECT_NEAR(pose.X, c.x, 1e-5) << c.bezier << c.loop << c.node;
        EXPECT_NEAR(pose.SizeX, 2.0f, 1e-5);
        EXPECT_EQ(pose.Darkness, c.darkness);
    }
    // Relative steps are offsets from the start point; angles add to the start angle.
    move.doBezier = false;
    move.step[0].isAbsolute = false;
    move.step[0].x = 0;
    // 80 plus ANStart 10 gives 90 degrees, returned in radians.
    move.step[0].angle = 80;
    TItemPose pose;
    ASSERT_TRUE(GetItemPathCoord(it, 0, 0, 0, pose));
    EXPECT_NEAR(pose.X, 0.25f, 1e-6);
    EXPECT_NEAR(pose.Angle, 90 * 3.14159265f / 180, 1e-5);
    // A move outside the item gives the start pose; a move without steps leaves the pose.
    ASSERT_TRUE(GetItemPathCoord(it, 5, 0, 0.5f, pose));
    EXPECT_NEAR(pose.X, 0.25f, 1e-6);
    move.nbSteps = 0;
    pose.X = 7;
    // A move with no steps returns false and leaves the pose as it was, X = 7.
    EXPECT_FALSE(GetItemPathCoord(it, 0, 0, 0.5f, pose));
    EXPECT_EQ(pose.X, 7);
}

TEST(PathCoord, BezierCapsAlphaAndRaisesNegativeScale) {
    TItemCoreStuff it;
    it.nbMoves = 1;
    it.move.resize(1);
    it.move[0].doBezier = true;
    it.move[0].nbSteps = 4;
    it.move[0].step.resize(4);
    const float alphas[4] = {100, 300, 300, 100};
    const float zooms[4] = {100, -300, -300, 100};
    for (int k = 0; k < 4; ++k) {
        it.move[0].step[k].alpha = alphas[k];
        it.move[0].step[k].zoomx = zooms[k];
    }
    TItemPose pose;
    // At t = 0.5 the control points weigh 1/8, 3/8, 3/8, 1/8. Alpha is (100 + 900 + 900 + 100) / 8
    // = 250, or 2.5, capped to 1.0. Zoom is (100 - 900 - 900 + 100) / 8 = -200, raised to 0.
    ASSERT_TRUE(GetBezierPathCoord(it, 0, 1, 0.5f, pose));
    EXPECT_EQ(pose.Alpha, 1.0f);
    EXPECT_EQ(pose.SizeX, 0.0f);
}

TEST_F(WorldUpdate, FramesStepOncePerDurationAndKeepTheRest) {
    TItemCoreStuff it = MakeItem("clock", 0);
    it.handleEvent[EVENT_ONANIMATION_FRAME] = true;
    it.animation[0].FrameStart = 0;
    it.animation[0].FrameEnd = 3;
    it.animation[0].FrameDuration = 40;
    it.animation[0].FrameLoop = true;
    Add(it);
    // 100 ms of 40 ms frames moves two frames, 0 to 1 to 2, raises one frame event for each, and
    // keeps 20 ms in currentFrameChrono.
    Frame(100);
    EXPECT_EQ(level.item[0].currentFrame, 2);
    EXPECT_FLOAT_EQ(level.item[0].currentFrameChrono, 20);
    const auto frames = Of(EVENT_ONANIMATION_FRAME);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].number, 1);
    EXPECT_EQ(frames[1].number, 2);
    Frame(100);  // 120 ms: frames 3, then back to the start, then 1
    EXPECT_EQ(level.item[0].currentFrame, 1);
}

TEST_F(WorldUpdate, StepsDropTheOvershootAndTreatZeroAsOneMillisecond) {
    TItemCoreStuff it = MakeItem("walker", 0);
    it.MoveFinished = false;
    it.handleEvent[EVENT_ONPATH_END] = true;
    it.move[0].nbSteps = 3;
    it.move[0].step.resize(3);
    it.move[0].step[0].dt = 50;
    it.move[0].step[1].dt = 0;
    it.move[0].step[1].x = 1024;
    Add(it);
    // 30 ms is less than the 50 ms step, so the item stays on step 0.
    Frame(30);
    EXPECT_EQ(level.item[0].currentStep, 0);
    Frame(30);  // 60 ms of a 50 ms step: the step ends, the 10 ms are dropped
    EXPECT_EQ(level.item[0].currentStep, 1);
    EXPECT_EQ(level.item[0].StepChrono, 0);
    // The last step also ends after 1 ms of Frame(1). The path end event then carries the move's
    // key.
    Frame(1);  // a 0 ms step lasts 1 ms
    EXPECT_EQ(level.item[0].currentStep, 2);
    Frame(1);
    EXPECT_TRUE(level.item[0].MoveFinished);
    ASSERT_EQ(Of(EVENT_ONPATH_END).size(), 1u);
    EXPECT_EQ(Of(EVENT_ONPATH_END)[0].text, "idle");
}

TEST_F(WorldUpdate, ClickGoesToTheHighestZOrderAndTiesToTheLowerIndex) {
    struct Case {
        int z0, z1, z2;
        int expected;
    };
    // -100 and below can never be clicked, so -99 wins over -100 and -200.
    const Case cases[] = {
        {5, 7, 6, 1},
        {7, 7, 6, 0},            // equal z: the lower index
        {-100, -150, -101, -1},  // -100 and below are never clicked
        {-100, -99, -200, 1},
    };
    for (const Case& c : cases) {
        level.item.clear();
        m_Raised.clear();
        Add(MakeItem("a", c.z0));
        Add(MakeItem("b", c.z1));
        Add(MakeItem("c", c.z2));
        // Cleared before each click so the check below proves this frame set it.
        m_OnPhotoEventProcessed = false;
        leftClickEvent = true;
        Frame(20);
        const auto photos = Of(EVENT_ONPHOTO);
        if (c.expected < 0) {
            EXPECT_TRUE(photos.empty());
            EXPECT_EQ(itemJustClicked, -1);
            continue;
        }
        ASSERT_EQ(photos.size(), 1u) << c.z0 << " " << c.z1;
        EXPECT_EQ(photos[0].item, c.expected);
        EXPECT_EQ(itemJustClicked, c.expected);
        EXPECT_TRUE(m_OnPhotoEventProcessed);
    }
}

TEST_F(WorldUpdate, PointerOutsideAndBlockedFramesDoNotClick) {
    Add(MakeItem("a", 1));
    leftClickEvent = true;
    // 0.9 is well right of the centred 100-pixel box.
    xmouse = 0.9f;
    Frame(20);
    EXPECT_TRUE(Of(EVENT_ONPHOTO).empty());
    xmouse = 0.5f;
    // No click lands while a location transition is running.
    movingTransition = true;
    Frame(20);
    EXPECT_TRUE(Of(EVENT_ONPHOTO).empty());
    movingTransition = false;
    level.item[0].animation[0].m_BoundingHierarchyName = std::string(NO_BOUNDING_HIERARCHY);
    Frame(20);
    EXPECT_TRUE(Of(EVENT_ONPHOTO).empty());
    EXPECT_FALSE(level.item[0].isMouseOver);
}

TEST_F(WorldUpdate, DisplayMasksDecideHoverAndReverseHover) {
    struct Case {
        int mask;
        bool over;
        bool reverse;
    };
    // Each mask gives an expected plain hover and reverse hover. Only a plain hover raises
    // ONMOUSE_OVER, and it raises it once.
    const Case cases[] = {
        {1, false, false}, {237, false, true}, {19, true, false}, {LENS_XRAY, true, false}};
    for (const Case& c : cases) {
        level.item.clear();
        TItemCoreStuff it = MakeItem("m", 0);
        it.displayMask = c.mask;
        it.handleEvent[EVENT_ONMOUSE_OVER] = true;
        Add(it);
        m_Raised.clear();
        Frame(20);
        EXPECT_EQ(level.item[0].isMouseOver, c.over) << c.mask;
        EXPECT_EQ(levelDisplay.item[0].isMouseOverReverse, c.reverse) << c.mask;
        EXPECT_EQ(Of(EVENT_ONMOUSE_OVER).size(), c.over ? 1u : 0u);
    }
}

TEST_F(WorldUpdate, LeavingAnItemRaisesOverLostOnce) {
    TItemCoreStuff it = MakeItem("m", 0);
    it.handleEvent[EVENT_ONMOUSE_OVER_LOST] = true;
    Add(it);
    Frame(20);
    xmouse = 0.05f;
    Frame(20);
    // A second frame outside must not raise the lost event again.
    Frame(20);
    EXPECT_EQ(Of(EVENT_ONMOUSE_OVER_LOST).size(), 1u);
}

TEST(Glow, StepArithmeticTruncatesAndTurns) {
    struct Case {
        int from;
        bool fadingIn;
        float ms;
        int to;
        bool fadingInAfter;
    };
    // Fading in runs at 200 per second, so 4 ms gives 0.8 units, truncated to 0. 95 + 20 stops at
    // 100 and turns to fading out. Fading out stops at 50 and turns back in.
    const Case cases[] = {
        {50, true, 4, 50, true},      // 0.8 units truncate to nothing
        {50, true, 100, 70, true},    // 200 per second
        {95, true, 100, 100, false},  // clamped at the top, turns
        {55, false, 100, 50, true},   // clamped at the bottom, turns
        {80, false, 33, 73, false},
    };
    for (const Case& c : cases) {
        bool fadingIn = c.fadingIn;
        EXPECT_EQ(StepGlowFactor(c.from, fadingIn, c.ms), c.to) << c.from << " " << c.ms;
        EXPECT_EQ(fadingIn, c.fadingInAfter);
    }
}

TEST_F(WorldUpdate, HoveredPuzzleItemGlowsAndFadesWhenLeft) {
    TItemCoreStuff it = MakeItem("puzzle", 3);
    it.specificRole = ITEM_ROLE_PUZZLE;
    it.showHint = true;
    it.glowZOrder = 4;
    Add(it);
    // The hovered puzzle item becomes the glowing item at its own glowZOrder and gains 200 per
    // second: 20 after 100 ms, 40 after 200 ms.
    Frame(100);
    EXPECT_EQ(m_GlowFadeItemID, 0);
    EXPECT_EQ(m_GlowZOrder, 4);
    EXPECT_EQ(level.item[0].glowFactor, 20);
    Frame(100);
    EXPECT_EQ(level.item[0].glowFactor, 40);
    xmouse = 0.05f;
    Frame(50);  // 400 per second down
    EXPECT_EQ(level.item[0].glowFactor, 20);
    // 40 falls to 20, then to 0. At 0 the glow is released: no item, idle z.
    Frame(50);
    EXPECT_EQ(level.item[0].glowFactor, 0);
    EXPECT_EQ(m_GlowFadeItemID, -1);
    EXPECT_EQ(m_GlowZOrder, GLOW_IDLE_ZORDER);
}

TEST_F(WorldUpdate, HintChoosesTheSmallestApplicableOrder) {
    Add(MakeItem("a", 0));
    Add(MakeItem("b", 0));
    TLevelLocation& loc = level.location[0];
    loc.nbHints = 3;
    loc.hints[0] = {};
    loc.hints[0].order_id = 5;
    loc.hints[0].item_id = 0;
    loc.hints[0].item_path_id = -1;
    loc.hints[0].path = true;
    loc.hints[0].item_to_highlight_id = 0;
    loc.hints[1] = loc.hints[0];
    loc.hints[1].order_id = 2;
    loc.hints[1].item_to_highlight_id = 1;
    loc.hints[1].required_tool = "TOOL_X";  // not held: skipped
    loc.hints[2] = loc.hints[0];
    loc.hints[2].order_id = 3;
    loc.hints[2].item_to_highlight_id = 1;
    // Hint 1 has the lowest order, 2, but needs TOOL_X, which is not held. Of the rest, order 3
    // beats 5, so item 1 is the hint.
    EXPECT_EQ(ComputeHintItem(false), 1);
    WorldHooks().hasInventoryItem = [](const std::string& name) { return name == "TOOL_X"; };
    // With the tool held, hint 1 (order 2) applies, but it also highlights item 1.
    EXPECT_EQ(ComputeHintItem(false), 1);
    loc.hints[1].item_to_highlight_id = 0;
    EXPECT_EQ(ComputeHintItem(false), 0);
    level.item[0].visible = false;  // every hint names item 0: none applies
    EXPECT_EQ(ComputeHintItem(false), -1);
    // The hook is global, so it is reset before other tests run.
    WorldHooks().hasInventoryItem = nullptr;
}

TEST(SceneSort, EqualZOrdersEndInTheProcedureOrder) {
    TZOrderList two = {{4, 0}, {4, 1}};
    QuickSortItems(two, 0, 1);
    // The sort puts higher z first and does not keep ties in input order: two equal entries swap,
    // and three end as 1, 2, 0.
    EXPECT_EQ(two, (TZOrderList{{4, 1}, {4, 0}}));
    TZOrderList three = {{4, 0}, {4, 1}, {4, 2}};
    QuickSortItems(three, 0, 2);
    EXPECT_EQ(three, (TZOrderList{{4, 1}, {4, 2}, {4, 0}}));
    TZOrderList mixed = {{1, 0}, {9, 1}, {-3, 2}, {5, 3}, {9, 4}};
    QuickSortItems(mixed, 0, 4);
    for (std::size_t k = 1; k < mixed.size(); ++k) EXPECT_GE(mixed[k - 1].first, mixed[k].first);
}

TEST(SceneEase, CurvesMeetTheirEnds) {
    // Every curve type from 0 to 4 starts at 0 and ends at 1.
    for (int type = 0; type <= 4; ++type) {
        EXPECT_NEAR(TransitionEase(type, 0), 0, 1e-6) << type;
        EXPECT_NEAR(TransitionEase(type, 1), 1, 1e-6) << type;
    }
    EXPECT_NEAR(TransitionEase(TRANSITION_TYPE_ACC_DEC, 0.5f), 0.5f, 1e-6);
    EXPECT_NEAR(TransitionEase(TRANSITION_TYPE_ACC_SQUARED, 0.5f), std::pow(0.5f, 7.0f), 1e-7);
    // At 0.5 the DEC curve gives sin(pi / 4), which fits sin(p * pi / 2). ACC_SQUARED gives 0.5 to
    // the seventh power.
    EXPECT_NEAR(TransitionEase(TRANSITION_TYPE_DEC, 0.5f), std::sin(3.14159265f / 4), 1e-6);
}

}  // namespace
