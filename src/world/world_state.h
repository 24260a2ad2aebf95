#pragma once
// The per-frame state the world update and the scene renderer share with the game screen:
// the click and drag flags the game frame sets before the update, what the update reports
// back (the clicked item, the item under the mouse), the moving transition between two
// locations, the screen shake and the hover glow. Main thread only.

#include <cstdint>
#include <string>

// Set by the game frame before UpdateWorld.
extern bool leftClickEvent;  // a left click delivered to the world this frame
extern bool toolDrag;        // an inventory tool is being dragged
extern bool transition;      // a colour fade covers the screen
extern bool lensUseFlash;
extern std::string lensAttachedToMouse;  // "" when no lens is held
extern bool doNotRemoveTool;
extern bool m_OnPhotoEventProcessed;
extern bool MustPlayOnScreenExitEvent;
extern bool MustPlayOnScreenUnloadEvent;

// Written by UpdateWorld.
extern std::string ItemToPick;
extern std::string minigameToLaunch;
extern int itemJustClicked;
extern int item_underMouse;
extern bool eventDone;
extern bool currPhotoEvent;
extern bool triggeredOnScreenExitEvent;
extern int lensUseTool;

// Screen shake (normalised view translation added to every layer).
extern float viewTranslationX, viewTranslationY;
extern bool isShakingInfinite;
extern int shakingRadius;    // pixels
extern float shakingChrono;  // ms left

// Moving transition between two locations of the screen set.
inline constexpr int TRANSITION_LEFT = 0;
inline constexpr int TRANSITION_RIGHT = 1;
inline constexpr int TRANSITION_UP = 2;
inline constexpr int TRANSITION_DOWN = 3;
inline constexpr int TRANSITION_FADE = 4;
inline constexpr int TRANSITION_ZOOM = 5;
inline constexpr int TRANSITION_TYPE_ACC_DEC = 0;
inline constexpr int TRANSITION_TYPE_ACC = 1;
inline constexpr int TRANSITION_TYPE_DEC = 2;
inline constexpr int TRANSITION_TYPE_CONST = 3;
inline constexpr int TRANSITION_TYPE_ACC_SQUARED = 4;

extern bool movingTransition;
extern float movingCoef;   // 0..1
extern float movingSpeed;  // seconds the transition lasts
extern int transitionMoveType;
extern int movingTransitionType;
extern int movingTransitionTarget;                              // location index
extern int movingTransitionFrontScreen;                         // location index or -1
extern float m_ZoomTransitionCenterX, m_ZoomTransitionCenterY;  // reference pixels
extern float m_ZoomTransitionMaxZoom;

// Hover glow of puzzle items.
inline constexpr int GLOW_IDLE_ZORDER = -65536;
extern int m_GlowFadeMinAlpha, m_GlowFadeMaxAlpha, m_GlowFadeDelta;
extern int m_GlowFadeItemID;
extern bool m_GlowFadingIn;
extern int m_GlowZOrder;
extern int m_GlowLayer;
extern int m_GlowDisplayMask;

// Items whose completion events are pending (-1 when none).
extern int m_VideoItemToTrigger;
extern int cutsceneItemToTrigger;

// Back to the start-of-game values (no transition, no glow, no shake, nothing clicked).
void ResetWorldFrameState();
void ResetGlowState();
