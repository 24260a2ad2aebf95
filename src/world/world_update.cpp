/*
 * Steps every item of the level once per frame and answers the hover, hint and path-pose queries
 * built on that step. UpdateWorld clears last frame's outputs, moves the screen shake and counts
 * down idle timers. It then runs ItemSteps for each active item in view: hover test, hover, click,
 * drop and path events, path progress, emitters and frame animation. Clicks only record the
 * topmost photo candidate, whose EVENT_ONPHOTO is raised after the loop; the one-shot screen flags
 * are then cleared and the glow updated. Events go through WorldHooks().raiseItemEvent after
 * ScriptCurrentItem is set, and scripts may change item flags mid-pass, so items are re-read after
 * events.
 */
#include "world/world_update.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

#include "base/clock.h"
#include "base/log.h"
#include "base/rounding.h"
#include "platform/input/frame_input.h"
#include "toolkit/collision/mouse_handler.h"
#include "toolkit/math/matrix.h"
#include "world/item_collision.h"
#include "world/level_display.h"
#include "world/level_file.h"
#include "world/level_setup.h"
#include "world/world_hooks.h"
#include "world/world_state.h"

namespace {

constexpr float PI = std::numbers::pi_v<float>;
// An item needs a zOrder above -100 to become the click choice, so items at -100 or below never
// receive EVENT_ONPHOTO from a click.
constexpr int NEVER_CLICKED_ZORDER = -100;
// Glow points lost per second while no puzzle item is hovered: a 16 ms frame removes 6.4,
// truncated together with the current value, so 100 becomes 93.
constexpr float GLOW_FADE_OUT_PER_SECOND = 400;

// --- Paths -------------------------------------------------------------------------------

int StepCount(const TItemMove& move) {
    // nbSteps is clamped to the stored steps, so a count above step.size() never indexes past the
    // vector and a negative count reads as empty.
    return std::clamp(move.nbSteps, 0, static_cast<int>(move.step.size()));
}

int NextStep(const TItemMove& move, int k) {
    // With 4 steps, step 3 is followed by step 0 on a looping move and by itself otherwise, so the
    // last segment of a non-looping move is a still pose.
    const int next = k + 1;
    if (next < StepCount(move)) return next;
    return move.MoveLoop ? 0 : k;
}

// The pose a step stands for: absolute steps are screen pixels, relative ones offsets from the
// item's start point.
TItemPose StepPose(const TItemCoreStuff& it, const TMoveStep& step) {
    TItemPose p;
    if (step.isAbsolute) {
        // Absolute x and y are reference pixels turned into screen fractions, so x 512 becomes
        // 0.5; angles in degrees become radians.
        p.X = step.x / 1024.0f;
        p.Y = step.y / 768.0f;
        p.Angle = step.angle * PI / 180.0f;
    } else {
        p.X = it.XStart + step.x / 1024.0f;
        p.Y = it.YStart + step.y / 768.0f;
        p.Angle = (it.ANStart + step.angle) * PI / 180.0f;
    }
    // zoomx is a percent of the start zoom, which is itself a percent, hence the division by
    // 10000: start 100 and step 150 give 1.5.
    p.SizeX = it.ZoomStartX * step.zoomx / 10000.0f;
    p.SizeY = it.ZoomStartY * step.zoomy / 10000.0f;
    p.Alpha = step.alpha / 100.0f;
    p.Darkness = step.darkness;
    return p;
}

uint8_t RoundDarkness(float value) {
    // Darkness is rounded and clamped to a byte, so 260.4 gives 255 and -3 gives 0.
    return static_cast<uint8_t>(std::clamp<int64_t>(lumora::Round(value), 0, 255));
}

const TItemMove* ValidMove(const TItemCoreStuff& it, int moveID, int nodeID) {
    // Returns null when the move index is outside the move vector, the move has no steps, or the
    // node is outside its clamped step count.
    if (moveID < 0 || moveID >= static_cast<int>(it.move.size())) return nullptr;
    const TItemMove& move = it.move[moveID];
    if (StepCount(move) < 1 || nodeID < 0 || nodeID >= StepCount(move)) return nullptr;
    return &move;
}

TItemPose StartPose(const TItemCoreStuff& it) {
    TItemPose p;
    p.X = it.XStart;
    p.Y = it.YStart;
    p.Angle = it.ANStart * PI / 180.0f;
    // Start zoom is a plain percent here, so 100 gives 1.0. Position comes unchanged from the
    // start fields, and the angle is converted to radians.
    p.SizeX = it.ZoomStartX / 100.0f;
    p.SizeY = it.ZoomStartY / 100.0f;
    return p;
}

bool MoveOutsideItem(const TItemCoreStuff& it, int moveID) {
    // A move index outside both nbMoves and the vector makes GetItemPathCoord fall back to the
    // start pose.
    return moveID < 0 || moveID >= std::min(it.nbMoves, static_cast<int>(it.move.size()));
}

// --- Events ------------------------------------------------------------------------------

const std::string& ScriptOf(int itemID) {
    // The static empty string lets an unknown item id still return a reference.
    static const std::string none;
    if (itemID < 0 || itemID >= static_cast<int>(levelDisplay.item.size())) return none;
    return levelDisplay.item[itemID].script;
}

void Raise(int itemID, int eventID, TItemEventArgs args = {}) {
    // Without a raiseItemEvent hook nothing is raised and ScriptCurrentItem is left as it was;
    // otherwise it names the item before the script runs.
    if (!WorldHooks().raiseItemEvent) return;
    ScriptCurrentItem = itemID;
    WorldHooks().raiseItemEvent(eventID, ScriptOf(itemID), args);
}

bool Handles(const TItemCoreStuff& it, int eventID) {
    return it.handleEvent[eventID];
}

std::string CursorItemName() {
    return WorldHooks().cursorItemName ? WorldHooks().cursorItemName() : std::string();
}

TItemEventArgs PointerArgs() {
    // Pointer events carry the cursor item name, the lens held at the mouse and a zero number.
    return {CursorItemName(), lensAttachedToMouse, 0};
}

bool Ask(const std::function<bool()>& hook) {
    // An unset hook counts as false.
    return hook && hook();
}

std::string MoveName(const TItemCoreStuff& it) {
    if (it.currentMove < 0 || it.currentMove >= static_cast<int>(it.move.size())) return {};
    return it.move[it.currentMove].key.key.Str();
}

bool ValidAnimation(int animation) {
    return animation >= 0 && animation < ITEM_MAX_ANIMATIONS;
}

std::string AnimationName(const TItemCoreStuff& it) {
    if (!ValidAnimation(it.currentAnimation)) return {};
    return it.animation[it.currentAnimation].key.key.Str();
}

void RaiseAnimationFrame(int itemID, const TItemCoreStuff& it) {
    if (Handles(it, EVENT_ONANIMATION_FRAME)) {
        Raise(itemID, EVENT_ONANIMATION_FRAME, {AnimationName(it), {}, it.currentFrame});
    }
}

// --- Hover -------------------------------------------------------------------------------

int RandomBelow(int n) {
    // Returns 0 to n-1, or 0 when n is not positive. Without a random hook a fixed-seed generator
    // is used, so the same sequence of shake offsets repeats on each run.
    if (n <= 0) return 0;
    if (WorldHooks().random) return WorldHooks().random(n);
    static std::mt19937 generator(0x4c756d);
    return std::uniform_int_distribution<int>(0, n - 1)(generator);
}

bool InLocationOrBackground(const TLevelCoreStuff& lvl, const TItemCoreStuff& it) {
    // Narrower than InView: hover needs only the current location or the background layer, not the
    // transition's locations.
    return it.location.id == lvl.currentLocation || it.layer == LAYER_BACKGROUND;
}

bool InView(const TLevelCoreStuff& lvl, const TItemCoreStuff& it) {
    // During a colour fade every item counts as in view; during a moving transition, so do items
    // of the target and front-screen locations.
    if (it.location.id == lvl.currentLocation || transition || it.layer == LAYER_BACKGROUND) {
        return true;
    }
    return movingTransition && (it.location.id == movingTransitionTarget ||
                                it.location.id == movingTransitionFrontScreen);
}

// The collision hierarchy named `name`, built once per item from its stored record.
TBoundingHierarchy* LiveHierarchy(int itemID, const TItemCoreStuff& it, std::string_view name) {
    // An item with no display record has no hierarchy.
    if (itemID >= static_cast<int>(levelDisplay.item.size())) return nullptr;
    TLevelDisplayItem& display = levelDisplay.item[itemID];
    for (const auto& [key, live] : display.hierarchies) {
        if (key == name) return live.get();
    }
    const TStoredHierarchy* stored = it.FindBoundingHierarchy(name);
    std::unique_ptr<TBoundingHierarchy> live = stored ? BuildBoundingHierarchy(*stored) : nullptr;
    // A missing stored record is cached as a null entry too, so later frames return null from the
    // loop above without searching again.
    display.hierarchies.emplace_back(std::string(name), std::move(live));
    return display.hierarchies.back().second.get();
}

float BottomBarHeight() {
    // No hook means no bar, so the height is 0.
    return WorldHooks().bottomBarHeight ? WorldHooks().bottomBarHeight() : 0.0f;
}

// The item's world matrix in reference pixels: scaled and rotated about its cell's centre only
// when its start pose asks for it, so an unzoomed item stays unscaled even while its move
// scales the picture.
TMatrix ItemWorldMatrix(const TItemCoreStuff& it, const TItemAnimation& anim) {
    TMatrix m;
    const bool zoomed = it.ZoomStartX != 100 || it.ZoomStartY != 100;
    if (zoomed || it.Angle != 0) {
        m.Translate(-anim.CellWidth / 2.0f, -anim.CellHeight / 2.0f, 0);
        if (zoomed) m.Scale(it.SizeX, it.SizeY, 1);
        // it.Angle is kept in radians and is converted back to degrees for Rotate.
        if (it.Angle != 0) m.Rotate(it.Angle * 180.0f / PI);
        m.Translate(it.X * 1024.0f, it.Y * 768.0f, 0);
    } else {
        // Unscaled, unrotated items need only a translation that places the cell centre on the
        // item: X 0.5, Y 0.5 and a 200 by 100 cell give 412, 334.
        m.Translate(it.X * 1024.0f - anim.CellWidth / 2.0f, it.Y * 768.0f - anim.CellHeight / 2.0f,
                    0);
    }
    return m;
}

bool HoverTest(const TLevelCoreStuff& lvl, int itemID, const TItemCoreStuff& it) {
    // ymouse is a screen fraction: with a 96-pixel bar the limit is 1 - 0.125 = 0.875, so a mouse
    // at 0.9 hovers nothing.
    if (nonInteractiveMode || ymouse > 1.0f - BottomBarHeight() / 768.0f) return false;
    if (!it.active || !it.visible || !InLocationOrBackground(lvl, it)) return false;
    if (!ValidAnimation(it.currentAnimation)) return false;
    const TItemAnimation& anim = it.animation[it.currentAnimation];
    if (anim.m_BoundingHierarchyName.View() == NO_BOUNDING_HIERARCHY) return false;
    // Another mouse handler has already taken this frame's mouse-over.
    if (MOUSE_HANDLER != nullptr && MOUSE_HANDLER->m_MouseOverAlreadyProcessed) return false;
    TBoundingHierarchy* hierarchy = LiveHierarchy(itemID, it, anim.m_BoundingHierarchyName.View());
    if (hierarchy == nullptr) return false;
    const TMatrix world = ItemWorldMatrix(it, anim);
    TMatrix inverse = world;
    inverse.Invert();
    // The hierarchy's volumes are moved to the current pose before testing, and the mouse is
    // converted to reference pixels.
    hierarchy->UpdateBoundingVolumes(world, inverse);
    return hierarchy->Intersect(xmouse * 1024.0f, ymouse * 768.0f, 0);
}

// --- Item steps --------------------------------------------------------------------------

struct TClickChoice {
    // ClickItem needs a strictly higher zOrder, so when two items have equal zOrder the earlier
    // one keeps the choice.
    int item = -1;
    int zOrder = NEVER_CLICKED_ZORDER;
};

bool InteractionBlocked() {
    return nonInteractiveMode || paused || vignetteUp || movingTransition || transition;
}

// The three actions of a click or a tool drop on item i.
void ClickItem(TLevelCoreStuff& lvl, int i, TClickChoice& best) {
    TItemCoreStuff& it = lvl.item[i];
    // Clicking the hinted item consumes the hint: ProcessHintedItem recomputes hints and resets
    // HintItem to -1.
    if (i == lvl.HintItem) ProcessHintedItem();
    // EVENT_ONPHOTO is not raised here. Only the highest-zOrder candidate is kept, and UpdateWorld
    // raises the event once after all items have stepped.
    if (Handles(it, EVENT_ONPHOTO) && !lensUseFlash && it.DisableCoef == 0 &&
        it.zOrder > best.zOrder) {
        best = {i, it.zOrder};
    }
    // Flash events, by contrast, fire at once for each clicked item that handles them, releasing
    // the cursor item and ending the lens use.
    if (Handles(it, EVENT_ONPHOTO_FLASH) && lensUseFlash && it.DisableCoef == 0) {
        currPhotoEvent = true;
        Raise(i, EVENT_ONPHOTO_FLASH, PointerArgs());
        if (WorldHooks().releaseCursorItem) WorldHooks().releaseCursorItem();
        lensUseTool = -1;
        itemJustClicked = i;
        currPhotoEvent = false;
    }
}

void HoverEvents(int i, const TItemCoreStuff& it, bool wasOver) {
    // While a dialog is up no hover event is raised. isMouseOver is still updated, so an over-lost
    // change that happens during the dialog is never reported.
    if (Ask(WorldHooks().isDialogUp)) return;
    if (wasOver && !it.isMouseOver && Handles(it, EVENT_ONMOUSE_OVER_LOST)) {
        Raise(i, EVENT_ONMOUSE_OVER_LOST, PointerArgs());
    }
    // EVENT_ONMOUSE_OVER repeats on every frame the mouse stays over the item, not only on entry.
    if (it.isMouseOver && Handles(it, EVENT_ONMOUSE_OVER)) {
        Raise(i, EVENT_ONMOUSE_OVER, PointerArgs());
    }
}

void ClickAndDrop(TLevelCoreStuff& lvl, int i, TClickChoice& best) {
    const TItemCoreStuff& it = lvl.item[i];
    // free folds in every global block. Clicks and drops are ignored during transitions, pauses,
    // vignettes and dialogs, and once a photo event has been processed.
    const bool free = !InteractionBlocked() && !Ask(WorldHooks().isVignetteHovered) &&
                      !Ask(WorldHooks().isDialogUp) && !m_OnPhotoEventProcessed;
    if (leftClickEvent && it.isMouseOver && free) {
        ClickItem(lvl, i, best);
        // Clearing toolDrag keeps the drop branch below from clicking the same item a second time
        // in this call.
        toolDrag = false;
    }
    // Releasing the button while dragging a tool over an item counts as a click on it; eventDone
    // reports the drop.
    if (toolDrag && !leftButton && lvl.item[i].isMouseOver && free &&
        !Ask(WorldHooks().isMouseOverDialog)) {
        ClickItem(lvl, i, best);
        eventDone = true;
    }
}

void PathStartEvents(int i, TItemCoreStuff& it) {
    // The flag is consumed only when the item handles EVENT_ONPATH_START; an item without that
    // handler keeps it set.
    if (!Handles(it, EVENT_ONPATH_START) || !it.MustPlayStartPathEvent) return;
    Raise(i, EVENT_ONPATH_START, {MoveName(it), {}, 0});
    if (Handles(it, EVENT_ONPATH_NODE_REACH)) {
        Raise(i, EVENT_ONPATH_NODE_REACH, {MoveName(it), {}, it.currentStep});
    }
    RaiseAnimationFrame(i, it);
    it.MustPlayStartPathEvent = false;
}

void ScreenEvents(const TLevelCoreStuff& lvl, int i, const TItemCoreStuff& it) {
    // Only items of the current location receive these events, background items of other locations
    // included in the exclusion. Both flags are one-shot and are cleared at the end of
    // UpdateWorld.
    if (it.location.id != lvl.currentLocation) return;
    if (Handles(it, EVENT_ONPLAYER_SHOWSCREEN) && MustPlayOnScreenEnterEvent) {
        Raise(i, EVENT_ONPLAYER_SHOWSCREEN);
    }
    if (Handles(it, EVENT_ONPLAYER_EXITSCREEN) && MustPlayOnScreenExitEvent) {
        Raise(i, EVENT_ONPLAYER_EXITSCREEN);
    }
}

void SetPose(TItemCoreStuff& it, const TItemPose& p) {
    it.X = p.X;
    it.Y = p.Y;
    it.Angle = p.Angle;
    it.SizeX = p.SizeX;
    it.SizeY = p.SizeY;
    it.Alpha = p.Alpha;
    it.Darkness = p.Darkness;
}

void PosePath(TItemCoreStuff& it, float coef) {
    TItemPose pose;
    // The pose is left unchanged when the move or node is invalid.
    if (GetItemPathCoord(it, it.currentMove, it.currentStep, coef, pose)) SetPose(it, pose);
}

void PathProgress(int i, TItemCoreStuff& it, float dt) {
    if (it.MoveFinished || !ValidMove(it, it.currentMove, it.currentStep)) return;
    const TItemMove& move = it.move[it.currentMove];
    it.StepChrono += dt;
    // Step durations are in milliseconds and floored at 1 to avoid dividing by zero. With a step
    // dt of 500 and StepChrono at 250, the pose sits halfway along the segment.
    const float d = static_cast<float>(std::max(move.step[it.currentStep].dt, 1));
    const float f = it.StepChrono / d;
    if (f < 1) {
        PosePath(it, f);
        return;
    }
    // A finished segment snaps to its end pose before the step index advances, so one frame moves
    // at most one step.
    PosePath(it, 1);
    it.currentStep += 1;
    if (it.currentStep >= StepCount(move)) {
        it.currentStep = StepCount(move) - 1;
        const int endedMove = it.currentMove;
        const bool loops = move.MoveLoop;
        if (Handles(it, EVENT_ONPATH_END)) Raise(i, EVENT_ONPATH_END, {MoveName(it), {}, 0});
        // Looping and finishing apply only if the EVENT_ONPATH_END script left currentMove alone;
        // a move the script started keeps its own state.
        if (loops && it.currentMove == endedMove) {
            it.currentStep = 0;
            it.MustPlayStartPathEvent = true;
            it.MoveFinished = false;
        } else if (it.currentMove == endedMove) {
            it.MoveFinished = true;
        }
    }
    // The overshoot is dropped: each step starts from its beginning.
    it.StepChrono = 0;
    // No node event follows the end of a non-looping move; a looping move reports node 0.
    if (Handles(it, EVENT_ONPATH_NODE_REACH) && !it.MoveFinished) {
        Raise(i, EVENT_ONPATH_NODE_REACH, {MoveName(it), {}, it.currentStep});
    }
}

void UpdateEmitters(int i, const TItemCoreStuff& it, float dx, float dy) {
    // Emitter positions include the background offset and are sent in reference pixels. Empty
    // emitter slots are skipped, and the global frame time is passed rather than dt.
    if (it.m_NumEmitters <= 0 || !WorldHooks().updateItemEmitter) return;
    for (int slot = 0; slot < ITEM_MAX_NUM_PARTICLE_EMITTERS; ++slot) {
        if (it.m_Emitters[slot].View().empty()) continue;
        WorldHooks().updateItemEmitter(i, slot, (it.X + dx) * 1024.0f, (it.Y + dy) * 768.0f,
                                       FRAME_ELAPSED_TIME);
    }
}

void FrameAnimation(int i, TItemCoreStuff& it, float dt) {
    // The chrono grows even when the animation index is invalid or dt is not positive.
    it.currentFrameChrono += dt;
    if (!ValidAnimation(it.currentAnimation)) return;
    const TItemAnimation& anim = it.animation[it.currentAnimation];
    const float duration = static_cast<float>(anim.FrameDuration);
    if (dt <= 0 || anim.FrameDuration <= 0) return;
    // Several frames can pass in one call: with 100 ms frames and a chrono of 250, two frames
    // advance and 50 ms remain.
    while (it.currentFrameChrono >= duration) {
        it.currentFrameChrono -= duration;
        const bool down = anim.FrameEnd < anim.FrameStart;
        it.currentFrame += down ? -1 : 1;
        const bool passed =
            down ? it.currentFrame < anim.FrameEnd : it.currentFrame > anim.FrameEnd;
        // An end frame below the start frame plays backwards. Past the end, a looping animation
        // restarts at FrameStart; otherwise it holds FrameEnd and still raises a frame event each
        // period.
        if (passed) it.currentFrame = anim.FrameLoop ? anim.FrameStart : anim.FrameEnd;
        RaiseAnimationFrame(i, it);
        // A script may have switched the animation: the rest of the time belongs to it.
        if (!ValidAnimation(it.currentAnimation) || &it.animation[it.currentAnimation] != &anim) {
            break;
        }
    }
}

void StepAnimation(int i, TItemCoreStuff& it) {
    if (!ValidMove(it, it.currentMove, it.currentStep)) return;
    const int animation = it.move[it.currentMove].step[it.currentStep].animation.id;
    // The node's animation replaces the current one only when it differs and is valid, and it
    // restarts at its first frame.
    if (animation == it.currentAnimation || !ValidAnimation(animation)) return;
    it.currentAnimation = animation;
    it.currentFrame = it.animation[animation].FrameStart;
    it.currentFrameChrono = 0;
    RaiseAnimationFrame(i, it);
}

float BackgroundOffset(const TLevelCoreStuff& lvl, const TItemCoreStuff& it, bool horizontal) {
    // Only background items shift, by half the difference between their location's and the current
    // location's background offsets: BgX 0.4 and 0.2 give 0.1.
    if (it.layer != LAYER_BACKGROUND) return 0;
    const int own = it.location.id;
    const int cur = lvl.currentLocation;
    const int count = std::clamp(lvl.nbLocations, 0, LEVEL_MAX_LOCATIONS);
    if (own < 0 || own >= count || cur < 0 || cur >= count) return 0;
    const TLevelLocation& a = lvl.location[own];
    const TLevelLocation& b = lvl.location[cur];
    return horizontal ? (a.BgX - b.BgX) * 0.5f : (a.BgY - b.BgY) * 0.5f;
}

void ItemSteps(TLevelCoreStuff& lvl, int i, float dt, TClickChoice& best) {
    TItemCoreStuff& it = lvl.item[i];
    // DisableCoef counts stepped frames down. On reaching 0 the item is deactivated and hidden, so
    // a value of 3 takes effect on the third frame.
    if (it.DisableCoef > 0 && --it.DisableCoef == 0) {
        it.active = false;
        it.visible = false;
    }
    ScriptCurrentItem = i;
    const float dx = BackgroundOffset(lvl, it, true);
    const float dy = BackgroundOffset(lvl, it, false);
    const bool wasOver = it.isMouseOver;
    // The hover test runs before the interaction mask is applied, and the reverse-display flag
    // uses the raw result.
    it.isMouseOver = HoverTest(lvl, i, it);

    TLevelDisplayItem* display =
        i < static_cast<int>(levelDisplay.item.size()) ? &levelDisplay.item[i] : nullptr;
    const bool interactive = (it.displayMask & INTERACTION_MASK) != 0;
    if (display != nullptr) {
        display->isMouseOverReverse = it.isMouseOver && it.displayMask == REVERSE_DISPLAY_MASK;
        // isMouseOverRevealed is only ever cleared here, when the mask has no interaction bit; it
        // is never set.
        display->isMouseOverRevealed = display->isMouseOverRevealed && interactive;
    }
    // An item without an interaction bit never counts as hovered for events, clicks or
    // ItemUnderMouse.
    it.isMouseOver = it.isMouseOver && interactive;

    HoverEvents(i, it, wasOver);
    ClickAndDrop(lvl, i, best);
    PathStartEvents(i, it);
    ScreenEvents(lvl, i, it);
    // Path progress runs before StepAnimation, so the animation of a node just reached starts in
    // the same frame.
    PathProgress(i, it, dt);
    UpdateEmitters(i, it, dx, dy);
    FrameAnimation(i, it, dt);
    StepAnimation(i, it);
}

// --- Glow --------------------------------------------------------------------------------

TItemCoreStuff* ItemAt(int index) {
    if (index < 0 || index >= static_cast<int>(level.item.size())) return nullptr;
    return &level.item[index];
}

void DropGlow() {
    // The glowing item's factor is cleared before the glow state is reset, so the dropped item
    // keeps no glow.
    if (TItemCoreStuff* glowing = ItemAt(m_GlowFadeItemID)) glowing->glowFactor = 0;
    ResetGlowState();
}

void UpdateGlow() {
    TItemCoreStuff* glowing = ItemAt(m_GlowFadeItemID);
    // During a moving transition the glow factor is zeroed but the glowing item and fade direction
    // are kept.
    if (movingTransition) {
        if (glowing != nullptr) glowing->glowFactor = 0;
        return;
    }
    // Only hint-eligible items (showHint) count as hovered for the glow.
    const int h = GetHintItemUnderMouse();
    TItemCoreStuff* hovered = ItemAt(h);
    const bool hoveredPuzzle = hovered != nullptr && hovered->specificRole == ITEM_ROLE_PUZZLE;
    // A different puzzle item under the mouse drops the old glow at once. When no puzzle item is
    // hovered, the old glow fades at GLOW_FADE_OUT_PER_SECOND and is dropped below 1.
    if (glowing != nullptr && (m_GlowFadeItemID != h || !hoveredPuzzle)) {
        if (!hoveredPuzzle) {
            glowing->glowFactor = static_cast<int>(lumora::Trunc(
                glowing->glowFactor - GLOW_FADE_OUT_PER_SECOND * FRAME_ELAPSED_TIME / 1000.0f));
            if (glowing->glowFactor < 1) DropGlow();
            return;
        }
        DropGlow();
    }
    if (!hoveredPuzzle) return;
    m_GlowFadeItemID = h;
    m_GlowZOrder = hovered->glowZOrder;
    m_GlowLayer = hovered->layer;
    m_GlowDisplayMask = hovered->displayMask;
    // The hovered item pulses between the fade limits through StepGlowFactor.
    hovered->glowFactor = StepGlowFactor(hovered->glowFactor, m_GlowFadingIn, FRAME_ELAPSED_TIME);
}

// --- Hints -------------------------------------------------------------------------------

bool HintApplies(const TLevelCoreStuff& lvl, const TLocationHint& hint) {
    const int count = static_cast<int>(lvl.item.size());
    // The hint's item must exist and be visible and active, and any required lens must be in the
    // profile.
    if (hint.item_id < 0 || hint.item_id >= count) return false;
    const TItemCoreStuff& it = lvl.item[hint.item_id];
    if (!it.visible || !it.active) return false;
    const std::string lens = hint.required_lens.Str();
    if (!lens.empty() && !(WorldHooks().profileHasLens && WorldHooks().profileHasLens(lens))) {
        return false;
    }
    // hint.value says whether the variable must equal the hint's value or differ from it. Floats
    // compare after rounding, so 2.4 and 1.6 count as equal.
    if (hint.valueUseString || hint.valueUseFloat) {
        if (hint.valueID < 0 || hint.valueID >= ITEM_MAX_PARAMS) return false;
        const itemVar& var = it.variable[hint.valueID];
        const bool equal =
            hint.valueUseString
                ? var.stringValue.View() == hint.valueQuant.stringValue.View()
                : lumora::Round(var.floatValue) == lumora::Round(hint.valueQuant.floatValue);
        if (equal != hint.value) return false;
    }
    // A negative path id counts as being on the path; hint.path says whether being on it is
    // required or excluded.
    const bool onPath = hint.item_path_id < 0 || hint.item_path_id == it.currentMove;
    if (onPath != hint.path) return false;
    const std::string tool = hint.required_tool.Str();
    const auto has = [](const std::string& name) {
        return WorldHooks().hasInventoryItem && WorldHooks().hasInventoryItem(name);
    };
    if (!tool.empty() && !has(tool)) return false;
    // A hint stops applying once its highlight item's key is in the inventory.
    if (hint.item_to_highlight_id >= 0 && hint.item_to_highlight_id < count &&
        has(lvl.item[hint.item_to_highlight_id].key.key.Str())) {
        return false;
    }
    return true;
}

}  // namespace

