/*
 * Checks mouse handling: window-to-logical coordinate mapping, and event dispatch through the
 * scene roots, where the above-cursor tree takes precedence and only the topmost node under the
 * cursor is targeted. It also covers dropping targets that are hidden or destroyed, nodes
 * disposing themselves or siblings during callbacks and updates, and dragging within a scaled
 * parent. A fixture sets up the global roots and a handler, and runs frames as update, dispatch,
 * then tree update. An event log records the callbacks that fire. The pixel-exact volume is
 * checked against sprite alpha and the lifetime of its node.
 */
#include <gtest/gtest.h>

#include "scene_test_support.h"
#include "toolkit/collision/bounding_box.h"
#include "toolkit/collision/mouse_handler.h"
#include "toolkit/collision/pixel_perfect_collision.h"
#include "toolkit/scene/scene_node.h"
#include "toolkit/scene/scene_roots.h"

namespace {

using Events = std::vector<std::string>;

// The cases fit a centred span of width times band, scaled to 0..1024, clamped, and truncated.
// With 1280 and 0.75, the span is 960 wide from 160, so 161 maps to 1024/960 truncated to 1. With
// 2048 and 1.25, 1023 maps to 1279*1024/2560, which is 511.6, truncated to 511.
TEST(MouseHandlerTest, WindowToLogicalTable) {
    struct Case {
        int x, width;
        float band;
        int expected;
    };
    const Case cases[] = {
        {100, 1280, 0.75f, 0},      // inside the left band
        {640, 1280, 0.75f, 512},    // centre
        {1200, 1280, 0.75f, 1024},  // inside the right band
        {161, 1280, 0.75f, 1},     {512, 1024, 1.0f, 512}, {1023, 2048, 1.25f, 511},  // truncated
    };
    for (const auto& c : cases)
        EXPECT_EQ(WindowToLogicalX(c.x, c.width, c.band), c.expected) << c.x << " of " << c.width;
    // y has no band: 300 of 600 maps to half of 768, which is 384.
    EXPECT_EQ(WindowToLogicalY(300, 600), 384);
    // A zero window width yields 0.
    EXPECT_EQ(WindowToLogicalX(5, 0, 1), 0);
}

// A scene with the roots, a mouse handler on a 1024 by 768 window and buttons under the
// interface root.
class MouseDispatchTest : public ::testing::Test {
  protected:
    // The handler is published through MOUSE_HANDLER for code that looks it up globally, with a
    // 1024 by 768 window and a band of 1, so window and logical coordinates coincide.
    void SetUp() override {
        InitializeSceneRoots();
        handler = std::make_unique<TMouseHandler>();
        handler->SetScreenGeometry(1024, 768, 1);
        MOUSE_HANDLER = handler.get();
    }
    // The roots are destroyed while the handler still exists.
    void TearDown() override {
        DestroySceneRoots();
        handler.reset();
    }

    // Creates an event-handling node with a box volume spanning left to right and 0 to 100 in y,
    // logs its events under name, and hands it to the interface root. The returned pointer is
    // owned by the tree.
    TBaseSceneNode* Button(const std::string& name, float left, float right) {
        auto node = std::make_unique<TBaseSceneNode>();
        node->m_IsExecutingMouseEvents = true;
        node->AddBoundingVolume(
            std::make_unique<TBoundingBox>(TVec3(left, 0, 0), TVec3(right, 100, 0), name));
        log.Watch(node.get(), name);
        return UI_ROOT_SCENE_NODE->AddChild(std::move(node));
    }

    // One frame as the shell runs it: mouse update, dispatch, tree update.
    void Frame(int x, int y, bool left = false) {
        handler->Update(x, y, left, false, false);
        // The above-cursor root is given before the main root.
        handler->DispatchMouseEvents(ABOVE_CURSOR_ROOT_SCENE_NODE, ROOT_SCENE_NODE);
        ABOVE_CURSOR_ROOT_SCENE_NODE->UpdateAsRoot(16);
        ROOT_SCENE_NODE->UpdateAsRoot(16);
    }

