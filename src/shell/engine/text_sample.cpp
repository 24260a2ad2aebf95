/*
 * Builds and runs a demonstration panel on the title screen. A hint line shows until T opens the
 * panel, whose scene tree is built on first opening and then kept until the engine disposes it.
 * All state sits in one static TSample reached through S(). The panel owns its tree, while story,
 * scroller and stars are raw pointers into that tree, which Animate moves every frame. Update and
 * Render are chained into the engine's per-frame hooks, and Dispose into the stage that frees root
 * scene nodes.
 */
#include "shell/engine/text_sample.h"

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <utility>

#include "base/clock.h"
#include "base/labels.h"
#include "platform/fonts/font_bank.h"
#include "platform/input/frame_input.h"
#include "platform/render/renderer.h"
#include "shell/engine/game_engine.h"
#include "shell/screens/screens.h"
#include "toolkit/scene/scene_node.h"
#include "toolkit/text/batch_sprite_scene_node.h"
#include "toolkit/text/stencil_scene_node.h"
#include "toolkit/text/text_scene_node.h"

namespace {

// Paths are relative to the working directory. The mask picture serves both as the stencil band
// and, stretched and tinted, as the light strip behind dark fonts.
constexpr const char* PANEL_PICTURE = "data\\Art\\UI\\TextSample\\panel.png";
constexpr const char* PAGE_PICTURE = "data\\Art\\UI\\TextSample\\page.png";
constexpr const char* MASK_PICTURE = "data\\Art\\UI\\TextSample\\mask.png";
constexpr const char* STAR_PICTURE = "data\\Art\\UI\\TextSample\\star.png";
// Each entry is both the line's visible name and the key passed to getFont for drawing that line.
constexpr const char* INTERFACE_FONTS[] = {
    "panelFont",    "buttonFont",         "popupTextFont", "popupTitleFont", "UIFont",
    "TopBar",       "Profile",            "MainMenuPlayerName", "MainMenuPlay",
    "MainMenuOption", "LabelFont",        "DialogMain",    "CheckSelectFont", "CheckListFont"};
// Wider lines are scaled down to this width in picture pixels. Reveal speed is in characters per
// second and scroll speed in picture pixels per second; both are applied to millisecond frame
// times.
constexpr float FONT_COLUMN_WIDTH = 380;
constexpr float REVEAL_PER_SECOND = 40;
constexpr float SCROLL_PER_SECOND = 90;

// The mask's box on screen, in picture pixels.
constexpr float MASK_LEFT = 212, MASK_TOP = 630, MASK_WIDTH = 600, MASK_HEIGHT = 44;

// Text drawn by the Display... calls rather than by text nodes.
class TImmediateText : public TBaseSceneNode {
  public:
    std::u16string side = u"Lumora \u00B7 text sample";
    std::u16string close;

