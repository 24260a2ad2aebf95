/*
 * Turns each frame's window-pixel mouse position and buttons into logical 1024 by 768 coordinates
 * and keeps the previous frame's state, so the dispatch can compare the two and find presses and
 * releases. Update shifts the new state into the old one, then refreshes the mouse-over target.
 * DispatchMouseEvents clears the seven per-frame processed flags before walking the two trees
 * under one walk guard. The per-button accessors map a button number to its flag or target, and
 * any number other than MOUSE_LEFT or MOUSE_MIDDLE selects the right button. MOUSE_HANDLER points
 * at the handler that Create made last, until that handler is destroyed.
 */
#include "toolkit/collision/mouse_handler.h"

#include "platform/render/renderer.h"
#include "base/rounding.h"
#include "toolkit/core/deferred_release.h"
#include "toolkit/scene/base_scene_node.h"

TMouseHandler* MOUSE_HANDLER = nullptr;

// With a band scale below 1, only the central band of width bandScale times the window width maps
// onto 0..1024, and points left or right of it clamp to 0 or 1024. Example: width 1000 and scale
// 0.8 give a band edge of 100, so x 100 gives 0, x 550 gives 450 / 800 * 1024 = 576, and x 950
// gives 1024. A width of zero or less gives 0.
int WindowToLogicalX(int vX, int vWindowWidth, float vBandScale) {
    if (vWindowWidth <= 0) return 0;
    const double width = vWindowWidth;
    // A scale of 1 or more scales the whole width and does no clamping, so x equal to the width
    // gives 1024.
    if (vBandScale >= 1) return static_cast<int>(lumora::Trunc(vX / width * 1024.0));
    const double band = (1.0 - vBandScale) / 2.0 * width;
    if (vX < band) return 0;
    if (vX > width - band) return 1024;
    return static_cast<int>(lumora::Trunc((vX - band) / (width - 2 * band) * 1024.0));
}

// Scales y straight onto 0..768, with no band. Example: a height of 600 and y 300 give 384.
int WindowToLogicalY(int vY, int vWindowHeight) {
    if (vWindowHeight <= 0) return 0;
    return static_cast<int>(lumora::Trunc(vY / static_cast<double>(vWindowHeight) * 768.0));
}

TMouseHandler::~TMouseHandler() {
    // Clears the global only when it still points here, so a newer handler from a later Create
    // stays registered.
    if (MOUSE_HANDLER == this) MOUSE_HANDLER = nullptr;
}

std::unique_ptr<TMouseHandler> TMouseHandler::Create() {
    auto handler = std::make_unique<TMouseHandler>();
    // Clears the flags before the handler is published, so the first dispatch starts clean.
    handler->ResetEvents();
    MOUSE_HANDLER = handler.get();
    return handler;
}

void TMouseHandler::SetScreenGeometry(int vWindowWidth, int vWindowHeight, float vBandScale) {
    m_Geometry = TScreenGeometry{vWindowWidth, vWindowHeight, vBandScale};
}

TMouseHandler::TScreenGeometry TMouseHandler::CurrentGeometry() const {
    // An override from SetScreenGeometry wins. Otherwise the picture area and the renderer's band
    // state are read again on every call.
    if (m_Geometry) return *m_Geometry;
    const TPictureArea area = GetPictureArea();
    return {area.WindowWidth, area.WindowHeight, GetRenderState().currentBandSX};
}