    std::unique_ptr<TMouseHandler> handler;
    toolkit_test::TEventLog log;
};

// The button added later is topmost, so in the overlap from 50 to 100 only "high" gets events.
TEST_F(MouseDispatchTest, OnlyTheTopmostOfOverlappingButtonsReceivesEvents) {
    Button("low", 0, 100);
    Button("high", 50, 150);
    Frame(500, 500);  // first update of the nodes
    Frame(75, 50);
    EXPECT_EQ(log.Take(), (Events{"high:Over"}));
    Frame(75, 50, true);
    EXPECT_EQ(log.Take(), (Events{"high:LeftPress", "high:LeftDown"}));
    Frame(25, 50, true);  // still held, moved onto the lower button only
    // While the button is held, the node that was pressed keeps getting LeftDown even after the
    // cursor has left it.
    EXPECT_EQ(log.Take(), (Events{"high:Out", "high:LeftDown", "low:Over"}));
    Frame(25, 50, false);
    // On release, the node that was pressed hears that the release came outside it, and the node
    // under the cursor gets a release it never saw pressed.
    EXPECT_EQ(log.Take(), (Events{"high:LeftOutside", "low:LeftWithoutPress"}));
    Frame(25, 50, true);
    Frame(25, 50, false);
    EXPECT_EQ(log.Take(), (Events{"low:LeftPress", "low:LeftDown", "low:LeftRelease"}));
}

TEST_F(MouseDispatchTest, AboveCursorTreeWinsOverTheMainTree) {
    Button("main", 0, 100);
    auto top = std::make_unique<TBaseSceneNode>();
    top->m_IsExecutingMouseEvents = true;
    top->AddBoundingVolume(std::make_unique<TBoundingBox>(TVec3(0, 0, 0), TVec3(100, 100, 0), "t"));
    log.Watch(top.get(), "top");
    ABOVE_CURSOR_ROOT_SCENE_NODE->AddChild(std::move(top));
    Frame(500, 500);
    Frame(10, 10, true);
    // The above-cursor node covers the same area as "main", which gets nothing.
    EXPECT_EQ(log.Take(), (Events{"top:Over", "top:LeftPress", "top:LeftDown"}));
}

TEST_F(MouseDispatchTest, HiddenOrDestroyedOverTargetIsLetGo) {
    TBaseSceneNode* button = Button("b", 0, 100);
    Frame(500, 500);
    Frame(50, 50);
    EXPECT_EQ(log.Take(), (Events{"b:Over"}));
    button->m_Transform.m_Visible = false;
    // Update alone, without a dispatch, notices the hidden target, sends Out and clears the
    // target.
    handler->Update(50, 50, false, false, false);
    EXPECT_EQ(log.Take(), (Events{"b:Out"}));
    EXPECT_FALSE(handler->m_CurrentMouseOverTarget);

    button->m_Transform.m_Visible = true;
    Frame(50, 50);
    ASSERT_TRUE(handler->m_CurrentMouseOverTarget.Is(button));
    // Clearing the children destroys the button, and the handler's reference reports empty with no
    // event needed.
    UI_ROOT_SCENE_NODE->ClearChildren();
    EXPECT_FALSE(handler->m_CurrentMouseOverTarget);
    // A frame after the destruction still has to run without touching the destroyed node; the
    // events it logs are discarded.
    Frame(50, 50);
    log.Take();
}

TEST_F(MouseDispatchTest, NodeDisposingItselfFromItsOwnCallback) {
    TBaseSceneNode* doomed = Button("doomed", 0, 100);
    Button("other", 200, 300);
    auto owner = std::make_shared<int>(0);
    // This callback replaces the log's press callback, so no press entry appears. The owner
    // pointer is passed along with the callback.
    doomed->SetOnMouseLeftButtonPressCallBackFunction(
        TMouseEventCallBack(owner, [](TBaseSceneNode* node) { node->Dispose(); }));
    Frame(500, 500);
    Frame(50, 50, true);
    // Disposed during its press: no Down follows, it left the tree, nothing remembers it.
    EXPECT_EQ(log.Take(), (Events{"doomed:Over"}));
    // Dispose took the node out of the tree, and both handler targets let it go.
    EXPECT_EQ(UI_ROOT_SCENE_NODE->m_Children.size(), 1u);
    EXPECT_FALSE(handler->m_CurrentMouseLeftButtonDownTarget);
    EXPECT_FALSE(handler->m_CurrentMouseOverTarget);
    // The release over "other" is one it never saw pressed.
    Frame(250, 50, false);
    EXPECT_EQ(log.Take(), (Events{"other:Over", "other:LeftWithoutPress"}));
}

// A node that counts its updates and, once, disposes the sibling below it from its update.
class TSiblingRemover : public TBaseSceneNode {
  public:
    int updates = 0;
    bool removeInUpdate = false;
    void Update(TMatrixStack& vMatrixStack, float vElapsed) override {
        ++updates;
        // Disposes the first child of its parent, the lower sibling, at most once per arming, then
        // does the normal update.
        if (removeInUpdate && GetLayer() > 0) {
            removeInUpdate = false;
            GetParent()->m_Children.front()->Dispose();
        }
        TBaseSceneNode::Update(vMatrixStack, vElapsed);
    }
};

// Removing a lower sibling from a callback never makes a walk visit a node twice: the walks
// go over the children as they were when the walk began.
TEST_F(MouseDispatchTest, RemovingALowerSiblingDuringAWalkVisitsEachNodeOnce) {
    struct Case {
        const char* walk;
        bool fromPress;
    };
    // Runs the same removal once from a press callback during dispatch and once from an update
    // during the tree walk.
    for (const Case c : {Case{"mouse dispatch", true}, Case{"tree update", false}}) {
        UI_ROOT_SCENE_NODE->ClearChildren();
        Button("low", 0, 100);
        auto top = std::make_unique<TSiblingRemover>();
        top->m_IsExecutingMouseEvents = true;
        top->AddBoundingVolume(
            std::make_unique<TBoundingBox>(TVec3(0, 0, 0), TVec3(100, 100, 0), "top"));
        log.Watch(top.get(), "top");
        auto* piece = UI_ROOT_SCENE_NODE->AddChild(std::move(top));
        Frame(500, 500);
        Frame(500, 500);
        log.Take();
        // The two away-frames give both nodes their first updates. Clearing the log and count
        // leaves only the frame under test.
        piece->updates = 0;
        auto owner = std::make_shared<int>(0);
        if (c.fromPress) {
            piece->SetOnMouseLeftButtonPressCallBackFunction(
                TMouseEventCallBack(owner, [&](TBaseSceneNode* node) {
                    log.events.push_back("top:LeftPress");
                    node->GetParent()->m_Children.front()->Dispose();
                }));
            Frame(50, 50, true);
            EXPECT_EQ(log.Take(), (Events{"top:Over", "top:LeftPress", "top:LeftDown"})) << c.walk;
        } else {
            piece->removeInUpdate = true;
            Frame(500, 500);
        }
        EXPECT_EQ(UI_ROOT_SCENE_NODE->m_Children.size(), 1u) << c.walk;
        // The remover was updated exactly once in the tested frame, even though the children
        // changed while the walk was under way.
        EXPECT_EQ(piece->updates, 1) << c.walk;
    }
}

TEST_F(MouseDispatchTest, DraggingMovesThroughTheParentSpace) {
    auto* parent = UI_ROOT_SCENE_NODE->AddChild(std::make_unique<TBaseSceneNode>());
    parent->m_Transform.m_Scale = TVec3(2, 2, 1);
    auto* piece = parent->AddChild(std::make_unique<TBaseSceneNode>());
    Frame(100, 100);
    // The drag starts from the cursor at (100, 100).
    piece->StartDrag();
    Frame(110, 105);
    // A cursor move of (10, 5) in window coordinates, divided by the parent's scale of 2, gives
    // (5, 2.5) in the parent's space.
    EXPECT_FLOAT_EQ(piece->m_Transform.m_Position.m_X, 5);
    EXPECT_FLOAT_EQ(piece->m_Transform.m_Position.m_Y, 2.5f);
    piece->StopDrag();
    Frame(200, 200);
    // After StopDrag, further cursor moves leave the position alone.
    EXPECT_FLOAT_EQ(piece->m_Transform.m_Position.m_X, 5);
}

// 127/255 is just under the 0.5 threshold and 128/255 just over, so only pixel 1 hits.
TEST(PixelPerfectTest, AlphaThreshold) {
    TSprite sprite = toolkit_test::MakeSprite(2, 1);
    sprite.AlphaData = {127, 128};
    TSceneNode node("Default", &sprite, false);
    node.AddBoundingVolume(std::make_unique<TPixelPerfectCollision>(&node, 0.5f, "p"));
    node.UpdateAsRoot(0);
    EXPECT_FALSE(node.CheckCollision(0, 0, 0));
    EXPECT_TRUE(node.CheckCollision(1, 0, 0));
    // Coordinates are rounded to the nearest pixel. 1.6 rounds to 2, which is outside the 2-pixel
    // width, and negative x misses.
    EXPECT_TRUE(node.CheckCollision(1.4f, 0.4f, 0));  // rounds to (1, 0)
    EXPECT_FALSE(node.CheckCollision(1.6f, 0, 0));    // rounds past the width
    EXPECT_FALSE(node.CheckCollision(-0.1f, 0, 0));
    // It never meets another shape.
    TBoundingBox box({0, 0, 0}, {5, 5, 0}, "box");
    box.Update(IDENTITY_MATRIX, IDENTITY_MATRIX);
    // A pixel-exact volume never reports a hit against another shape.
    EXPECT_FALSE(node.CheckCollision(box));
}

TEST(PixelPerfectTest, NodeGoneMeansNoHit) {
    TSprite sprite = toolkit_test::MakeSprite(2, 2);
    auto node = std::make_unique<TSceneNode>("Default", &sprite, false);
    TPixelPerfectCollision shape(node.get(), 0.5f, "p");
    shape.Update(IDENTITY_MATRIX, IDENTITY_MATRIX);
    EXPECT_TRUE(shape.Intersect(1, 1, 0));
    node.reset();
    // Once its node is destroyed, the volume reports no hit, even at a point that hit before.
    EXPECT_FALSE(shape.Intersect(1, 1, 0));
}

}  // namespace