// --- Paths (public) ----------------------------------------------------------------------

bool GetItemPathCoord(const TItemCoreStuff& item, int moveID, int nodeID, float coef,
                      TItemPose& pose) {
    // A move outside the item yields the start pose and still reports success.
    if (MoveOutsideItem(item, moveID)) {
        pose = StartPose(item);
        return true;
    }
    if (item.move[moveID].doBezier) return GetBezierPathCoord(item, moveID, nodeID, coef, pose);
    return GetLinearPathCoord(item, moveID, nodeID, coef, pose);
}

bool GetLinearPathCoord(const TItemCoreStuff& item, int moveID, int nodeID, float coef,
                        TItemPose& pose) {
    const TItemMove* move = ValidMove(item, moveID, nodeID);
    if (move == nullptr) return false;
    const TItemPose a = StepPose(item, move->step[nodeID]);
    const TItemPose b = StepPose(item, move->step[NextStep(*move, nodeID)]);
    // coef 0 gives the node's pose and 1 gives the next node's: X going from 0.2 to 0.6 at coef
    // 0.25 gives 0.3.
    const auto mix = [coef](float p, float q) { return (1 - coef) * p + coef * q; };
    pose.X = mix(a.X, b.X);
    pose.Y = mix(a.Y, b.Y);
    pose.Angle = mix(a.Angle, b.Angle);
    pose.SizeX = mix(a.SizeX, b.SizeX);
    pose.SizeY = mix(a.SizeY, b.SizeY);
    pose.Alpha = mix(a.Alpha, b.Alpha);
    pose.Darkness = RoundDarkness(mix(a.Darkness, b.Darkness));
    return true;
}

