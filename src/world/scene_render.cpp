/*
 * Draws the current level scene, the mouse cursor and a debug overlay, reading the global `level`,
 * `levelDisplay` and the transition and glow globals each frame. RenderScene picks a plain,
 * fading, zooming or sliding composition, and each of these calls RenderLayer once per layer and
 * location. RenderLayer collects the layer's items, sorts them by z-order with QuickSortItems, and
 * paints them around the layer's own picture, with emitters and the hover glow slotted in.
 * Positions and sizes are fractions of the screen, so 1 is a full width or height and the offsets
 * 1 or -1 place a location a whole screen away.
 */
#include "world/scene_render.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "base/clock.h"
#include "base/log.h"
#include "base/rounding.h"
#include "platform/input/frame_input.h"
#include "platform/render/drawing.h"
#include "platform/render/renderer.h"
#include "platform/render/sprite.h"
#include "toolkit/core/debug_lines.h"
#include "world/level_cache.h"
#include "world/level_display.h"
#include "world/level_file.h"
#include "world/level_setup.h"
#include "world/world_hooks.h"
#include "world/world_state.h"

// Checked by AllLayers and Slide (not by ZoomLayer); false skips the background layer or the front
// layer.
bool renderBackground = true;
bool renderForeground = true;
// Set through SetCursorVisible; while false RenderItemCursor draws nothing, not even a system
// cursor.
bool m_MouseCursorVisible = true;
bool showSceneDebugOverlay = false;

