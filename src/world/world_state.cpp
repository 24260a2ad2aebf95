/*
 * Defines the per-frame globals declared in world_state.h with their start values, plus the two
 * reset functions. ResetWorldFrameState clears the click, hover, shake, transition-progress and
 * pending-completion values and then calls ResetGlowState. It leaves several values as last set:
 * the transition's duration, easing, direction, target and zoom parameters, and the glow fade
 * limits.
 */
#include "world/world_state.h"

#include "world/level_setup.h"

bool leftClickEvent = false;
bool toolDrag = false;
bool transition = false;
bool lensUseFlash = false;
std::string lensAttachedToMouse;
bool doNotRemoveTool = false;
bool m_OnPhotoEventProcessed = false;
bool MustPlayOnScreenExitEvent = false;
bool MustPlayOnScreenUnloadEvent = false;

std::string ItemToPick;
std::string minigameToLaunch;
int itemJustClicked = -1;
int item_underMouse = -1;
bool eventDone = false;
bool currPhotoEvent = false;
bool triggeredOnScreenExitEvent = false;
int lensUseTool = -1;

float viewTranslationX = 0, viewTranslationY = 0;
bool isShakingInfinite = false;
int shakingRadius = 0;
float shakingChrono = 0;

bool movingTransition = false;
float movingCoef = 0;
float movingSpeed = 1;
int transitionMoveType = TRANSITION_TYPE_ACC_DEC;
int movingTransitionType = TRANSITION_LEFT;
int movingTransitionTarget = 0;
int movingTransitionFrontScreen = -1;
// 512 and 384 are the middle of the 1024 by 768 reference space the world code uses for pixel
// coordinates. StartMovingTransition restores these three values before every zoom transition.
float m_ZoomTransitionCenterX = 512, m_ZoomTransitionCenterY = 384;
float m_ZoomTransitionMaxZoom = 1.75f;

int m_GlowFadeMinAlpha = 50, m_GlowFadeMaxAlpha = 100, m_GlowFadeDelta = 200;
int m_GlowFadeItemID = -1;
bool m_GlowFadingIn = true;
// GLOW_IDLE_ZORDER marks that no item glows; ResetGlowState puts it back.
int m_GlowZOrder = GLOW_IDLE_ZORDER;
int m_GlowLayer = -1;
int m_GlowDisplayMask = -1;

int m_VideoItemToTrigger = -1;
int cutsceneItemToTrigger = -1;

void ResetGlowState() {
    m_GlowFadeItemID = -1;
    m_GlowFadingIn = true;
    m_GlowZOrder = GLOW_IDLE_ZORDER;
    m_GlowLayer = -1;
    m_GlowDisplayMask = -1;
}

void ResetWorldFrameState() {
    leftClickEvent = toolDrag = transition = lensUseFlash = false;
    lensAttachedToMouse.clear();
    doNotRemoveTool = m_OnPhotoEventProcessed = false;
    MustPlayOnScreenExitEvent = MustPlayOnScreenUnloadEvent = false;
    ItemToPick.clear();
    minigameToLaunch.clear();
    itemJustClicked = item_underMouse = -1;
    eventDone = currPhotoEvent = triggeredOnScreenExitEvent = false;
    lensUseTool = -1;
    viewTranslationX = viewTranslationY = 0;
    isShaking = isShakingInfinite = false;
    shakingRadius = 0;
    shakingChrono = 0;
    movingTransition = false;
    movingCoef = 0;
    movingTransitionFrontScreen = -1;
    m_VideoItemToTrigger = cutsceneItemToTrigger = -1;
    ResetGlowState();
}