bool GetBezierPathCoord(const TItemCoreStuff& item, int moveID, int nodeID, float coef,
                        TItemPose& pose) {
    const TItemMove* move = ValidMove(item, moveID, nodeID);
    if (move == nullptr) return false;
    // Steps form cubic segments of four control poses starting at multiples of 3; NextStep wraps
    // or holds at the end.
    const int k0 = (nodeID / 3) * 3;
    const int k1 = NextStep(*move, k0);
    const int k2 = NextStep(*move, k1);
    const int k3 = NextStep(*move, k2);
    const TItemPose p0 = StepPose(item, move->step[k0]);
    const TItemPose p1 = StepPose(item, move->step[k1]);
    const TItemPose p2 = StepPose(item, move->step[k2]);
    const TItemPose p3 = StepPose(item, move->step[k3]);
    // t places the node's coef within its third of the segment: node 4 at coef 0.5 uses steps 3 to
    // 6, with t = 0.5/3 + 1/3 = 0.5.
    const float t = coef / 3.0f + static_cast<float>(nodeID % 3) / 3.0f;
    const float u = 1 - t;
    const float w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
    const auto curve = [&](float a, float b, float c, float d) {
        return w0 * a + w1 * b + w2 * c + w3 * d;
    };
    pose.X = curve(p0.X, p1.X, p2.X, p3.X);
    pose.Y = curve(p0.Y, p1.Y, p2.Y, p3.Y);
    pose.Angle = curve(p0.Angle, p1.Angle, p2.Angle, p3.Angle);
    // The curve can overshoot its control values, so sizes are kept non-negative and alpha at most
    // 1.
    pose.SizeX = std::max(0.0f, curve(p0.SizeX, p1.SizeX, p2.SizeX, p3.SizeX));
    pose.SizeY = std::max(0.0f, curve(p0.SizeY, p1.SizeY, p2.SizeY, p3.SizeY));
    pose.Alpha = std::min(1.0f, curve(p0.Alpha, p1.Alpha, p2.Alpha, p3.Alpha));
    pose.Darkness = RoundDarkness(curve(p0.Darkness, p1.Darkness, p2.Darkness, p3.Darkness));
    return true;
}

