// Text, stencil and batch nodes, with the stub font of the font tests (glyphs 4 wide and 6 high
// on a baseline 8 down, advancing 5 in the face's metrics) and a back end that records quads.

#include <gtest/gtest.h>

#include "tests/platform/stub_font.h"
#include "toolkit/scene/scene_node.h"
#include "toolkit/text/batch_sprite_scene_node.h"
#include "toolkit/text/stencil_scene_node.h"
#include "toolkit/text/text_scene_node.h"

namespace {

// Each test gets the stub font loaded and the frame recorder in hand. Tear-down frees the font,
// closes any frame still open and removes the back end, so no test inherits another's rendering
// state.
class TextNode : public ::testing::Test {
  protected:
    void SetUp() override {
        test::LoadStub(font);
        // The recorder keeps adding quads across renders, so tests that render more than once
        // clear its lists between renders.
        recorder = &test::RecordFrame();
    }
    void TearDown() override {
        FreeTTFFont(font);
        if (IsRendering()) EndRendering();
        InstallRenderBackend(nullptr, 0, 0);
    }
    // A width of -1 turns wrapping off, so lines end only at section signs. The node is updated as
    // a root before it is returned, so its lines are laid out and its transform is set before a
    // test reads or renders it.
    std::unique_ptr<TTextSceneNode> Node(
        std::u16string_view text, float width = -1,
        TTextSceneNodeJustification justification = TLeftJustify,
        TTextSceneNodeVerticleJustification vertical = TVeritcleTopJustify, float size = 1,
        bool modal = false) {
        auto node = std::make_unique<TTextSceneNode>(text, &font, width, justification, vertical,
                                                     size, false, modal);
        // Every expected left and top in these tests is measured from this origin of (500, 300).
        node->m_Transform.m_Position = TVec3(500, 300, 0);
        node->UpdateAsRoot(0);
        return node;
    }
    // Returns the laid-out lines in order as plain strings, so a layout can be compared with one
    // EXPECT_EQ.
    static std::vector<std::u16string> Lines(const TTextSceneNode& node) {
        std::vector<std::u16string> lines;
        for (const auto& line : node.m_TextLines) lines.push_back(line->m_Text);
        return lines;
    }

