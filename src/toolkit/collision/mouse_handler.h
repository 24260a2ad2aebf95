#pragma once
// The mouse as the scene trees see it: once per frame the shell hands over the window-pixel
// position and the buttons, which become logical 1024 by 768 coordinates; the dispatch then
// walks the trees topmost node first and gives each event of the frame to one winner.
//
// The four remembered targets are checked weak links: a node that is destroyed simply stops
// being a target.

#include <memory>
#include <optional>

#include "platform/input/input.h"
#include "toolkit/core/weak_ref.h"

class TBaseSceneNode;

enum TMouseButton { MOUSE_LEFT = 0, MOUSE_MIDDLE = 1, MOUSE_RIGHT = 2 };

class TMouseHandler {
  public:
    TMouse m_OldMouseState;
    TMouse m_NewMouseState;
    bool m_MouseLeftButtonDownAlreadyProccessed = false;
    bool m_MouseMiddleButtonDownAlreadyProccessed = false;
    bool m_MouseRightButtonDownAlreadyProccessed = false;
    bool m_MouseOverAlreadyProcessed = false;
    bool m_MouseLeftButtonReleasedAlreadyProcessed = false;
    bool m_MouseMiddleButtonReleasedAlreadyProcessed = false;
    bool m_MouseRightButtonReleasedAlreadyProcessed = false;
    TWeakRef<TBaseSceneNode> m_CurrentMouseLeftButtonDownTarget;
    TWeakRef<TBaseSceneNode> m_CurrentMouseMiddleButtonDownTarget;
    TWeakRef<TBaseSceneNode> m_CurrentMouseRightButtonDownTarget;
    TWeakRef<TBaseSceneNode> m_CurrentMouseOverTarget;
    bool m_HasMouseState = false;

    TMouseHandler() = default;
    ~TMouseHandler();
    TMouseHandler(const TMouseHandler&) = delete;
    TMouseHandler& operator=(const TMouseHandler&) = delete;

    // Becomes MOUSE_HANDLER. It may be made on the loading thread, so it reads no input: the
    // first Update takes the mouse as it is then, with no event.
    static std::unique_ptr<TMouseHandler> Create();

    // Window-pixel position and buttons of this frame.
    void Update(int vMouseX, int vMouseY, bool vLeftButtonDown, bool vMiddleButtonDown,
                bool vRightButtonDown, int vScroll = 0);
    void ResetEvents();
    // The per-frame dispatch: ResetEvents, then the above-cursor tree, then the main tree.
    void DispatchMouseEvents(TBaseSceneNode* vAboveCursorRoot, TBaseSceneNode* vMainRoot);

    float GetCurrentMouseX() const { return static_cast<float>(m_NewMouseState.X); }
    float GetCurrentMouseY() const { return static_cast<float>(m_NewMouseState.Y); }
    float MouseX() const { return GetCurrentMouseX(); }
    float MouseY() const { return GetCurrentMouseY(); }

    // The window size and horizontal band scale used by Update. Without an override they come
    // from the input layer's picture area and the renderer's band state.
    void SetScreenGeometry(int vWindowWidth, int vWindowHeight, float vBandScale);
    void ClearScreenGeometry() { m_Geometry.reset(); }

    // Drops vNode from the four remembered targets.
    void ForgetNode(const TBaseSceneNode* vNode);

    // Per-button access for the dispatch.
    bool IsDown(int vButton) const;
    bool WasDown(int vButton) const;
    bool& PressProcessed(int vButton);
    bool& ReleaseProcessed(int vButton);
    TWeakRef<TBaseSceneNode>& DownTarget(int vButton);

  private:
    struct TScreenGeometry {
        int windowWidth;
        int windowHeight;
        float bandScale;
    };
    TScreenGeometry CurrentGeometry() const;

    std::optional<TScreenGeometry> m_Geometry;
};

// The handler the scene nodes consult for the current mouse position; null before Create.
extern TMouseHandler* MOUSE_HANDLER;

// Window-pixel x to logical units with the given band scale (exposed for tests and tools).
int WindowToLogicalX(int vX, int vWindowWidth, float vBandScale);
int WindowToLogicalY(int vY, int vWindowHeight);