void ApplyItemPathCoord(int itemID, int moveID, int nodeID, float coef) {
    // Uses the global level rather than a passed table; unknown item ids are ignored.
    TItemCoreStuff* it = ItemAt(itemID);
    if (it == nullptr) return;
    TItemPose pose;
    if (GetItemPathCoord(*it, moveID, nodeID, coef, pose)) SetPose(*it, pose);
}

// --- Update ------------------------------------------------------------------------------

void UpdateWorld(TLevelCoreStuff& lvl, float timeCoef) {
    // Per-frame outputs start empty each pass, and triggeredOnScreenExitEvent is collected anew
    // for the copy at the end.
    ItemToPick.clear();
    minigameToLaunch.clear();
    itemJustClicked = -1;
    triggeredOnScreenExitEvent = false;
    TClickChoice best;

    const float frameMs = static_cast<float>(getFrameDuration());
    if (isShaking) {
        // A radius of 10 draws 0 to 9 minus 5, so the view jumps by -5 to 4 pixels each frame; a
        // radius of 0 or less gives no offset.
        const int radius = std::max(shakingRadius, 0);
        viewTranslationX = static_cast<float>(RandomBelow(radius) - radius / 2) / 1024.0f;
        viewTranslationY = static_cast<float>(RandomBelow(radius) - radius / 2) / 768.0f;
        if (!isShakingInfinite) {
            // A finite shake stops once its remaining time falls below 0; the time is scaled by
            // timeCoef, like dt.
            shakingChrono -= timeCoef * frameMs;
            if (shakingChrono < 0) isShaking = false;
        }
    } else {
        viewTranslationX = viewTranslationY = 0;
    }
    const float dt = timeCoef * frameMs;
    const int count = static_cast<int>(lvl.item.size());

    for (int i = 0; i < count; ++i) {
        TItemCoreStuff& it = lvl.item[i];
        // IdleCoef counts frames down. An idle item gets no load or unload event and no steps
        // until it reaches 0.
        if (it.IdleCoef > 0) --it.IdleCoef;
        if (it.IdleCoef != 0) continue;
        if (Handles(it, EVENT_ONSCREEN_UNLOAD) && MustPlayOnScreenUnloadEvent) {
            Raise(i, EVENT_ONSCREEN_UNLOAD);
        }
        if (Handles(it, EVENT_ONSCREEN_LOAD) && MustPlayOnScreenLoadEvent) {
            Raise(i, EVENT_ONSCREEN_LOAD);
        }
    }

    // While paused or while a vignette is up, items neither step nor lose stale hover flags.
    if (!paused && !vignetteUp) {
        for (int i = 0; i < count; ++i) {
            TItemCoreStuff& it = lvl.item[i];
            if (it.active && InView(lvl, it)) continue;
            // Hover flags of inactive or out-of-view items are cleared so those items cannot win
            // GetItemUnderMouse.
            it.isMouseOver = false;
            if (i < static_cast<int>(levelDisplay.item.size())) {
                levelDisplay.item[i].isMouseOverReverse = false;
                levelDisplay.item[i].isMouseOverRevealed = false;
            }
        }
        // Scripts may add or remove nothing from the table, but they may change every flag:
        // each item is re-read before its steps.
        for (int i = 0; i < static_cast<int>(lvl.item.size()); ++i) {
            const TItemCoreStuff& it = lvl.item[i];
            // Items with no animation or move selected are skipped.
            if (!InView(lvl, it) || !it.active || it.IdleCoef != 0 || it.currentAnimation < 0 ||
                it.currentMove < 0) {
                continue;
            }
            ItemSteps(lvl, i, dt, best);
        }
    }

    if (best.item >= 0) {
        TItemCoreStuff& it = lvl.item[best.item];
        // The checks are repeated because scripts of later items may have changed this item since
        // it was chosen.
        if (Handles(it, EVENT_ONPHOTO) && !lensUseFlash && it.DisableCoef == 0) {
            currPhotoEvent = true;
            Log.LogStatus("Item clicked: " + it.key.key.Str(), "UpdateWorld");
            Raise(best.item, EVENT_ONPHOTO, PointerArgs());
            // UpdateWorld never clears this flag; while it is set, ClickAndDrop ignores further
            // clicks and drops.
            m_OnPhotoEventProcessed = true;
            const TItemCoreStuff& after = lvl.item[best.item];
            // The item is re-read after its script. Travel items, vignette cursors and
            // doNotRemoveTool keep the cursor item.
            const bool keepTool = after.specificRole == ITEM_ROLE_TRAVEL ||
                                  after.specificCursor == CURSOR_VIGNETTE || doNotRemoveTool;
            if (!keepTool && WorldHooks().releaseCursorItem) WorldHooks().releaseCursorItem();
            // The item under the mouse is recomputed because the script may have changed the flags
            // that decide it.
            item_underMouse = GetItemUnderMouse();
            currPhotoEvent = false;
            itemJustClicked = best.item;
            toolDrag = false;
        }
    }

    MustPlayOnScreenEnterEvent = false;
    // The exit flag is armed for the next pass when a transition started during this one.
    MustPlayOnScreenExitEvent = triggeredOnScreenExitEvent;
    MustPlayOnScreenLoadEvent = false;
    MustPlayOnScreenUnloadEvent = false;
    // The glow runs last so it sees this frame's hover flags.
    UpdateGlow();
}