    TFont font;
    test::RecordingBackend* recorder = nullptr;
};

using L = std::vector<std::u16string>;

TEST_F(TextNode, LinesEndAtTheSectionSignWhenTheWidthIsNegative) {
    // A trailing section sign adds no empty line, two in a row leave an empty line between them,
    // and empty text gives no lines at all.
    EXPECT_EQ(Lines(*Node(u"AB\u00A7CD")), (L{u"AB", u"CD"}));
    EXPECT_EQ(Lines(*Node(u"AB\u00A7")), (L{u"AB"}));
    EXPECT_EQ(Lines(*Node(u"AB\u00A7\u00A7CD")), (L{u"AB", u"", u"CD"}));
    EXPECT_EQ(Lines(*Node(u"")), L{});
}

TEST_F(TextNode, WrappingBreaksAtSpacesAndNeverInsideAWord) {
    // Every character (the space too) is 5 wide; "one two" is 35.
    EXPECT_EQ(Lines(*Node(u"one two three", 36)), (L{u"one two", u"three"}));
    // Thirteen characters at 5 each come to 65, which fits within 66, so the text stays on one
    // line.
    EXPECT_EQ(Lines(*Node(u"one two three", 66)), (L{u"one two three"}));
    // A word of 50 is wider than the limit of 10 but stays whole on its own line.
    EXPECT_EQ(Lines(*Node(u"abcdefghij", 10)), (L{u"abcdefghij"}));
    // A section sign still ends the line even when the width would let the text continue.
    EXPECT_EQ(Lines(*Node(u"ab cd\u00A7ef gh", 100)), (L{u"ab cd", u"ef gh"}));
    // "^one^" measures 15, and adding " two" would make 35, which is over 22.
    EXPECT_EQ(Lines(*Node(u"^one^ two", 22)), (L{u"^one^", u"two"}));  // carets take no room
    // The width is in the parent's units: at size 2 the same text wraps sooner.
    EXPECT_EQ(Lines(*Node(u"one two", 40, TLeftJustify, TVeritcleTopJustify, 2)),
              (L{u"one", u"two"}));
}

TEST_F(TextNode, SizesAreMeasuredInTheParentsUnits) {
    // At size 2, "ABCD" is 20 wide in face units and so 40 in the parent's units. Each line is 20
    // high, so the two lines make a block of 40.
    auto node = Node(u"AB\u00A7ABCD", -1, TLeftJustify, TVeritcleTopJustify, 2);
    EXPECT_FLOAT_EQ(node->GetTextWidth(), 40);
    EXPECT_FLOAT_EQ(node->GetTextHeight(), 20);
    EXPECT_FLOAT_EQ(node->GetTextBlockHeight(), 40);
    // With a wrap width of 36, the widest line is "one two" at 35. The two lines at 10 each give a
    // height of 20.
    EXPECT_FLOAT_EQ(GetTextWidth(u"one two three", font, 36), 35);
    EXPECT_FLOAT_EQ(GetTextHeight(u"one two three", font, 36), 20);
}

TEST_F(TextNode, GlyphsSitOnTheBaselineAndTheCaretHighlightsTakingNoRoom) {
    auto node = Node(u"A^B^C");
    node->Render();
    // The carets draw nothing, so only A, B and C make quads.
    ASSERT_EQ(recorder->quads.size(), 3u);
    const auto& q = recorder->quads;
    EXPECT_NEAR(q[0].left, 500, 1e-3);
    EXPECT_NEAR(q[0].top, 300 + 8 - 6, 1e-3);  // ascent - top of the glyph
    // A and C are two advances apart, at 5 each, because neither caret advances.
    EXPECT_NEAR(q[2].left - q[0].left, 10, 1e-3);
    EXPECT_EQ(q[0].tint.g, 255);
    EXPECT_EQ(q[1].tint.g, 0);  // the stub's highlight is red
    EXPECT_EQ(q[2].tint.g, 255);
}

TEST_F(TextNode, JustificationPlacesEachLineAndTheBlockAboutTheOrigin) {
    struct Case {
        TTextSceneNodeJustification h;
        TTextSceneNodeVerticleJustification v;
        float size;
        float left, top;  // of the first glyph
    };
    // "AB" over "ABCD": the first line is 10 wide, the block 20 high.
    const Case cases[] = {
        {TLeftJustify, TVeritcleTopJustify, 1, 500, 302},
        {TCenterJustify, TVeritcleTopJustify, 1, 495, 302},
        {TRightJustify, TVeritcleCenterJustify, 1, 490, 292},
        {TCenterJustify, TVeritcleButtomJustify, 1, 495, 282},
        {TCenterJustify, TVeritcleCenterJustify, 2, 490, 284},
    };
    // Each case is traced from the first glyph at (500, 302). Centred, the 10-wide first line
    // moves left by 5. Right-justified, it moves left by 10. Centred vertically, the 20-high block
    // moves up by 10, to 292. Bottom-justified, it moves up by 20, to 282. At size 2, the line is
    // 20 wide, giving 490. The glyph top is 300 + 4 = 304, and half the 40-high block is taken off
    // it, giving 284.
    for (const Case& c : cases) {
        recorder->quads.clear();
        Node(u"AB\u00A7ABCD", -1, c.h, c.v, c.size)->Render();
        // Two glyphs from "AB" and four from "ABCD".
        ASSERT_EQ(recorder->quads.size(), 6u);
        // The justification values are streamed so that a failure names its case.
        EXPECT_NEAR(recorder->quads[0].left, c.left, 1e-3) << c.h << " " << c.v;
        EXPECT_NEAR(recorder->quads[0].top, c.top, 1e-3) << c.h << " " << c.v;
    }
}

TEST_F(TextNode, TheTypewriterRevealCountsEachLineEndAsACharacter) {
    auto node = Node(u"AB\u00A7CD", -1, TLeftJustify, TVeritcleTopJustify, 1, true);
    EXPECT_EQ(node->m_NumCharactersShown, 0);
    // Shown counts A, B, the line end, then C. So 3 still draws only 2 quads, 4 adds C, and any
    // count past the end draws all 4.
    for (const auto& [shown, quads] : {std::pair{0, 0}, {2, 2}, {3, 2}, {4, 3}, {99, 4}}) {
        recorder->quads.clear();
        node->m_NumCharactersShown = shown;
        node->Render();
        EXPECT_EQ(recorder->quads.size(), static_cast<size_t>(quads)) << shown;
    }
    // A node that is not modal starts with every character shown.
    EXPECT_EQ(Node(u"AB")->m_NumCharactersShown, 2);  // not modal: all shown
}

TEST_F(TextNode, ColoursAndAlphaFollowTheTransformAndEmptyTextHidesTheChildren) {
    auto node = Node(u"A");
    node->m_Transform.m_Red = 0.5f;
    node->m_Transform.m_Alpha = 0.25f;
    auto* child = node->AddChild(std::make_unique<TTextSceneNode>(
        u"B", &font, -1, TLeftJustify, TVeritcleTopJustify, 1, false, false));
    // The node is updated again so that the new child and the changed colour are in place before
    // rendering.
    node->UpdateAsRoot(0);
    node->Render();
    ASSERT_EQ(recorder->quads.size(), 2u);
    // A red of 0.5 comes out as a channel value of 127.
    EXPECT_EQ(recorder->quads[0].tint.r, 127);
    EXPECT_EQ(recorder->quads[1].tint.r, 255);  // the child keeps its own colour
    recorder->quads.clear();
    // With the text emptied, the child draws nothing either, so no quads are recorded at all.
    node->SetText(u"", false, -1);
    node->Render();
    EXPECT_TRUE(recorder->quads.empty());
    (void)child;
}

TEST_F(TextNode, AClonedNodeDrawsTheSame) {
    auto node = Node(u"AB\u00A7CD", -1, TCenterJustify, TVeritcleTopJustify, 1, true);
    node->m_NumCharactersShown = 4;
    auto copy = node->Clone();
    // The copy is a separate root and must be updated itself before it renders.
    copy->UpdateAsRoot(0);
    node->Render();
    copy->Render();
    // Each node draws 3 quads, because the 4 characters shown include one line end. The copy's
    // quads follow the original's, so quad i is compared with quad i + 3.
    ASSERT_EQ(recorder->quads.size(), 6u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(recorder->quads[i].left, recorder->quads[i + 3].left);
        EXPECT_FLOAT_EQ(recorder->quads[i].top, recorder->quads[i + 3].top);
    }
}

// --- Stencil and batch nodes -------------------------------------------------------------------

TSprite Flat(int w, int h) {
    // Fills the whole alpha plane of the reserved sprite with 255, making every pixel opaque.
    TSprite sprite;
    ReserveSprite(w, h, sprite);
    std::fill(sprite.AlphaData.begin(), sprite.AlphaData.end(), uint8_t{255});
    return sprite;
}

// Reuses the text fixture for its font, recorder and tear-down.
class MaskAndBatch : public TextNode {};

// Counts the times it is asked to render.
class CountingNode : public TBaseSceneNode {
  public:
    // Ignores every argument and only counts the calls, so tests can check when children are
    // visited.
    void Render(float, float, bool, bool, bool, const TMatrix*, bool) override { ++renders; }
    int renders = 0;
};

TEST_F(MaskAndBatch, TheContentIsDrawnThroughTheMaskZoomedAndPanned) {
    TSprite mask = Flat(20, 20);
    TSprite picture = Flat(10, 10);
    TBaseSceneNode root;
    auto* content = root.AddChild(std::make_unique<TSceneNode>("picture", &picture, false));
    content->m_StencilRenderType = 2;  // only through the mask
    content->m_Transform.m_Position = TVec3(100, 50, 0);
    // The stencil node is given the mask sprite and the content node it draws through that mask.
    auto* stencil = root.AddChild(std::make_unique<TStencilSceneNode>(&mask, content));
    auto* child = stencil->AddChild(std::make_unique<CountingNode>());
    root.UpdateAsRoot(0);
    root.Render();
    // The content's own place in the tree draws nothing; through the stencil node it draws once.
    EXPECT_EQ(recorder->stencilEnables, 1);
    EXPECT_EQ(recorder->stencilQuads, 1);
    EXPECT_EQ(recorder->stencilDisables, 1);
    ASSERT_EQ(recorder->quads.size(), 1u);
    EXPECT_EQ(recorder->quads[0].sprite, &picture);
    EXPECT_EQ(child->renders, 1);
    EXPECT_NEAR(recorder->quads[0].left, 100, 1e-3);
    // The order of the four stencil events is checked, not just how many there were.
    EXPECT_EQ(recorder->stencilOrder, (std::vector<char>{'E', 'M', 'Q', 'D'}));

    recorder->quads.clear();
    stencil->m_ImageZoom = TVec3(2, 2, 1);
    stencil->m_ImageOffset = TVec3(30, 0, 0);
    root.Render();
    // The content at (100, 50) is zoomed by 2 and then moved left by the 30 offset, giving a left
    // of 170 and a top of 100.
    EXPECT_NEAR(recorder->quads[0].left, 2 * 100 - 30, 1e-3);
    EXPECT_NEAR(recorder->quads[0].top, 2 * 50, 1e-3);

    // At alpha 0: neither mask nor content, but the children still.
    recorder->quads.clear();
    // The counter is reset so that this check sees only the alpha-0 frame.
    recorder->stencilEnables = 0;
    stencil->m_Transform.m_Alpha = 0;
    root.Render();
    EXPECT_EQ(recorder->stencilEnables, 0);
    EXPECT_TRUE(recorder->quads.empty());
    // The child is rendered once for each of the three root renders, whatever the alpha.
    EXPECT_EQ(child->renders, 3);
}

TEST_F(MaskAndBatch, AStencilWhoseContentIsGoneDrawsOnlyItsChildren) {
    TSprite mask = Flat(20, 20);
    auto content = std::make_unique<TBaseSceneNode>();
    TStencilSceneNode stencil(&mask, content.get());
    // Destroying the content leaves the stencil's reference to it empty. The stencil then skips
    // the mask and draws only its children.
    content.reset();
    stencil.UpdateAsRoot(0);
    stencil.Render();
    EXPECT_EQ(stencil.m_RenderSceneNode.Get(), nullptr);
    EXPECT_EQ(recorder->stencilEnables, 0);
}

TEST_F(MaskAndBatch, BatchItemsArePlacedByTheirTransformsInOneBatch) {
    TBatchSpriteSceneNode node("", true, false, true);
    *node.m_Sprite = Flat(20, 10);
    // This item is centred on (100, 100).
    node.AddBatchSpriteItem(std::make_unique<TBatchSpriteItem>(TVec3(100, 100, 0), true));
    auto item = std::make_unique<TBatchSpriteItem>(TVec3(0, 0, 0), false);
    // This item is placed at (200, 100), turned 90 and not centred, so its corner sits on its
    // position.
    item->Init(TVec3(200, 100, 0), 90, false);
    node.AddBatchSpriteItem(std::move(item));
    // A null item is refused and not added, which the clone's count of 2 confirms.
    EXPECT_EQ(node.AddBatchSpriteItem(nullptr), nullptr);
    node.m_Transform.m_Green = 0.5f;
    node.UpdateAsRoot(0);
    node.Render();
    EXPECT_EQ(recorder->batchBegins, 1);
    EXPECT_TRUE(recorder->batchAdditive);
    ASSERT_EQ(recorder->batchCorners.size(), 12u);  // two quads as two triangles each
    // The centred item's first corner is half the sprite up and left of its position.
    EXPECT_NEAR(recorder->batchCorners[0].first, 90, 1e-3);
    EXPECT_NEAR(recorder->batchCorners[0].second, 95, 1e-3);
    // The turned item's first corner stays on its position, its second goes down.
    EXPECT_NEAR(recorder->batchCorners[6].first, 200, 1e-3);
    // Turned by 90, the sprite's width of 20 runs downward, from 100 to 120.
    EXPECT_NEAR(recorder->batchCorners[7].second, 120, 1e-3);
    // A green of 0.5 gives a channel value of 127, as with the text colours.
    EXPECT_EQ(recorder->batchTint.g, 127);
    auto copy = node.Clone();
    // The clone carries both items.
    EXPECT_EQ(static_cast<TBatchSpriteSceneNode&>(*copy).m_BatchSpriteItems.size(), 2u);

    // At alpha 0 the batch still begins and ends, without items.
    recorder->batchCorners.clear();
    node.m_Transform.m_Alpha = 0;
    node.Render();
    // The counts are cumulative across both renders.
    EXPECT_EQ(recorder->batchBegins, 2);
    EXPECT_EQ(recorder->batchEnds, 2);
    EXPECT_TRUE(recorder->batchCorners.empty());
}

}  // namespace