namespace {

constexpr float PI = std::numbers::pi_v<float>;

// Clamped so that a negative count reads as 0 and no index reaches past the fixed location table.
int LocationCount() {
    return std::clamp(level.nbLocations, 0, LEVEL_MAX_LOCATIONS);
}

bool ValidLocation(int loc) {
    return loc >= 0 && loc < LocationCount();
}

// Falls back to 1024 (and 768 below) when the surface size is zero or negative, so that dividing
// by it stays finite.
float ScreenWidth() {
    const int w = GetRenderState().SurfaceWidth;
    return static_cast<float>(w > 0 ? w : 1024);
}

float ScreenHeight() {
    const int h = GetRenderState().SurfaceHeight;
    return static_cast<float>(h > 0 ? h : 768);
}

// A black sprite without pixels counts as absent, so CoverBlack then draws nothing.
TSprite* Black() {
    TSprite* black = SceneImages().black;
    return black != nullptr && black->HasPixels() ? black : nullptr;
}

void CoverBlack(float opacity) {
    if (TSprite* black = Black()) RenderSprite(0, 0, 1, 1, opacity, false, *black);
}

TSprite* Visual(const TKeyWord& key) {
    return LevelVisual(key.id);
}

// Only background items get parallax: half the difference between their own location's scroll and
// the viewed one's. With own.BgX 2 and view.BgX 1 the item moves 0.5 to the right. Background
// items of every location reach RenderLayer, so this is what places them.
float BgOffset(const TItemCoreStuff& it, int locID, bool horizontal) {
    if (it.layer != LAYER_BACKGROUND || !ValidLocation(it.location.id) || !ValidLocation(locID)) {
        return 0;
    }
    const TLevelLocation& own = level.location[it.location.id];
    const TLevelLocation& view = level.location[locID];
    return horizontal ? (own.BgX - view.BgX) * 0.5f : (own.BgY - view.BgY) * 0.5f;
}

bool Shows(const TItemCoreStuff& it, int displayMask) {
    return (it.displayMask & displayMask) != 0;
}

// Darkness is passed as all three tint channels, so an item is dimmed to grey and never coloured.
void PaintItem(int i, float xview, float yview, int locID) {
    const TItemCoreStuff& it = level.item[i];
    RenderItem(i, it.currentAnimation, it.currentFrame, it.X + xview + BgOffset(it, locID, true),
               it.Y + yview + BgOffset(it, locID, false), it.Angle, it.SizeX, it.SizeY, it.Alpha,
               it.Darkness, it.Darkness, it.Darkness);
}

// The glow picture painted with an item's pose, centred on the glow's own centre.
void PaintGlowImage(const TItemCoreStuff& it, float x, float y, float opacity, uint8_t r, uint8_t g,
                    uint8_t b) {
    TSprite* glow = Visual(it.glowImage);
    if (glow == nullptr) return;
    // The pivot is the glow's centre as a fraction of the picture, measured from its middle: with
    // a width of 100 and glowCenterX 30, cx is 0.2.
    const float w = static_cast<float>(glow->Width);
    const float h = static_cast<float>(glow->Height);
    const float cx = (w / 2 - it.glowCenterX) / w;
    const float cy = (h / 2 - it.glowCenterY) / h;
    bool swapX = false, swapY = false;
    // The flips follow the current animation only when its index is inside the table; otherwise
    // the glow is drawn unflipped.
    if (it.currentAnimation >= 0 && it.currentAnimation < ITEM_MAX_ANIMATIONS) {
        swapX = it.animation[it.currentAnimation].FrameSwapX;
        swapY = it.animation[it.currentAnimation].FrameSwapY;
    }
    RenderRotatedSpriteArbitraryXY(0, 0, 1, 1, x, y, it.Angle, cx, cy, it.SizeX, it.SizeY, opacity,
                                   swapX, swapY, true, r, g, b, *glow);
}

// The idle z-order means the glow is painted by RenderItem beneath its own item; any other z-order
// slots it between this layer's items here. Also checks the item index, which PaintHoverGlow
// relies on.
bool HoverGlowActive(int layerID) {
    if (m_GlowLayer != layerID || m_GlowFadeItemID < 0 || m_GlowZOrder == GLOW_IDLE_ZORDER) {
        return false;
    }
    if (m_GlowFadeItemID >= static_cast<int>(level.item.size())) return false;
    const TItemCoreStuff& it = level.item[m_GlowFadeItemID];
    return it.glowFactor > 0 && Visual(it.glowImage) != nullptr;
}

void PaintHoverGlow(float xview, float yview, int locID) {
    const TItemCoreStuff& it = level.item[m_GlowFadeItemID];
    // Opacity is the glow factor in percent times the item's alpha, and the tint is white, unlike
    // the idle glow, which takes the item's tint.
    PaintGlowImage(it, it.X + xview + BgOffset(it, locID, true),
                   it.Y + yview + BgOffset(it, locID, false), it.glowFactor / 100.0f * it.Alpha,
                   255, 255, 255);
}

// Whether a glow at z-order `z` goes before list position k (positions from the highest z).
bool FitsBefore(const TZOrderList& list, int k, int z) {
    // The list is sorted from the highest z down and painted from its end, so the glow goes under
    // item k and over k+1. With z values [5, 3, -1] and a glow at 4, k 2 and k 1 fail and k 0
    // passes, putting it over z 3 and under z 5.
    const int last = static_cast<int>(list.size()) - 1;
    if (k == last && list[k].first >= z) return true;
    // At position 0 a glow whose z is at least the top item's is also painted before that item.
    if (k == 0 && z >= list[0].first) return true;
    return k < last && list[k].first >= z && z >= list[k + 1].first;
}

void PaintEmitters(int i, bool above, float xview, float yview) {
    const TItemCoreStuff& it = level.item[i];
    // Needs the emitter hook; slots with an empty name are skipped, and `above` picks the slots
    // drawn after the item rather than before it.
    if (it.m_NumEmitters <= 0 || !WorldHooks().renderItemEmitter) return;
    for (int slot = 0; slot < ITEM_MAX_NUM_PARTICLE_EMITTERS; ++slot) {
        if (it.m_Emitters[slot].View().empty() || it.m_RenderEmitterAboveItem[slot] != above) {
            continue;
        }
        WorldHooks().renderItemEmitter(i, slot, above, xview, yview);
    }
}

void PaintBackgroundTiles(int locID, float xview, float yview) {
    const TLevelLocation& loc = level.location[locID];
    const float sw = ScreenWidth();
    const float sh = ScreenHeight();
    for (int c = 0; c < LEVEL_BG_MAX_X; ++c) {
        for (int r = 0; r < LEVEL_BG_MAX_Y; ++r) {
            TSprite* tile = Visual(level.backgroundLayer[c][r]);
            if (tile == nullptr) continue;
            // Each tile is one screen in size, scrolled by half the location's BgX. Every column
            // starts half a pixel further left per column index, so neighbouring tiles overlap by
            // half a pixel: with a width of 1024, column 2 moves left by 1/1024.
            const float x = c + xview - loc.BgX * 0.5f - c * 0.5f / sw;
            const float y = r + yview - loc.BgY * 0.5f - r * 0.5f / sh;
            RenderSprite(x, y, 1, 1, 1, false, *tile);
        }
    }
}

void PaintMainPicture(int locID, float xview, float yview) {
    const TKeyWord& main = level.location[locID].mainLayer;
    // The index is checked against both the level's visual count and the table size before either
    // table is read.
    if (main.id < 0 || main.id >= std::min(level.nbVisuals, LEVEL_MAX_VISUALS)) return;
    TSprite* picture = LevelVisual(main.id);
    // A picture flagged for loading on demand is loaded into its display slot the first time it is
    // missing. PurgeOnDemandVisuals disposes of it again, and a failed load is tried again on the
    // next frame.
    if (picture == nullptr && level.visual[main.id].isMainLayerVisualToLoadOnDemand &&
        levelDisplay.entry && main.id < static_cast<int>(levelDisplay.entry->visual.size())) {
        TSprite& slot = levelDisplay.entry->visual[main.id];
        if (LoadSprite(level.visual[main.id].filename.View(), {}, slot)) picture = &slot;
        // Called after every load attempt, whether or not the load succeeded.
        ResetFrameRate();
    }
    if (picture != nullptr) RenderSprite(xview, yview, 1, 1, 1, false, *picture);
}

}  // namespace