// --- Queries -----------------------------------------------------------------------------

namespace {

int ItemUnderMouse(bool hintOnly) {
    int winner = -1;
    int bestKey = 0;
    for (int i = 0; i < static_cast<int>(level.item.size()); ++i) {
        const TItemCoreStuff& it = level.item[i];
        // key = layer*100 + zOrder: layer 2 zOrder 5 gives 205 and beats layer 1 zOrder 90 at 190.
        // Because of >=, the later item wins ties.
        if (!it.isMouseOver || !it.active || !it.visible || (hintOnly && !it.showHint)) continue;
        const int key = it.layer * 100 + it.zOrder;
        if (winner < 0 || key >= bestKey) {
            winner = i;
            bestKey = key;
        }
    }
    return winner;
}

void DeliverCompletion(int& itemID, int eventID) {
    const TItemCoreStuff* it = ItemAt(itemID);
    // An unknown id leaves the pending value as it is.
    if (it == nullptr) return;
    const int target = itemID;
    // The pending id is cleared before raising, so a script that queues a new completion during
    // the event keeps it.
    itemID = -1;
    if (Handles(*it, eventID)) Raise(target, eventID);
}

}  // namespace

int GetItemUnderMouse() {
    return ItemUnderMouse(false);
}

int GetHintItemUnderMouse() {
    return ItemUnderMouse(true);
}

