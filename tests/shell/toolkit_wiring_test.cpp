// The engine with the toolkit installed, driven frame by frame as the program's loop drives it:
// scripted input, a simulated clock, a window-less software screen.

#include "shell/engine/toolkit_wiring.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/input/input.h"
#include "platform/input/input_script.h"
#include "platform/render/renderer.h"
#include "platform/render/software_backend.h"
#include "base/clock.h"
#include "base/log.h"
#include "shell/engine/game_engine.h"
#include "shell/engine/global_pictures.h"
#include "shell/engine/world_wiring.h"
#include "shell/screens/screens.h"
#include "toolkit/animation/animation_engine.h"
#include "toolkit/animation/predefined/alpha_animations.h"
#include "toolkit/animation/timer.h"
#include "toolkit/collision/bounding_box.h"
#include "toolkit/collision/mouse_handler.h"
#include "toolkit/scene/scene_roots.h"
#include "tests/render/render_fixture.h"
#include "world/world_definition.h"
#include "world/world_hooks.h"

namespace {

namespace fs = std::filesystem;

// Builds the engine with a software screen, a manual clock and scripted input, then creates and
// initializes it the way the program does. Every test starts from this state.
class ToolkitWiring : public ::testing::Test {
  protected:
    void SetUp() override {
        // Each test gets its own folder with a WorldDefinition.ini that lists one screen set,
        // YARD. Initialize reads this file, as the test of the world definition checks.
        folder = fs::temp_directory_path() /
                 ("glue_" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder);
        fs::create_directories(folder / "data");
        std::ofstream(folder / "data" / "WorldDefinition.ini")
            << "[Definition]\nnumberOfScreenSets=1\n[ScreenSet 0]\nname=YARD\n"
               "file=data\\levels\\Yard.level\n";
        // The working directory moves into the test folder so that relative data paths resolve
        // there. TearDown restores it before deleting the folder.
        previousFolder = fs::current_path();
        fs::current_path(folder);
        Log.Create(folder / "lumora.log");
        // A 1024x768 software backend. The renderer owns it after the move, and the raw pointer in
        // screen is kept only to read pixels back.
        auto backend = std::make_unique<TSoftwareBackend>(false);
        backend->ResizeScreen(1024, 768);
        screen = backend.get();
        InstallRenderBackend(std::move(backend), 1024, 768);
        // With system events off, only what the input script queues reaches PollEvents. ResetInput
        // clears pointer and key state left by an earlier test.
        SetSystemEventsEnabled(false);
        ResetInput();
        // The manual tick source starts at 1000. Together with the fixed 20 ms step, every frame
        // lasts exactly 20 ms whatever the wall clock does, which keeps the animation and timer
        // numbers exact.
        SetTickSource(ticks);
        SetFixedFrameStep(20);
        // The title screen is current, so the vignette layer stays hidden, as one test checks.
        currentScreen = SCREEN_TITLE;
        InstallToolkitWiring();
        InstallWorldWiring();
        game = TGameEngine::Create();
        game->Initialize();
    }
    void TearDown() override {
        // Undoes SetUp in reverse order. The engine goes first, while the renderer and log still
        // exist. Rendering is ended if a frame left it open, then the backend, fixed step and tick
        // source are removed so the next test starts with defaults. The folder is deleted only
        // after leaving it.
        game.reset();
        if (IsRendering()) EndRendering();
        InstallRenderBackend(nullptr, 0, 0);
        SetFixedFrameStep(0);
        SetTickSource(nullptr);
        Log.Close();
        fs::current_path(previousFolder);
        fs::remove_all(folder);
    }

