/*
 * Checks the scene tree: moving nodes between parents and handing over ownership, reordering
 * siblings, world matrices with anchors and inactive nodes, alpha and draw order when rendering,
 * frame stepping of visuals, named visuals with their bounding frames, deep cloning, and the fixed
 * order of the scene roots. Most tests build a small tree, call UpdateAsRoot to compute world
 * matrices, and then read transforms, collision results or the quads captured by the shared
 * recording renderer.
 */
#include <gtest/gtest.h>

#include "scene_test_support.h"
#include "toolkit/collision/bounding_box.h"
#include "toolkit/scene/scene_node.h"
#include "toolkit/scene/scene_roots.h"

namespace {

using toolkit_test::MakeSprite;

// The node refers to the sprite without owning it. The sprite must outlive the node, unless it is
// freed on purpose as in the last test.
std::unique_ptr<TSceneNode> SpriteNode(TSprite* sprite) {
    return std::make_unique<TSceneNode>("Default", sprite, false);
}

// Each frame lasts 33 ms, as the time left reported after a step in a later test shows.
std::unique_ptr<TSceneNode> AnimatedNode(int frames) {
    std::vector<TSprite> sprites;
    for (int i = 0; i < frames; ++i) sprites.push_back(MakeSprite(4, 4));
    return std::make_unique<TSceneNode>(
        "Default", std::make_unique<TFrameSprite>(std::move(sprites)), 33, false);
}

// Moving a node between parents: each case starts from a node `child` under `a`, an empty `b`,
// and a node `inner` under `child`.
TEST(SceneTreeTest, ChangeParentTable) {
    struct Case {
        const char* name;
        // Only a detached child goes through the static ChangeParent, which takes ownership of the
        // node.
        bool detachFirst;  // child leaves `a` first and is handed over by its owner
        int target;        // 0: b, 1: inner (below the child itself), 2: a null pointer
        bool joins;
    };
    const Case cases[] = {
        {"from one parent to another", false, 0, true},
        {"parentless, handed over", true, 0, true},
        {"below itself", false, 1, false},
        {"parentless below itself", true, 1, false},
        {"null parent", false, 2, false},
    };
    for (const Case& c : cases) {
        TBaseSceneNode a, b;
        auto* child = a.AddChild(std::make_unique<TBaseSceneNode>());
        auto* inner = child->AddChild(std::make_unique<TBaseSceneNode>());
        TBaseSceneNode* target = c.target == 0 ? &b : c.target == 1 ? inner : nullptr;
        // A refused move leaves the child where it was, under a.
        TBaseSceneNode* expectedParent = c.joins ? target : &a;
        if (c.detachFirst) {
            auto owned = child->LeaveParent();
            ASSERT_EQ(owned.get(), child) << c.name;
            EXPECT_EQ(child->GetParent(), nullptr) << c.name;
            EXPECT_TRUE(a.m_Children.empty()) << c.name;
            // On success the static form returns the node that joined. On refusal it returns null,
            // and the node it was given is gone.
            TBaseSceneNode* joined = TBaseSceneNode::ChangeParent(std::move(owned), target);
            EXPECT_EQ(joined, c.joins ? child : nullptr) << c.name;
            if (!c.joins) continue;  // refused: the handed-over node was freed
        } else {
            // The member form reports success as a bool and keeps the child under a when it
            // refuses.
            EXPECT_EQ(child->ChangeParent(target), c.joins) << c.name;
        }
        EXPECT_EQ(child->GetParent(), expectedParent) << c.name;
        // The target ends with exactly one child. Since a started with one too, this also shows
        // the move did not duplicate the child.
        ASSERT_EQ(expectedParent->m_Children.size(), 1u) << c.name;
        EXPECT_EQ(expectedParent->m_Children.back().get(), child) << c.name;
        if (expectedParent != &a) {
            EXPECT_TRUE(a.m_Children.empty()) << c.name;
        }
    }
}

TEST(SceneTreeTest, LayersTable) {
    struct Case {
        const char* name;
        int move, to;
        std::vector<int> order;
    };
    // Each order lists the original index of each child in its final position. Moving node 2 to
    // index 0, for example, gives {2, 0, 1}.
    const Case cases[] = {
        {"to the bottom", 2, 0, {2, 0, 1}},
        {"index equal to the count is ignored", 0, 3, {0, 1, 2}},
        {"negative is ignored", 1, -1, {0, 1, 2}},
        {"same index", 1, 1, {0, 1, 2}},
        {"to the top", 0, 2, {1, 2, 0}},
    };
    for (const auto& c : cases) {
        TBaseSceneNode parent;
        std::vector<TBaseSceneNode*> nodes;
        for (int i = 0; i < 3; ++i)
            nodes.push_back(parent.AddChild(std::make_unique<TBaseSceneNode>()));
        nodes[static_cast<size_t>(c.move)]->ChangeLayer(c.to);
        std::vector<int> order;
        // Each child's original index is recovered by looking it up in nodes.
        for (auto& child : parent.m_Children)
            order.push_back(static_cast<int>(std::find(nodes.begin(), nodes.end(), child.get()) -
                                             nodes.begin()));
        EXPECT_EQ(order, c.order) << c.name;
    }
    TBaseSceneNode parent;
    auto* first = parent.AddChild(std::make_unique<TBaseSceneNode>());
    parent.AddChild(std::make_unique<TBaseSceneNode>());
    // MoveToTopLayer puts the node at the end of the child list, the position that later tests
    // show is drawn last.
    first->MoveToTopLayer();
    EXPECT_EQ(parent.m_Children.back().get(), first);
}

TEST(SceneUpdateTest, ChildrenSeeTheParentAnchorAsOrigin) {
    TBaseSceneNode parent;
    parent.m_Transform.m_Position = TVec3(100, 50, 0);
    parent.m_Transform.m_Anchor = TVec3(10, 10, 0);
    auto* child = parent.AddChild(std::make_unique<TBaseSceneNode>());
    child->m_Transform.m_Position = TVec3(5, 5, 0);
    parent.UpdateAsRoot(16);
    // The parent's world matrix maps its anchor (10,10) onto its position (100,50).
    EXPECT_TRUE(parent.m_WorldMatrix.Transform(10, 10, 0).Equals(100, 50, 0));
    // The child's origin lands at the parent's position plus its own: (100+5, 50+5). Children
    // therefore measure from the parent's anchor, not from its corner.
    EXPECT_TRUE(child->m_WorldMatrix.Transform(0, 0, 0).Equals(105, 55, 0));
}

TEST(SceneUpdateTest, InactiveNodeIsUpdatedOnceButItsVisualKeepsPlaying) {
    auto node = AnimatedNode(4);
    auto* child = node->AddChild(std::make_unique<TBaseSceneNode>());
    node->m_Transform.m_Active = false;
    node->m_Transform.m_Position = TVec3(10, 0, 0);
    // Even an inactive node gets its first update, so its world matrix picks up x = 10 and its
    // child is marked as updated.
    node->UpdateAsRoot(40);
    EXPECT_TRUE(node->m_WorldMatrix.Transform(0, 0, 0).Equals(10, 0, 0));
    EXPECT_TRUE(child->m_FirstUpdateCompleted);

    node->m_Transform.m_Position = TVec3(99, 0, 0);
    child->m_Transform.m_Position = TVec3(1, 0, 0);
    // Later updates leave both matrices alone: the new positions of 99 and 1 are ignored. The
    // visual still advances one frame per 40 ms step, reaching frame 2.
    node->UpdateAsRoot(40);
    EXPECT_TRUE(node->m_WorldMatrix.Transform(0, 0, 0).Equals(10, 0, 0));
    EXPECT_TRUE(child->m_WorldMatrix.Transform(0, 0, 0).Equals(10, 0, 0));
    EXPECT_EQ(node->GetCurrentVisual()->m_CurrentFrameIndex, 2);

    node->m_Transform.m_Visible = false;
    node->UpdateAsRoot(40);
    EXPECT_EQ(node->GetCurrentVisual()->m_CurrentFrameIndex, 2);  // invisible: not advanced
}

TEST(SceneRenderTest, AlphaMultipliesDownAndLaterSiblingsDrawOnTop) {
    toolkit_test::TRecordingRenderer renderer;
    TSprite lower = MakeSprite(8, 8), upper = MakeSprite(8, 8), hidden = MakeSprite(8, 8);
    TBaseSceneNode root;
    root.m_Transform.m_Alpha = 0.5f;
    auto* a = root.AddChild(SpriteNode(&lower));
    a->m_Transform.m_Alpha = 0.5f;
    auto* b = root.AddChild(SpriteNode(&upper));
    b->m_Transform.m_Position = TVec3(512, 384, 0);
    auto* invisible = root.AddChild(std::make_unique<TBaseSceneNode>());
    invisible->m_Transform.m_Visible = false;
    invisible->AddChild(SpriteNode(&hidden));
    root.UpdateAsRoot(16);
    renderer.Frame([&] { root.Render(); });
    // Only two quads appear, because the invisible node's subtree is skipped.
    ASSERT_EQ(renderer.quads.size(), 2u);
    EXPECT_EQ(renderer.quads[0].sprite, &lower);
    // Alpha multiplies down the tree: root 0.5 × child 0.5 gives 0.25.
    EXPECT_FLOAT_EQ(renderer.quads[0].alpha, 0.25f);
    EXPECT_EQ(renderer.quads[1].sprite, &upper);
    EXPECT_FLOAT_EQ(renderer.quads[1].alpha, 0.5f);
    // On the 1024 by 768 recording screen, a position of (512, 384) normalises to (0.5, 0.5).
    EXPECT_FLOAT_EQ(renderer.quads[1].left, 0.5f);
    EXPECT_FLOAT_EQ(renderer.quads[1].top, 0.5f);
}

TEST(VisualTest, FrameSteppingTable) {
    struct Case {
        const char* name;
        int frames;
        bool looping, reset, bounce;
        int startFrame;
        std::vector<int> shown;    // frame after each step
        std::vector<int> endRuns;  // end listener runs so far after each step
        bool playingAfter;
    };
    // Example, bouncing with 4 frames: the visual goes 1, 2, 3 with an end run at 3, then 2, 1, 0
    // with a second end run at 0, then starts again at 1.
    const Case cases[] = {
        {"non-looping, reset on end",
         5,
         false,
         true,
         false,
         0,
         {1, 2, 3, 4, 0, 0},
         {0, 0, 0, 1, 1, 1},
         false},
        {"non-looping, kept on end: end listeners once",
         5,
         false,
         false,
         false,
         0,
         {1, 2, 3, 4, 4},
         {0, 0, 0, 1, 1},
         false},
        {"looping", 3, true, true, false, 0, {1, 2, 0, 1}, {0, 1, 1, 1}, true},
        {"bouncing", 4, true, true, true, 0, {1, 2, 3, 2, 1, 0, 1}, {0, 0, 1, 1, 1, 2, 2}, true},
        // The start frame only starts the first run: a reverse run always ends on frame 0.
        {"bouncing above a start frame",
         6,
         true,
         true,
         true,
         2,
         {3, 4, 5, 4, 3, 2, 1, 0, 1},
         {0, 0, 1, 1, 1, 1, 1, 2, 2},
         true},
    };
    for (const auto& c : cases) {
        std::vector<TSprite> sprites;
        for (int i = 0; i < c.frames; ++i) sprites.push_back(MakeSprite(2, 2));
        // A 33 ms frame duration matches the 33 ms steps below, so each Update advances exactly
        // one frame.
        TVisual visual(std::make_unique<TFrameSprite>(std::move(sprites)), 33, c.looping, true);
        visual.m_ResetAnimationOnEndFrame = c.reset;
        visual.m_Bounce = c.bounce;
        // The start frame is also set as the current frame, so the first step moves on from it.
        visual.m_StartFrame = visual.m_CurrentFrameIndex = c.startFrame;
        int endRuns = 0;
        auto owner = std::make_shared<int>(0);
        visual.AddOnEndFrameListener(std::make_shared<TBaseAnimationListener>(
            TBaseAnimationListenerCallBack(owner, [&] { ++endRuns; })));
        for (size_t step = 0; step < c.shown.size(); ++step) {
            visual.Update(33);
            EXPECT_EQ(visual.m_CurrentFrameIndex, c.shown[step]) << c.name << " step " << step;
            EXPECT_EQ(endRuns, c.endRuns[step]) << c.name << " step " << step;
        }
        EXPECT_EQ(visual.m_AnimationIsPlaying, c.playingAfter) << c.name;
    }
}

TEST(VisualTest, OneFrameAdvancesPerUpdateAndOvershootIsDropped) {
    auto node = AnimatedNode(10);
    TVisual* visual = node->GetCurrentVisual();
    visual->Update(20);
    EXPECT_EQ(visual->m_CurrentFrameIndex, 0);
    // A 500 ms step still advances only one frame. The rest of the time is dropped, and the frame
    // timer restarts at the full 33.
    visual->Update(500);
    EXPECT_EQ(visual->m_CurrentFrameIndex, 1);
    EXPECT_EQ(visual->m_FrameDurationTimeLeft, 33);
}

TEST(SceneNodeTest, VisualsByName) {
    TSceneNode node("idle");
    TVisual* idle = node.GetCurrentVisual();
    ASSERT_NE(idle, nullptr);
    auto replacement = std::make_unique<TVisual>();
    // The name is already taken, so the visual is refused and the unique_ptr keeps its object.
    EXPECT_FALSE(node.AddVisual("idle", std::move(replacement)));
    EXPECT_NE(replacement, nullptr);  // not taken
    EXPECT_EQ(node.GetVisual("idle"), idle);
    EXPECT_TRUE(node.AddVisual("open", std::move(replacement)));
    // An unknown name is ignored, and the current visual stays idle.
    node.SetCurrentVisualName("missing");
    EXPECT_EQ(node.m_CurrentVisualName, "idle");
    node.SetCurrentVisualName("open");
    EXPECT_EQ(node.GetCurrentVisual(), node.GetVisual("open"));
}

TEST(SceneNodeTest, CollisionFollowsTheCurrentVisual) {
    TSprite wide = MakeSprite(100, 20), tall = MakeSprite(20, 100);
    TSceneNode node("wide", &wide, false);
    node.AddVisual("tall", std::make_unique<TVisual>(&tall));
    // AddFrameBoundingFrame acts on the current visual, so each call gives one visual a box
    // matching its own sprite.
    node.AddFrameBoundingFrame();
    node.SetCurrentVisualName("tall");
    node.AddFrameBoundingFrame();
    node.SetCurrentVisualName("wide");
    node.UpdateAsRoot(0);
    // The point (90,10) lies inside the 100 by 20 sprite but outside the 20 by 100 one. The point
    // (10,90) is the other way round.
    EXPECT_TRUE(node.CheckCollision(90, 10, 0));
    EXPECT_FALSE(node.CheckCollision(10, 90, 0));
    node.SetCurrentVisualName("tall");
    EXPECT_FALSE(node.CheckCollision(90, 10, 0));
    EXPECT_TRUE(node.CheckCollision(10, 90, 0));
}

TEST(SceneNodeTest, ForceUpdateWorldMatrixRefreshesHitTests) {
    TBaseSceneNode parent;
    parent.m_Transform.m_Position = TVec3(100, 0, 0);
    auto* piece = parent.AddChild(std::make_unique<TBaseSceneNode>());
    piece->AddBoundingVolume(std::make_unique<TBoundingBox>(TVec3(0, 0, 0), TVec3(10, 10, 0), "b"));
    parent.UpdateAsRoot(0);
    EXPECT_TRUE(piece->CheckCollision(105, 5, 0));
    piece->m_Transform.m_Position = TVec3(200, 0, 0);  // dropped somewhere else
    // The returned matrix is the one children see. The parent at 100 plus the piece at 200 puts
    // their origin at x = 300.
    const TMatrix childrenSee = piece->ForceUpdateWorldMatrix();
    EXPECT_TRUE(childrenSee.Transform(0, 0, 0).Equals(300, 0, 0));
    EXPECT_TRUE(piece->CheckCollision(305, 5, 0));
    EXPECT_FALSE(piece->CheckCollision(105, 5, 0));
    // The inverse matrix maps the world point back to the local point (5,5) inside the box.
    EXPECT_TRUE(piece->GetWorldInvertMatrix().Transform(305, 5, 0).Equals(5, 5, 0));
}

TEST(SceneNodeTest, CloneIsDeepAndParentless) {
    TBaseSceneNode root;
    auto node = AnimatedNode(3);
    node->m_Transform.m_Position = TVec3(7, 8, 0);
    node->AddChild(std::make_unique<TBaseSceneNode>())->m_CursorID = 3;
    node->AddFrameBoundingFrame();
    auto* original = root.AddChild(std::move(node));
    // The copy must not share anything with the original. The checks below cover the parent link,
    // the children, the visual, its bounding frames and the position.
    auto copy = original->Clone();
    auto* sceneCopy = dynamic_cast<TSceneNode*>(copy.get());
    ASSERT_NE(sceneCopy, nullptr);
    EXPECT_EQ(copy->GetParent(), nullptr);
    ASSERT_EQ(copy->m_Children.size(), 1u);
    EXPECT_EQ(copy->m_Children[0]->m_CursorID, 3);
    EXPECT_EQ(copy->m_Children[0]->GetParent(), copy.get());
    EXPECT_NE(sceneCopy->GetCurrentVisual(), original->GetCurrentVisual());
    EXPECT_EQ(sceneCopy->GetCurrentVisual()->m_NumFrames, 3);
    EXPECT_EQ(sceneCopy->GetCurrentVisual()->m_BoundingHierarchies.size(), 1u);
    copy->m_Transform.m_Position.m_X = 0;
    EXPECT_EQ(original->m_Transform.m_Position.m_X, 7);
}

TEST(SceneRootsTest, RootsInTheirOrder) {
    InitializeSceneRoots();
    const TBaseSceneNode* expected[] = {LEVEL_GLINT_ROOT,       VIGNETTE_ROOT_SCENE_NODE,
                                        TOP_BAR_ROOT,           UI_ROOT_SCENE_NODE,
                                        ABOVE_UI_SCENE_NODE,    MENU_SYSTEM_ROOT,
                                        DIALOG_ROOT_SCENE_NODE, MINIGAME_ROOT_SCENE_NODE};
    // The order checked below is also the order the roots are drawn in, since later siblings draw
    // on top.
    ASSERT_EQ(ROOT_SCENE_NODE->m_Children.size(), 8u);
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(ROOT_SCENE_NODE->m_Children[i].get(), expected[i]);
    EXPECT_TRUE(UI_ROOT_SCENE_NODE->IsAttachedToRoot());
    // ABOVE_CURSOR_ROOT_SCENE_NODE is not among the eight direct children listed, yet it still
    // counts as attached.
    EXPECT_TRUE(ABOVE_CURSOR_ROOT_SCENE_NODE->IsAttachedToRoot());
    TBaseSceneNode loose;
    EXPECT_FALSE(loose.IsAttachedToRoot());
    DestroySceneRoots();
    EXPECT_EQ(ROOT_SCENE_NODE, nullptr);
}

}  // namespace

// A node showing a sprite that someone else owns draws nothing once the owner frees it, and so
// do copies of the node made before.
TEST(SceneNodeTest, BorrowedSpriteFreedByItsOwnerIsNoLongerDrawn) {
    toolkit_test::TRecordingRenderer renderer;
    auto sprite = std::make_unique<TSprite>(MakeSprite(4, 4));
    TBaseSceneNode root;
    auto* node = root.AddChild(std::make_unique<TSceneNode>("Default", sprite.get(), false));
    // The clone is taken while the sprite is alive, and it refers to the same borrowed sprite.
    root.AddChild(node->Clone());
    root.UpdateAsRoot(0);
    renderer.Frame([&] { root.Render(); });
    ASSERT_EQ(renderer.quads.size(), 2u);
    EXPECT_EQ(renderer.quads[0].sprite, sprite.get());
    // Freeing the sprite empties both the original and the clone on the next frame, not just one
    // of them.
    sprite.reset();
    root.UpdateAsRoot(0);
    renderer.Frame([&] { root.Render(); });
    EXPECT_TRUE(renderer.quads.empty());
}