void TMouseHandler::Update(int vMouseX, int vMouseY, bool vLeftButtonDown, bool vMiddleButtonDown,
                           bool vRightButtonDown, int vScroll) {
    // Shifts last frame into m_OldMouseState first, so WasDown and IsDown compare consecutive
    // frames.
    m_OldMouseState = m_NewMouseState;
    const TScreenGeometry geometry = CurrentGeometry();
    m_NewMouseState.Left = vLeftButtonDown;
    m_NewMouseState.Middle = vMiddleButtonDown;
    m_NewMouseState.Right = vRightButtonDown;
    m_NewMouseState.Scroll = vScroll;
    m_NewMouseState.X = WindowToLogicalX(vMouseX, geometry.windowWidth, geometry.bandScale);
    m_NewMouseState.Y = WindowToLogicalY(vMouseY, geometry.windowHeight);
    // The first frame only learns where the mouse is: nothing has moved or been pressed yet.
    if (!m_HasMouseState) {
        m_OldMouseState = m_NewMouseState;
        m_HasMouseState = true;
    }

    // The node under the mouse is dropped as soon as it is hidden, stops taking mouse events,
    // becomes inactive or leaves the root. The button-down targets are not checked here.
    TBaseSceneNode* over = m_CurrentMouseOverTarget.Get();
    if (!over) return;
    const bool stillTarget = over->IsGloballyVisible() && over->m_IsExecutingMouseEvents &&
                             over->m_Transform.m_Active && over->IsAttachedToRoot();
    if (stillTarget) return;
    // The link is cleared before OnMouseOut, so the callback already sees no current target.
    m_CurrentMouseOverTarget.Reset();
    TWalkGuard walk;  // the callback may dispose the node
    over->OnMouseOut();
}

void TMouseHandler::ResetEvents() {
    m_MouseLeftButtonDownAlreadyProccessed = false;
    m_MouseMiddleButtonDownAlreadyProccessed = false;
    m_MouseRightButtonDownAlreadyProccessed = false;
    m_MouseOverAlreadyProcessed = false;
    m_MouseLeftButtonReleasedAlreadyProcessed = false;
    m_MouseMiddleButtonReleasedAlreadyProcessed = false;
    m_MouseRightButtonReleasedAlreadyProcessed = false;
}

void TMouseHandler::DispatchMouseEvents(TBaseSceneNode* vAboveCursorRoot,
                                        TBaseSceneNode* vMainRoot) {
    // Only the processed flags are cleared. The remembered targets carry over between frames.
    ResetEvents();
    TWalkGuard walk;
    // The above-cursor tree goes first, so its nodes can claim an event before the main tree sees
    // it. Either root may be null and is then skipped.
    if (vAboveCursorRoot) vAboveCursorRoot->UpdateMouseEvents(*this);
    if (vMainRoot) vMainRoot->UpdateMouseEvents(*this);
}

void TMouseHandler::ForgetNode(const TBaseSceneNode* vNode) {
    // One node can hold several of the four roles, so every link is tested and not just the first
    // match.
    for (auto* target : {&m_CurrentMouseLeftButtonDownTarget, &m_CurrentMouseMiddleButtonDownTarget,
                         &m_CurrentMouseRightButtonDownTarget, &m_CurrentMouseOverTarget})
        if (target->Is(vNode)) target->Reset();
}

bool TMouseHandler::IsDown(int vButton) const {
    if (vButton == MOUSE_LEFT) return m_NewMouseState.Left;
    if (vButton == MOUSE_MIDDLE) return m_NewMouseState.Middle;
    return m_NewMouseState.Right;
}

bool TMouseHandler::WasDown(int vButton) const {
    if (vButton == MOUSE_LEFT) return m_OldMouseState.Left;
    if (vButton == MOUSE_MIDDLE) return m_OldMouseState.Middle;
    return m_OldMouseState.Right;
}

// Returns a reference so the dispatch can mark a press as taken.
bool& TMouseHandler::PressProcessed(int vButton) {
    if (vButton == MOUSE_LEFT) return m_MouseLeftButtonDownAlreadyProccessed;
    if (vButton == MOUSE_MIDDLE) return m_MouseMiddleButtonDownAlreadyProccessed;
    return m_MouseRightButtonDownAlreadyProccessed;
}

bool& TMouseHandler::ReleaseProcessed(int vButton) {
    if (vButton == MOUSE_LEFT) return m_MouseLeftButtonReleasedAlreadyProcessed;
    if (vButton == MOUSE_MIDDLE) return m_MouseMiddleButtonReleasedAlreadyProcessed;
    return m_MouseRightButtonReleasedAlreadyProcessed;
}

TWeakRef<TBaseSceneNode>& TMouseHandler::DownTarget(int vButton) {
    if (vButton == MOUSE_LEFT) return m_CurrentMouseLeftButtonDownTarget;
    if (vButton == MOUSE_MIDDLE) return m_CurrentMouseMiddleButtonDownTarget;
    return m_CurrentMouseRightButtonDownTarget;
}