TSceneImages& SceneImages() {
    // A function-local static, built on the first call and shared by every caller.
    static TSceneImages images;
    return images;
}

// Maps progress c from 0 to 1 onto an eased progress, and every type keeps 0 at 0 and 1 at 1. At c
// 0.5, ACC_DEC gives 0.5, ACC about 0.29, DEC about 0.71 and ACC_SQUARED, which uses the seventh
// power, about 0.008.
float TransitionEase(int type, float c) {
    switch (type) {
        case TRANSITION_TYPE_ACC_DEC:
            return (1 - std::cos(PI * c)) / 2;
        case TRANSITION_TYPE_ACC:
            return 1 - std::cos(PI * c / 2);
        case TRANSITION_TYPE_DEC:
            return std::sin(PI * c / 2);
        case TRANSITION_TYPE_ACC_SQUARED:
            return std::pow(c, 7.0f);
        default:
            return c;
    }
}

// Sorts list[lo..hi], both ends inclusive, by z from highest to lowest. An empty list passes hi -1
// and does nothing. Items with equal z keep no particular order.
void QuickSortItems(TZOrderList& list, int lo, int hi) {
    while (lo < hi) {
        const int pivot = list[hi].first;
        int i = lo - 1;
        int j = hi;
        do {
            ++i;
            while (list[i].first > pivot && i < hi) ++i;
            --j;
            while (list[j].first < pivot && j > lo) --j;
            std::swap(list[i], list[j]);
        } while (j > i);
        // Undo the last swap and move the pivot, as three assignments.
        const auto t = list[j];
        list[j] = list[i];
        // After these assignments the pivot sits at i, with larger z before it and smaller z after
        // it.
        list[i] = list[hi];
        list[hi] = t;
        // Recurse into the smaller side and loop on the other, so depth stays logarithmic;
        // the order of the two sorts does not change their results (they are disjoint).
        if (i - lo < hi - i) {
            QuickSortItems(list, lo, i - 1);
            lo = i + 1;
        } else {
            QuickSortItems(list, i + 1, hi);
            hi = i - 1;
        }
    }
}