  protected:
    // Positions are picture pixels divided by 1024×768 to give screen fractions. The side caption
    // sits at x 136, y 600, turned a quarter turn, and the close hint is centred at y 690.
    void RenderContent(float vAlpha, float, bool, const TMatrix*, bool) override {
        DisplayRotatedText(side, true, *getFont("LabelFont"), 136.0f / 1024, 600.0f / 768,
                           -std::numbers::pi_v<float> / 2, vAlpha, 1);
        DisplayCenteredPaddedText(close, true, *getFont("UIFont"), 0.5f, 690.0f / 768, vAlpha,
                                  0.74f, 1);
    }
};

// A stencil node that also clips to the mask's box, so the software back end (which has no
// stencil buffer) shows the same band.
class TBandStencil : public TStencilSceneNode {
  public:
    using TStencilSceneNode::TStencilSceneNode;
    // The clip is pushed before and popped after the stencil's own render, so nodes drawn later
    // are not clipped to the band.
    void Render(float vParentAlpha, float vParentLightness, bool vRenderBoundingVolume,
                bool vSmoothed, bool vRenderStencilLayer, const TMatrix* vWorldMatrix,
                bool vRenderToStencilBuffer) override {
        PushRenderingRectangle();
        SetRenderingRectangle(MASK_LEFT / 1024, MASK_TOP / 768, MASK_WIDTH / 1024,
                              MASK_HEIGHT / 768);
        TStencilSceneNode::Render(vParentAlpha, vParentLightness, vRenderBoundingVolume,
                                  vSmoothed, vRenderStencilLayer, vWorldMatrix,
                                  vRenderToStencilBuffer);
        PopRenderingRectangle();
    }
};

// The whole sample's state. Story, scroller and stars point into the panel's tree and are valid
// only while panel holds it.
struct TSample {
    bool installed = false;
    bool shown = false;
    // The hint is a separate root, so it exists and draws without the panel ever being built.
    std::unique_ptr<TBaseSceneNode> hint;
    std::unique_ptr<TBaseSceneNode> panel;
    TTextSceneNode* story = nullptr;
    TTextSceneNode* scroller = nullptr;
    TBatchSpriteSceneNode* stars = nullptr;
    float hold = 0;  // ms the finished story stays before it starts again
    // Milliseconds since the story began revealing. It drives both the reveal count and the star
    // motion, and it is reset only when the story restarts.
    float clock = 0;
};

// A function-local static made on first use, so every function shares one sample.
TSample& S() {
    static TSample sample;
    return sample;
}

// Makes a top-aligned text node at picture-pixel position x, y, using the bank font of that name.
std::unique_ptr<TTextSceneNode> Text(std::u16string_view text, const char* font, float x, float y,
                                     float width = -1,
                                     TTextSceneNodeJustification justification = TLeftJustify) {
    auto node = std::make_unique<TTextSceneNode>(text, getFont(font), width, justification,
                                                 TVeritcleTopJustify, 1, isFontSmoothed(font),
                                                 false);
    node->m_Transform.m_Position = TVec3(x, y, 0);
    return node;
}

std::unique_ptr<TSceneNode> Picture(const char* file, float x, float y) {
    auto node = std::make_unique<TSceneNode>("picture", file, true, false);
    node->m_Transform.m_Position = TVec3(x, y, 0);
    return node;
}

// Weighted brightness of the font colour. With all components at 255 the sum is 255000; pure red
// gives 76245, which is under 128000, so red counts as dark.
bool IsDark(const TFont& font) {
    return font.FontR * 299 + font.FontG * 587 + font.FontB * 114 < 128 * 1000;
}

// Every interface font writes its own name and the accented letters the labels use, made
// smaller where it would not fit the column; dark fonts sit on a light strip.
void AddFontList(TBaseSceneNode& panel, float x, float y) {
    const std::u16string sample = GetLabel("TEXT_SAMPLE_LETTERS");
    for (const char* name : INTERFACE_FONTS) {
        std::u16string line(name, name + std::char_traits<char>::length(name));
        line += u"  " + sample;
        auto text = Text(line, name, x, y);
        const float width = text->GetTextWidth();
        // Example: a 475-pixel line is scaled by 380/475 = 0.8 on both axes.
        if (width > FONT_COLUMN_WIDTH) {
            const float size = FONT_COLUMN_WIDTH / width;
            text->m_Transform.m_Scale = TVec3(size, size, 1);
        }
        if (IsDark(*text->m_Font)) {
            // The strip is the mask picture stretched to the line's size plus 6 pixels on each
            // side and 2 above and below. It is added to the panel ahead of the text node.
            auto strip = Picture(MASK_PICTURE, x - 6, y - 2);
            strip->m_Transform.m_Scale =
                TVec3((text->GetTextWidth() + 12) / MASK_WIDTH,
                      (text->GetTextHeight() + 4) / MASK_HEIGHT, 1);
            strip->m_Transform.SetRGB(0.88f, 0.82f, 0.68f);
            panel.AddChild(std::move(strip));
        }
        y += text->GetTextHeight() + 2;
        panel.AddChild(std::move(text));
    }
}

void AddStars(TSample& s, TBaseSceneNode& panel) {
    auto stars = std::make_unique<TBatchSpriteSceneNode>(STAR_PICTURE, true, true, false);
    for (int i = 0; i < 10; ++i) {
        // Two rows of five stars, 44 pixels apart: x 200 to 376 on the left and 648 to 824 on the
        // right, all at y 100.
        const float x = i < 5 ? 200.0f + 44.0f * i : 648.0f + 44.0f * (i - 5);
        stars->AddBatchSpriteItem(std::make_unique<TBatchSpriteItem>(TVec3(x, 100, 0), true));
    }
    s.stars = panel.AddChild(std::move(stars));
}

void Build(TSample& s) {
    // Everything is placed in picture pixels under one root.
    auto root = std::make_unique<TBaseSceneNode>(true);
    root->AddChild(Picture(PANEL_PICTURE, 112, 60));
    root->AddChild(Text(GetLabel("TEXT_SAMPLE_TITLE"), "popupTitleFont", 512, 84, -1,
                        TCenterJustify));
    AddStars(s, *root);
    AddFontList(*root, 150, 136);
    root->AddChild(Picture(PAGE_PICTURE, 548, 130));
    auto story = Text(GetLabel("TEXT_SAMPLE_STORY"), "DialogMain", 568, 146, 300);
    story->m_IsModal = true;
    story->m_NumCharactersShown = 0;
    s.story = root->AddChild(std::move(story));
    // The scrolling line is drawn only through the mask (stencil render type 2).
    auto scroller = Text(GetLabel("TEXT_SAMPLE_SCROLL"), "CheckListFont", MASK_LEFT + MASK_WIDTH,
                         MASK_TOP + 10);
    scroller->m_StencilRenderType = 2;
    s.scroller = root->AddChild(std::move(scroller));
    // The band is given the scroller so that it masks that node. It sits at the mask's box and
    // does its own rectangle clipping.
    auto band = std::make_unique<TBandStencil>(MASK_PICTURE, s.scroller);
    band->m_Transform.m_Position = TVec3(MASK_LEFT, MASK_TOP, 0);
    root->AddChild(std::move(band));
    auto immediate = std::make_unique<TImmediateText>();
    immediate->close = GetLabel("TEXT_SAMPLE_CLOSE");
    root->AddChild(std::move(immediate));
    s.panel = std::move(root);
}

void Animate(TSample& s, float elapsed) {
    s.clock += elapsed;
    TTextSceneNode& story = *s.story;
    if (story.m_NumCharactersShown < story.m_TextLength) {
        // The count is recomputed from the clock rather than added to. After 1500 ms at 40 per
        // second, 60 characters show, capped at the text length.
        story.m_NumCharactersShown = std::min<int32_t>(
            story.m_TextLength, static_cast<int32_t>(s.clock * REVEAL_PER_SECOND / 1000));
    } else if ((s.hold += elapsed) > 3000) {
        s.hold = 0;
        s.clock = 0;
        story.m_NumCharactersShown = 0;
    }
    TVec3& at = s.scroller->m_Transform.m_Position;
    at.m_X -= SCROLL_PER_SECOND * elapsed / 1000;
    // The line wraps to the mask's right edge once its own right end passes the mask's left edge.
    // A 300-pixel line restarts below x −88, after 900 pixels, which is 10 seconds.
    if (at.m_X < MASK_LEFT - s.scroller->GetTextWidth()) at.m_X = MASK_LEFT + MASK_WIDTH;
    for (size_t i = 0; i < s.stars->m_BatchSpriteItems.size(); ++i) {
        TTransform& star = s.stars->m_BatchSpriteItems[i]->m_Transform;
        // Even-indexed stars turn one way and odd ones the other, by an angle proportional to the
        // clock.
        star.SetRotation(s.clock * 0.09f * static_cast<float>(i % 2 == 0 ? 1 : -1));
        // Scale swings between 0.2 and 1.0 with a period of about 1885 ms (2π × 300). Adding i
        // offsets each star's phase.
        const float pulse = 0.6f + 0.4f * std::sin(s.clock / 300.0f + static_cast<float>(i));
        star.m_Scale = TVec3(pulse, pulse, 1);
    }
}

// Leaving the title screen closes the panel but keeps its tree. T toggles the panel, while Escape
// only closes it.
void Update() {
    TSample& s = S();
    if (currentScreen != SCREEN_TITLE) {
        s.shown = false;
        return;
    }
    if (TKeyPressed || (s.shown && ESCKeyPressed)) {
        s.shown = !s.shown;
        // The panel is built lazily on first opening and reused afterwards.
        if (s.shown && !s.panel) Build(s);
    }
    if (!s.hint) {
        s.hint = Text(GetLabel("TEXT_SAMPLE_HINT"), "UIFont", 512, 690, -1, TCenterJustify);
    }
    s.hint->UpdateAsRoot(FRAME_ELAPSED_TIME);
    if (!s.shown) return;
    Animate(s, FRAME_ELAPSED_TIME);
    s.panel->UpdateAsRoot(FRAME_ELAPSED_TIME);
}

void Render() {
    TSample& s = S();
    if (currentScreen != SCREEN_TITLE) return;
    // The open panel replaces the hint; neither one draws off the title screen.
    if (s.shown && s.panel) {
        s.panel->Render();
    } else if (s.hint) {
        s.hint->Render();
    }
}

// Frees both trees and clears the pointers into the panel. installed stays set, so the hooks keep
// running and rebuild the hint on the next title-screen frame.
void Dispose() {
    TSample& s = S();
    s.hint.reset();
    s.panel.reset();
    s.story = s.scroller = nullptr;
    s.stars = nullptr;
    s.shown = false;
}

// When the slot is empty the step goes in alone. Otherwise the old routine is wrapped so it still
// runs first, which makes installation order the run order.
void Chain(std::function<void()>& slot, void (*step)()) {
    if (!slot) {
        slot = step;
        return;
    }
    slot = [earlier = std::move(slot), step] {
        earlier();
        step();
    };
}

}  // namespace

// The installed guard keeps a second call from chaining the steps twice.
void InstallTextSample() {
    TSample& s = S();
    if (s.installed) return;
    s.installed = true;
    TEngineHooks& hooks = EngineHooks();
    Chain(hooks.UpdateBeforeScreen, Update);
    Chain(hooks.RenderAfterScreen, Render);
    // Text nodes hold bank fonts: they go with the engine, before the font bank.
    Chain(hooks.Dispose["Disposing Root Scene Nodes"], Dispose);
}

bool IsTextSampleShown() {
    return S().shown;
}