void ProcessVideoCompletedEvent() {
    DeliverCompletion(m_VideoItemToTrigger, EVENT_ONVIDEO_COMPLETED);
}

void ProcessCutsceneCompletedEvent() {
    DeliverCompletion(cutsceneItemToTrigger, EVENT_ONCUTSCENE_COMPLETED);
}

void ProcessVignetteClosedEvent(int itemID, const std::string& vignetteID) {
    const TItemCoreStuff* it = ItemAt(itemID);
    // Raised only for a known item that handles the event, with the vignette id as its text.
    if (it == nullptr || !Handles(*it, EVENT_ONVIGNETTE_CLOSED)) return;
    Raise(itemID, EVENT_ONVIGNETTE_CLOSED, {vignetteID, {}, 0});
}

int StepGlowFactor(int glowFactor, bool& fadingIn, float elapsedMs) {
    // m_GlowFadeDelta is in points per second. With 200 and 16 ms a step moves 3.2, so 98 rising
    // truncates to 101, is capped at 100 and turns to fading out.
    const float change = static_cast<float>(m_GlowFadeDelta) * elapsedMs / 1000.0f;
    int value = static_cast<int>(lumora::Trunc(glowFactor + (fadingIn ? change : -change)));
    if (fadingIn && value >= m_GlowFadeMaxAlpha) {
        value = m_GlowFadeMaxAlpha;
        fadingIn = false;
    } else if (!fadingIn && value <= m_GlowFadeMinAlpha) {
        value = m_GlowFadeMinAlpha;
        fadingIn = true;
    }
    return value;
}