void RenderLayer(int layerID, int locID, float xview, float yview, int displayMask,
                 bool showItems) {
    // An invalid location draws nothing at all, which Slide relies on for a missing front or
    // target screen.
    if (!ValidLocation(locID)) return;
    xview += viewTranslationX;
    yview += viewTranslationY;
    TZOrderList list;
    for (int i = 0; i < static_cast<int>(level.item.size()); ++i) {
        const TItemCoreStuff& it = level.item[i];
        if (it.layer != layerID) continue;
        // Background items are kept from every location; BgOffset places the ones that belong
        // elsewhere.
        if (it.location.id != locID && layerID != LAYER_BACKGROUND) continue;
        list.emplace_back(it.zOrder, i);
    }
    // Items with negative z are painted first, under the tiles and the main picture, without
    // emitters or glow. The rest are painted afterwards, lowest z first, each between its lower
    // and upper emitters.
    QuickSortItems(list, 0, static_cast<int>(list.size()) - 1);

    for (auto entry = list.rbegin(); entry != list.rend(); ++entry) {
        if (entry->first >= 0) continue;
        if (Shows(level.item[entry->second], displayMask))
            PaintItem(entry->second, xview, yview, locID);
    }
    if (layerID == LAYER_BACKGROUND) PaintBackgroundTiles(locID, xview, yview);
    if (layerID == LAYER_MAIN) PaintMainPicture(locID, xview, yview);
    // Without items only the negative-z items and the layer's picture are painted.
    if (!showItems) return;

    bool glowPending = HoverGlowActive(layerID);
    const int count = static_cast<int>(list.size());
    for (int k = count - 1; k >= 0; --k) {
        if (glowPending && FitsBefore(list, k, m_GlowZOrder)) {
            PaintHoverGlow(xview, yview, locID);
            glowPending = false;
        }
        const auto [z, i] = list[k];
        if (z < 0 || !Shows(level.item[i], displayMask)) continue;
        PaintEmitters(i, false, xview, yview);
        PaintItem(i, xview, yview, locID);
        PaintEmitters(i, true, xview, yview);
    }
    // A glow that fitted no position, for example in an empty list, ends up over every item.
    if (glowPending) PaintHoverGlow(xview, yview, locID);
}

namespace {

// Painted back to front, so each layer covers the one before it.
void AllLayers(int loc, float x, float y, int mask) {
    if (renderBackground) RenderLayer(LAYER_BACKGROUND, loc, x, y, mask, true);
    RenderLayer(LAYER_MAIN, loc, x, y, mask, true);
    if (renderForeground) RenderLayer(LAYER_FRONT, loc, x, y, mask, true);
}

void Slide(float p, int mask) {
    const int cur = level.currentLocation;
    const int tgt = movingTransitionTarget;
    const int front = movingTransitionFrontScreen;
    const bool horizontal =
        movingTransitionType == TRANSITION_LEFT || movingTransitionType == TRANSITION_RIGHT;
    const bool positive =
        movingTransitionType == TRANSITION_LEFT || movingTransitionType == TRANSITION_UP;
    const auto at = [horizontal](int layer, int loc, float offset, int m) {
        // A negative location, such as no front screen, is skipped.
        if (loc < 0) return;
        if (horizontal) {
            RenderLayer(layer, loc, offset, 0, m, true);
        } else {
            RenderLayer(layer, loc, 0, offset, m, true);
        }
    };
    const float sign = positive ? 1.0f : -1.0f;
    if (renderBackground) at(LAYER_BACKGROUND, cur, sign * 0.5f * p, mask);
    if (horizontal) {
        if (positive) {
            at(LAYER_MAIN, tgt, p - 1, mask);
            at(LAYER_MAIN, cur, p, mask);
        } else {
            at(LAYER_MAIN, cur, -p, mask);
            at(LAYER_MAIN, tgt, 1 - p, mask);
        }
    } else {
        // The main layers move on whole pixel rows.
        const float sh = ScreenHeight();
        // With a height of 768 and p 0.3, 230.4 rounds to 230, so the current location moves
        // 230/768.
        const float k = static_cast<float>(lumora::Round(p * sh));
        if (positive) {
            at(LAYER_MAIN, cur, k / sh, mask);
            at(LAYER_MAIN, tgt, (k - sh) / sh, mask);
        } else {
            at(LAYER_MAIN, cur, -k / sh, mask);
            at(LAYER_MAIN, tgt, (sh - k) / sh, mask);
        }
    }
    if (!renderForeground) return;
    if (positive) {
        at(LAYER_FRONT, cur, 2 * p, mask);
        at(LAYER_FRONT, front, 2 * p - 1, mask);
        at(LAYER_FRONT, tgt, 2 * p - 2, mask);
    } else {
        at(LAYER_FRONT, cur, -2 * p, mask);
        at(LAYER_FRONT, front, 1 - 2 * p, mask);
        at(LAYER_FRONT, tgt, 2 - 2 * p, mask);
    }
}

// One layer through the render target, scaled by `s` about the zoom centre.
void ZoomLayer(int layer, int loc, float s, int mask) {
    // Without a usable render target the layer is drawn unscaled.
    TSprite* target = SceneImages().renderTarget;
    if (target == nullptr || !target->HasPixels()) {
        RenderLayer(layer, loc, 0, 0, mask, true);
        return;
    }
    // The foreground has no picture of its own: it starts from a see-through target so that
    // only its items are scaled over the layers below.
    const bool seeThrough = layer == LAYER_FRONT;
    if (seeThrough) {
        std::fill(target->AlphaData.begin(), target->AlphaData.end(), uint8_t{0});
        // The cleared alpha has to be sent to the sprite before it is used as a target.
        RefreshSpriteData(*target);
    }
    SetRenderTarget(*target, seeThrough);
    RenderLayer(layer, loc, 0, 0, mask, true);
    StopRenderTarget();
    std::array<float, 16> m{};
    const float cx = m_ZoomTransitionCenterX, cy = m_ZoomTransitionCenterY;
    m[0] = s;
    m[5] = s;
    m[10] = 1;
    m[15] = 1;
    // Column-major matrix with translation in elements 12 and 13: x becomes cx + s·(x − cx), so
    // the centre stays put. With s 2 and cx 0.5, x 0.75 maps to 1.0.
    m[12] = cx - s * cx;
    m[13] = cy - s * cy;
    RenderSprite(255, 255, 255, 1, 1, true, 1024, 768, TRenderMatrix(m), *target, 0, 0, 1, 0, 1, 1,
                 0, 1, false);
}

void Zoom(float p, int mask) {
    // The background scales slowest and shows the current location; the main and front layers show
    // the target. With a maximum zoom of 2 at p 0.5, grow is 0.5 and the scales are 1.3, 1.5 and
    // 1.7 while black covers half the view.
    const float grow = p * (m_ZoomTransitionMaxZoom - 1);
    ZoomLayer(LAYER_BACKGROUND, level.currentLocation, 0.6f * grow + 1, mask);
    ZoomLayer(LAYER_MAIN, movingTransitionTarget, grow + 1, mask);
    ZoomLayer(LAYER_FRONT, movingTransitionTarget, 1.4f * grow + 1, mask);
    CoverBlack(p);
}

}  // namespace