    // One pass of the frame loop as far as the engine is concerned.
    void Frame() {
        // frame keeps counting across RunScript calls, so a later script in the same test uses
        // frame numbers after the earlier one's, as the second script of the input test does with
        // 12 and 14. The script's events for this frame are queued before PollEvents reads them,
        // and the duration is measured before Update so animations and timers see this frame's 20
        // ms.
        script.QueueFrame(frame++);
        PollEvents();
        CalcFrameDuration();
        game->Update();
        game->Render();
    }
    void RunScript(const std::string& text) {
        std::string error;
        // A parse error fails the test and shows the parser's message. Frames then run until the
        // script reports it has delivered everything, so the frame of its last line is included.
        ASSERT_TRUE(script.Parse(text, error)) << error;
        while (!script.Finished()) Frame();
    }
    std::string CloseLog() {
        // Closing the logger first flushes every line to the file before it is read back.
        Log.Close();
        std::ifstream in(folder / "lumora.log", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path folder;
    fs::path previousFolder;
    // Held through a shared pointer so that the fixture and SetTickSource refer to the same
    // source. Its count starts at 1000.
    std::shared_ptr<TManualTickSource> ticks = std::make_shared<TManualTickSource>(1000);
    TInputScript script;
    int frame = 0;
    TSoftwareBackend* screen = nullptr;
};

TEST_F(ToolkitWiring, InitializeCreatesTheRootsInTheirOrderAndTheManagers) {
    ASSERT_NE(ROOT_SCENE_NODE, nullptr);
    ASSERT_NE(ABOVE_CURSOR_ROOT_SCENE_NODE, nullptr);
    EXPECT_TRUE(ROOT_SCENE_NODE->m_Smoothed);
    EXPECT_TRUE(ABOVE_CURSOR_ROOT_SCENE_NODE->m_Smoothed);
    // The root must have exactly these eight children in exactly this order.
    const std::vector<TBaseSceneNode*> expected = {
        LEVEL_GLINT_ROOT,       VIGNETTE_ROOT_SCENE_NODE, TOP_BAR_ROOT,
        UI_ROOT_SCENE_NODE,     ABOVE_UI_SCENE_NODE,      MENU_SYSTEM_ROOT,
        DIALOG_ROOT_SCENE_NODE, MINIGAME_ROOT_SCENE_NODE};
    ASSERT_EQ(ROOT_SCENE_NODE->m_Children.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(ROOT_SCENE_NODE->m_Children[i].get(), expected[i]) << i;
    EXPECT_NE(MOUSE_HANDLER, nullptr);
    EXPECT_NE(GetTimerManager(), nullptr);
}

TEST_F(ToolkitWiring, ScriptedInputReachesANodeThroughTheFrame) {
    std::vector<std::string> events;
    auto token = std::make_shared<int>(0);
    // A node under the interface root that takes mouse events, with a box from (100,100) to
    // (200,200).
    auto* button = UI_ROOT_SCENE_NODE->AddChild(std::make_unique<TBaseSceneNode>());
    button->m_IsExecutingMouseEvents = true;
    button->AddBoundingVolume(
        std::make_unique<TBoundingBox>(TVec3(100, 100, 0), TVec3(200, 200, 0), "button"));
    // Every callback is built with the same token and appends its name to events, so the test sees
    // which callbacks fired and in what order.
    auto record = [&](const char* name) {
        return TMouseEventCallBack(token,
                                   [&events, name](TBaseSceneNode*) { events.emplace_back(name); });
    };
    button->SetOnMouseOverCallBackFunction(record("over"));
    button->SetOnMouseOutCallBackFunction(record("out"));
    button->SetOnMouseLeftButtonPressCallBackFunction(record("press"));
    button->SetOnMouseLeftButtonReleaseCallBackFunction(record("release"));

    // The pointer starts outside the box at frame 0 and enters it at frame 2 (over). It presses at
    // 4 and releases at 6 inside the box, then leaves at 8 (out). The move at 10 stays outside and
    // must not report out a second time.
    RunScript(
        "0 move 10 10\n"
        "2 move 150 150\n"
        "4 down left\n"
        "6 up left\n"
        "8 move 500 500\n"
        "10 move 500 501\n");
    EXPECT_EQ(events, (std::vector<std::string>{"over", "press", "release", "out"}));

    // The tree above the cursor is on top: a node there under the pointer takes the hover.
    events.clear();
    // This box covers the whole 1024x768 screen in the tree above the cursor, so the pointer at
    // (150,150) is over both nodes. Only the cover reports over, and the button below it reports
    // nothing.
    auto* cover = ABOVE_CURSOR_ROOT_SCENE_NODE->AddChild(std::make_unique<TBaseSceneNode>());
    cover->m_IsExecutingMouseEvents = true;
    cover->AddBoundingVolume(
        std::make_unique<TBoundingBox>(TVec3(0, 0, 0), TVec3(1024, 768, 0), "cover"));
    cover->SetOnMouseOverCallBackFunction(record("cover over"));
    RunScript("12 move 150 150\n14 move 151 150\n");
    EXPECT_EQ(events, (std::vector<std::string>{"cover over"}));
}

TEST_F(ToolkitWiring, AnimationsAndTimersFollowTheFrameClock) {
    auto* node = UI_ROOT_SCENE_NODE->AddChild(std::make_unique<TBaseSceneNode>());
    node->m_Transform.m_Alpha = 0;
    // Alpha goes from 0 to 1 over one second.
    auto fade = MakeAnimation<TAlphaAnim>(node, 0.0f, 1.0f, 1.0f, true);  // 1 per second
    fade->StartAnimation();
    TTimer* timer = GetTimerManager()->AddTimer(1.0f);
    for (int i = 0; i < 25; ++i) Frame();  // 25 x 20 ms; the first frame measures nothing
    // 24 measured frames of 20 ms make 0.48 s, so alpha is 0.48 and the one-second timer is 0.48
    // done. The tolerance of 0.021 allows about one frame either way.
    EXPECT_NEAR(node->m_Transform.m_Alpha, 0.48f, 0.021f);
    EXPECT_NEAR(timer->getProgress(), 0.48f, 0.021f);

    // An inactive window stops the clock for the game.
    RunScript("0 focus lost\n");
    // The alpha is taken after focus is lost. One more frame must leave it exactly unchanged.
    const float alpha = node->m_Transform.m_Alpha;
    Frame();
    EXPECT_FLOAT_EQ(node->m_Transform.m_Alpha, alpha);
}

TEST_F(ToolkitWiring, CollisionOutlinesOfInterfaceNodesAreDrawn) {
    // An 8x2 white sprite for drawing the outlines' line segments. The test disposes of it at the
    // end.
    MakeFlatSprite(LineSegment, 8, 2, {255, 255, 255}, 255);
    auto* node = UI_ROOT_SCENE_NODE->AddChild(std::make_unique<TBaseSceneNode>());
    node->AddBoundingVolume(
        std::make_unique<TBoundingBox>(TVec3(100, 100, 0), TVec3(300, 200, 0), "box"));
    // Without this flag the box would not be drawn at all.
    node->m_IsRenderingBoundingVolumes = true;
    Frame();
    Frame();
    // The outline has the box's default debug colour, red; inside the box stays clear.
    auto red = [&](int x, int y) {
        const uint8_t* p = screen->Pixels() + y * screen->Pitch() + x * 3;
        return p[0] > 200 && p[1] < 50 && p[2] < 50;
    };
    // (200,100) lies on the top edge, (100,150) on the left edge and (200,150) in the middle of
    // the box from (100,100) to (300,200).
    EXPECT_TRUE(red(200, 100));
    EXPECT_TRUE(red(100, 150));
    EXPECT_FALSE(red(200, 150));
    DisposeSprite(LineSegment);
}

TEST_F(ToolkitWiring, VignetteLayerShowsOnlyOnTheGameScreen) {
    // One frame on the title screen leaves the vignette layer hidden.
    Frame();
    EXPECT_FALSE(VIGNETTE_ROOT_SCENE_NODE->m_Transform.m_Visible);
}

TEST_F(ToolkitWiring, DestroyReleasesEverythingUnderItsLogLines) {
    auto* node = UI_ROOT_SCENE_NODE->AddChild(std::make_unique<TBaseSceneNode>());
    auto fade = MakeAnimation<TAlphaAnim>(node, 0.0f, 1.0f, 1.0f, true);
    fade->StartAnimation();
    Frame();
    ASSERT_EQ(GetRunningAnimationCount(), 1);
    // PrepDestroy stops running animations. Destroying the engine then clears every global root
    // and manager back to null.
    game->PrepDestroy();
    EXPECT_EQ(GetRunningAnimationCount(), 0);
    game.reset();
    EXPECT_EQ(ROOT_SCENE_NODE, nullptr);
    EXPECT_EQ(UI_ROOT_SCENE_NODE, nullptr);
    EXPECT_EQ(ABOVE_CURSOR_ROOT_SCENE_NODE, nullptr);
    EXPECT_EQ(MOUSE_HANDLER, nullptr);
    EXPECT_EQ(GetTimerManager(), nullptr);
    std::string log = CloseLog();
    size_t at = 0;
    for (const char* line :
         {"Disposing Matrix Stack", "Disposing Mouse Handler", "Disposing Time Manager",
          "Disposing Root Scene Nodes", "Disposing Above Cursor Scene Nodes",
          "Disposing Animation Engine", "Disposing Completion Tracker"}) {
        // Each line is matched with the ":" before it and the "\r\n" after it, and each match must
        // come at or after the previous one, so the disposals are checked in this order.
        size_t found = log.find(std::string(":") + line + "\r\n", at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << log;
        at = found;
    }
}

TEST_F(ToolkitWiring, InitializeReadsTheWorldAndTheWorldCompilesThroughTheScriptHost) {
    ASSERT_EQ(WorldDefinition.numberOfScreenSets, 1);
    EXPECT_EQ(WorldDefinition.screenSet[0].name, "YARD");
    // InstallWorldWiring set these hooks, and they reach the script host. An empty program
    // compiles. An assignment with no expression fails and leaves a message in error.
    const TWorldHooks& hooks = WorldHooks();
    ASSERT_TRUE(hooks.compileScript);
    ASSERT_TRUE(hooks.executeScript);
    std::string code;
    std::string error;
    EXPECT_TRUE(hooks.compileScript("begin\r\nend.", code, error)) << error;
    EXPECT_FALSE(hooks.compileScript("begin\r\n  x := ;\r\nend.", code, error));
    EXPECT_FALSE(error.empty());
}

// A second start-up in the same process (the engine is created again) works from scratch.
TEST_F(ToolkitWiring, TheEngineCanBeBuiltAgainAfterDestroy) {
    // The engine is destroyed and built again within the same process. The globals it cleared must
    // be filled again by the new Initialize.
    game.reset();
    game = TGameEngine::Create();
    game->Initialize();
    ASSERT_NE(UI_ROOT_SCENE_NODE, nullptr);
    Frame();
    EXPECT_NE(MOUSE_HANDLER, nullptr);
}

}  // namespace