int ComputeHintItem(bool /*setMatch*/) {
    const int loc = level.currentLocation;
    // Without a valid current location there is no hint.
    if (loc < 0 || loc >= std::clamp(level.nbLocations, 0, LEVEL_MAX_LOCATIONS)) return -1;
    TLevelLocation& location = level.location[loc];
    int result = -1;
    int bestOrder = 100000;
    const int hints = std::clamp(location.nbHints, 0, LEVEL_MAX_HINTS_PER_LOCATION);
    for (int h = 0; h < hints; ++h) {
        TLocationHint& hint = location.hints[h];
        // Matched hints are skipped, and the strict order test keeps the first of equal order.
        // Each hint that lowers the best order raises its EVENT_ONHINT when met, so hints of order
        // 5 then 2 in that sequence both raise it.
        if (hint.matched || hint.order_id >= bestOrder || !HintApplies(level, hint)) continue;
        bestOrder = hint.order_id;
        const int highlight = hint.item_to_highlight_id;
        const TItemCoreStuff* target = ItemAt(highlight);
        if (target != nullptr && Handles(*target, EVENT_ONHINT)) {
            Raise(highlight, EVENT_ONHINT, {target->key.key.Str(), {}, hint.order_id, hint.count});
            ++hint.count;
            // A handled hint returns the current HintItem, which may be -1; an unhandled one
            // returns the highlight id itself.
            result = level.HintItem;
        } else {
            result = highlight;
        }
    }
    return result;
}

void ProcessHintedItem() {
    // The recomputation still raises hint events and bumps counts; its result is discarded and
    // HintItem is cleared.
    ComputeHintItem(false);
    level.HintItem = -1;
}