void RenderScene(int displayMask) {
    if (LocationCount() == 0) return;
    if (!movingTransition) {
        AllLayers(level.currentLocation, 0, 0, displayMask);
        return;
    }
    const float p = TransitionEase(transitionMoveType, movingCoef);
    switch (movingTransitionType) {
        case TRANSITION_FADE:
            // The first half darkens the current location to full black, and the second half
            // uncovers the target: at p 0.75 the black is at 0.5.
            if (p <= 0.5f) {
                AllLayers(level.currentLocation, 0, 0, displayMask);
                CoverBlack(2 * p);
            } else {
                AllLayers(movingTransitionTarget, 0, 0, displayMask);
                CoverBlack(1 - (p - 0.5f) * 2);
            }
            return;
        case TRANSITION_ZOOM:
            Zoom(p, displayMask);
            return;
        // Every other transition type is drawn as a slide.
        default:
            Slide(p, displayMask);
            return;
    }
}

void RenderItem(int itemID, int animationID, int frameID, float xscreen, float yscreen,
                float anglescreen, float zoomScreenX, float zoomScreenY, float alphaScreen,
                uint8_t r, uint8_t g, uint8_t b) {
    if (itemID < 0 || itemID >= static_cast<int>(level.item.size())) return;
    const TItemCoreStuff& it = level.item[itemID];
    // A broken record (animation or frame -1, no animations) is skipped, not drawn from
    // outside its tables.
    if (animationID < 0 || animationID >= ITEM_MAX_ANIMATIONS || frameID < 0 ||
        it.nbAnimations <= 0 || !it.visible) {
        return;
    }
    const TItemAnimation& anim = it.animation[animationID];
    TSprite* frames = Visual(anim.FrameVisual);
    if (frames == nullptr || anim.CellWidth <= 0 || anim.CellHeight <= 0) return;
    if (it.MustApplyClipping) {
        PushRenderingRectangle();
        SetRenderingRectangle(it.ClipX, it.ClipY, it.ClipWidth, it.ClipHeight);
    }
    const float w = static_cast<float>(frames->Width);
    const float h = static_cast<float>(frames->Height);
    // Cells are counted across the sheet: a width of 256 with 64-wide cells gives 4 columns, so
    // frame 6 is column 2, row 1, with u running from 0.5 to 0.75.
    const int columns = frames->Width / anim.CellWidth;
    const int col = columns > 0 ? frameID % columns : 0;
    const int row = columns > 0 ? frameID / columns : 0;
    // The idle glow goes beneath the frame and takes the same tint as the item.
    if (m_GlowZOrder == GLOW_IDLE_ZORDER && it.glowFactor > 0) {
        PaintGlowImage(it, xscreen, yscreen, it.glowFactor / 100.0f * alphaScreen, r, g, b);
    }
    RenderRotatedSpriteArbitraryXY(
        col * anim.CellWidth / w, row * anim.CellHeight / h, (col + 1) * anim.CellWidth / w,
        (row + 1) * anim.CellHeight / h, xscreen, yscreen, anglescreen,
        anim.m_CenterX / anim.CellWidth, anim.m_CenterY / anim.CellHeight, zoomScreenX, zoomScreenY,
        alphaScreen, anim.FrameSwapX, anim.FrameSwapY, true, r, g, b, *frames);
    if (it.MustApplyClipping) PopRenderingRectangle();
}

void DrawLine(float xStart, float yStart, float xEnd, float yEnd, uint8_t r, uint8_t g, uint8_t b,
              float alpha) {
    TSprite* line = SceneImages().lineSegment;
    if (line == nullptr || !line->HasPixels()) return;
    const float dx = xEnd - xStart;
    // Height is scaled by 3/4 so that length and angle are measured in width units on the 1024 by
    // 768 frame. A line from (0, 0) to (0, 0.4) has dy 0.3, length 0.3 and angle π/2.
    const float dy = (yEnd - yStart) * 3.0f / 4.0f;
    const float length = std::sqrt(dx * dx + dy * dy);
    float a;
    // A nearly vertical line takes ±π/2 instead of dividing by a tiny dx. For dx < 0, π is added
    // because atan only covers the right half.
    if (std::fabs(dx) < 0.001f) {
        a = dy > 0 ? PI / 2 : -PI / 2;
    } else {
        a = std::atan(dy / dx);
        if (dx < 0) a += PI;
    }
    // The sprite is centred on the midpoint, with the y offset scaled back by 4/3: for the
    // example, y is 0.2. Its thickness is the sprite's height as a fraction of the screen.
    RenderRotatedSprite(
        xStart + length / 2 * std::cos(a), yStart + 4.0f / 3.0f * length / 2 * std::sin(a), a,
        length, static_cast<float>(line->Height) / ScreenHeight(), alpha, r, g, b, false, *line);
}

void SetCursorVisible(bool visible) {
    m_MouseCursorVisible = visible;
}

namespace {

bool HoldingItem() {
    // An unset hook or an empty name both mean nothing is held.
    return WorldHooks().cursorItemName && !WorldHooks().cursorItemName().empty();
}

void PaintHeldItem() {
    if (HoldingItem() && WorldHooks().renderCursorItem) WorldHooks().renderCursorItem();
}

bool Asks(const std::function<bool()>& hook) {
    // An unset hook counts as false.
    return hook && hook();
}

void RenderCameraLens() {
    // Above and on the bottom bar alike only the held item shows: nothing sets the flag that
    // would add the pointer over it.
}

}  // namespace

void RenderItemCursor(int cursorID) {
    if (!m_MouseCursorVisible) return;
    const TSceneImages& images = SceneImages();
    if (images.interfaceCursor) {
        const int node = images.interfaceCursor();
        // A negative node leaves the requested cursor. Node 0, or any node while an item is held,
        // gives the pointer, and any other node replaces the cursor.
        if (node >= 0) cursorID = (node == 0 || HoldingItem()) ? CURSOR_POINTER : node;
    }
    if (images.useSystemCursor && images.useSystemCursor()) {
        if (images.selectSystemCursor) images.selectSystemCursor(cursorID);
        return;
    }
    if (!images.cursorFrame) return;
    const int frames = images.cursorFrameCount ? std::max(images.cursorFrameCount(cursorID), 1) : 1;
    // A one-frame cursor has nothing to time: frame 0, whatever its delay.
    int frame = 0;
    const int delay = images.cursorFrameDelay ? images.cursorFrameDelay(cursorID) : 0;
    if (frames > 1 && delay > 0) {
        // With a 100 delay, 4 frames and a chrono of 1234, round(12.34) is 12, which gives frame
        // 0.
        frame = static_cast<int>(lumora::Round(GetChrono() / static_cast<float>(delay)) % frames);
    }
    TSprite* sprite = images.cursorFrame(cursorID, frame);
    if (sprite == nullptr || !sprite->HasPixels()) return;
    // Sizes come from the sprite's pixels over a 1024 by 768 frame, so they do not depend on the
    // surface size.
    const float w = sprite->Width / 1024.0f;
    const float h = sprite->Height / 768.0f;
    float left = xmouse - w / 2, top = ymouse - h / 2;
    // The pointer's hot spot is its top-left corner and the hand's is 4 by 7 pixels in; every
    // other cursor is centred on the mouse.
    if (cursorID == CURSOR_POINTER) {
        left = xmouse;
        top = ymouse;
    } else if (cursorID == CURSOR_HAND) {
        left = xmouse - 4 / 1024.0f;
        top = ymouse - 7 / 768.0f;
    }
    RenderSprite(left, top, w, h, 1, true, *sprite);
}

void RenderCursorAndLens() {
    // While a dialog is up only the pointer is drawn, and not the held item.
    if (Asks(WorldHooks().isDialogUp)) {
        RenderItemCursor(CURSOR_POINTER);
        return;
    }
    if (movingTransition || transition || Asks(WorldHooks().isMouseOverDialog)) return;
    int role = 0, kind = 0;
    if (item_underMouse >= 0 && item_underMouse < static_cast<int>(level.item.size())) {
        role = level.item[item_underMouse].specificRole;
        kind = level.item[item_underMouse].specificCursor;
    }
    if (role == ITEM_ROLE_TRAVEL) {
        PaintHeldItem();
        RenderItemCursor(kind);
        return;
    }
    // Over an item with its own cursor, a held item replaces that cursor.
    if (kind != 0) {
        if (HoldingItem()) {
            PaintHeldItem();
            RenderCameraLens();
        } else {
            RenderItemCursor(kind);
        }
        return;
    }
    PaintHeldItem();
    if (!HoldingItem()) RenderItemCursor(CURSOR_POINTER);
}

void PurgeOnDemandVisuals() {
    // Applies the same checks as PaintMainPicture to the current location's main picture only; the
    // next paint loads it again.
    if (!ValidLocation(level.currentLocation) || !levelDisplay.entry) return;
    const int main = level.location[level.currentLocation].mainLayer.id;
    if (main < 0 || main >= std::min(level.nbVisuals, LEVEL_MAX_VISUALS)) return;
    if (!level.visual[main].isMainLayerVisualToLoadOnDemand) return;
    if (main < static_cast<int>(levelDisplay.entry->visual.size())) {
        DisposeSprite(levelDisplay.entry->visual[main]);
    }
}

void RenderSceneDebugOverlay() {
    if (!showSceneDebugOverlay) return;
    for (int i = 0; i < static_cast<int>(level.item.size()); ++i) {
        const TItemCoreStuff& it = level.item[i];
        if (!it.active || !it.visible) continue;
        // Uses the same location rule as RenderLayer: background items of every location are
        // included.
        if (it.location.id != level.currentLocation && it.layer != LAYER_BACKGROUND) continue;
        if (i < static_cast<int>(levelDisplay.item.size())) {
            for (const auto& [name, hierarchy] : levelDisplay.item[i].hierarchies) {
                if (hierarchy) hierarchy->RenderBoundingVolumes();
            }
        }
        if (SceneImages().drawText) SceneImages().drawText(it.key.key.Str(), it.X, it.Y);
    }
}

void InstallDebugLineDrawer() {
    lumora::SetDebugLineDrawer(
        [](float x1, float y1, float x2, float y2, float r, float g, float b, float a) {
            // Channels are clamped to 0..1 and truncated, so 0.5 becomes 127; alpha is passed as
            // it is.
            const auto byte = [](float v) {
                return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255);
            };
            DrawLine(x1, y1, x2, y2, byte(r), byte(g), byte(b), a);
        });
}
