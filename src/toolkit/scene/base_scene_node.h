#pragma once
// The grouping scene node: a transform, an ordered list of owned children (index 0 is drawn
// first, at the bottom), owned collision hierarchies and particle groups, and one optional
// callback per mouse event.
//
// Ownership: a parent owns its children (std::unique_ptr). Destroy a node that may be in use by
// a walk (its own mouse callback, an animation or listener step) with Dispose(): it leaves its
// parent at once and is freed when the walk ends. Links to a node from elsewhere are
// TWeakRef<TBaseSceneNode>, which read as null once the node is gone.
//
// Threads: a tree may be built and freed on the loading thread while it is not attached to a
// live root (close-ups of a screen set are). For that the toolkit's shared registries are made
// safe rather than the trees confined to the main thread: the deferred-release list is kept per
// thread, a node's destructor does not touch the mouse handler (its targets are checked links),
// and the animation engine's start and stop queue takes a lock. Walking, dispatching, rendering
// and attaching to a live root stay on the main thread.

#include <memory>
#include <vector>

#include "toolkit/collision/bounding_hierarchy.h"
#include "toolkit/core/weak_ref.h"
#include "toolkit/math/matrix.h"
#include "toolkit/math/transform.h"
#include "toolkit/scene/mouse_event.h"
#include "toolkit/scene/particle_group_interface.h"

class TMouseHandler;

// Matrices handed down the tree during an update; the top is the back element.
using TMatrixStack = std::vector<TMatrix>;
using TBoundingHierarchyList = std::vector<std::unique_ptr<TBoundingHierarchy>>;

class TBaseSceneNode {
  public:
    TTransform m_Transform;
    std::vector<std::unique_ptr<TBaseSceneNode>> m_Children;
    bool m_Smoothed = false;
    bool m_IsRenderingBoundingVolumes = false;
    TMatrix m_WorldMatrix;
    TMatrix m_WorldInvertMatrix;
    bool m_IsExecutingMouseEvents = false;
    int m_CursorID = 0;
    void* m_UserData = nullptr;  // a free slot for the owner, never dereferenced here
    TMouseEventCallBacks m_MouseCallBacks;
    bool m_IsDragging = false;
    TBoundingHierarchyList m_BoundingHierarchies;
    int m_StencilRenderType = 0;  // 0 always, 1 outside a stencil pass, 2 inside one
    std::vector<std::unique_ptr<TSceneNodeParticleGroup>> m_ParticleEmitterGroups;
    bool m_FirstUpdateCompleted = false;
    bool m_WorldInvertMatrixValid = false;

    explicit TBaseSceneNode(bool vSmoothed = false);
    TBaseSceneNode(bool vSmoothed, const TTransform& vTransform);
    virtual ~TBaseSceneNode();
    TBaseSceneNode(const TBaseSceneNode&) = delete;
    TBaseSceneNode& operator=(const TBaseSceneNode&) = delete;

    // A deep copy (transform, matrices, hierarchies, particle groups, children, flags and
    // callbacks) that belongs to no parent.
    virtual std::unique_ptr<TBaseSceneNode> Clone() const;
    // Runs before a tree is torn down so that end listeners run.
    virtual void PrepDestroy();

    // --- tree --------------------------------------------------------------------------
    TBaseSceneNode* GetParent() const { return m_Parent; }
    // Appends vChild on top and returns it; null (and vChild freed) when it is null.
    template <class T>
    T* AddChild(std::unique_ptr<T> vChild) {
        T* raw = vChild.get();
        return AdoptChild(std::unique_ptr<TBaseSceneNode>(std::move(vChild))) ? raw : nullptr;
    }
    // Takes a child out and hands it back, parent cleared; null when it is not a child. Keep
    // the result: dropping it frees the node at once, even inside a walk (use Dispose for that).
    [[nodiscard]] std::unique_ptr<TBaseSceneNode> RemoveChild(TBaseSceneNode* vChild);
    // Moves this node from its parent to the top of vParent; false (nothing changes) when
    // vParent is null, this node or below it, or when this node has no parent (its owner hands
    // it over with the static form below).
    bool ChangeParent(TBaseSceneNode* vParent);
    // Leaving every parent is LeaveParent, whose result is the node itself.
    bool ChangeParent(std::nullptr_t) = delete;
    // A parentless node joins vParent at the top, handed over by its owner; the node, or null
    // (and the node freed) when vParent is null or below the node.
    template <class T>
    static T* ChangeParent(std::unique_ptr<T> vNode, TBaseSceneNode* vParent) {
        if (!vNode || !vParent || vNode->IsAncestorOf(vParent)) return nullptr;
        return vParent->AddChild(std::move(vNode));
    }
    // Leaves the parent and hands the node back, parentless; null when it has no parent.
    [[nodiscard]] std::unique_ptr<TBaseSceneNode> LeaveParent();
    // True when this node is vNode or one of its ancestors.
    bool IsAncestorOf(const TBaseSceneNode* vNode) const;
    // Frees every child; with vCascade each child's children are cleared first, deepest first.
    void ClearChildren(bool vCascade = true);
    // Leaves the parent and is freed now, or after the walk in progress.
    void Dispose();
    bool IsDisposed() const { return m_Disposed; }

    void ChangeLayer(int vLayer);
    void MoveToTopLayer();
    void MoveToBottomLayer();
    int GetLayer() const;

    bool IsGloballyVisible() const;
    bool IsAttachedToRoot() const;

    // --- matrices ------------------------------------------------------------------------
    // The inverse world matrix, recomputed when it is stale.
    const TMatrix& GetWorldInvertMatrix();
    // Recomputes the world matrix outside the update (parents first) and refreshes the
    // inverse and the collision shapes; returns the matrix the children see.
    TMatrix ForceUpdateWorldMatrix();

    // --- collision -----------------------------------------------------------------------
    virtual TBoundingHierarchyList* GetBoundingHierarchies() { return &m_BoundingHierarchies; }
    const TBoundingHierarchyList* GetBoundingHierarchies() const {
        return const_cast<TBaseSceneNode*>(this)->GetBoundingHierarchies();
    }
    bool HasBoundingHierarchies() const;
    // Index 0 or a valid index; with no hierarchy yet a new unnamed one takes the volume.
    virtual void AddBoundingVolume(std::unique_ptr<TBoundingVolume> vBoundingVolume,
                                   int vHierarchyIndex = 0);
    // A negative index appends at top level; a valid index nests it in that hierarchy.
    virtual void AddBoundingHierarchy(std::unique_ptr<TBoundingHierarchy> vBoundingHierarchy,
                                      int vHierarchyIndex = -1);
    bool CheckCollision(const TBaseSceneNode& vSceneNode) const;
    bool CheckCollision(const TBoundingVolume& vBoundingVolume) const;
    bool CheckCollision(const TVec3& vVec) const {
        return CheckCollision(vVec.m_X, vVec.m_Y, vVec.m_Z);
    }
    bool CheckCollision(float vX, float vY, float vZ) const;
    bool CheckCollisionWithMouse() const;
    virtual void UpdateBoundingVolumes(const TMatrix& vWorldMatrix,
                                       const TMatrix& vWorldInvertMatrix);
    virtual void RenderBoundingVolumes() const;

    // --- particles -----------------------------------------------------------------------
    TSceneNodeParticleGroup* AddParticleEmitterGroup(
        std::unique_ptr<TSceneNodeParticleGroup> vParticleEmitterGroup, bool vStartEmitter);
    TSceneNodeParticleGroup* GetParticleEmitterGroup(int vIndex) const;
    // A negative index acts on every group; an index past the end is ignored.
    void StartParticleEmitterGroup(int vIndex = -1);
    void StopParticleEmitterGroup(int vIndex);
    void PauseParticleEmitterGroup(int vIndex);
    // With no index every group is stopped.
    void PauseParticleEmitterGroup() { StopParticleEmitterGroup(-1); }

    // --- frame ---------------------------------------------------------------------------
    virtual void Update(TMatrixStack& vMatrixStack, float vElaspedTime);
    // Updates this node as a root: a fresh stack with the identity on it.
    void UpdateAsRoot(float vElaspedTime);
    virtual void Render(float vParentAlpha = 1, float vParentLightness = 1,
                        bool vRenderBoundingVolume = false, bool vSmoothed = false,
                        bool vRenderStencilLayer = false, const TMatrix* vWorldMatrix = nullptr,
                        bool vRenderToStencilBuffer = false);
    virtual void UnloadImageFromVRAM();
    virtual void LoadImageIntoVRAM();

    // --- mouse ---------------------------------------------------------------------------
    void StartDrag() { m_IsDragging = true; }
    void StopDrag() { m_IsDragging = false; }
    void SetPositionToMousePosition();
    void SetMouseCallBack(TMouseEvent vEvent, TMouseEventCallBack vCallBack);
    // One setter per event, for callers that name the event in the setter.
    void SetOnMouseOverCallBackFunction(TMouseEventCallBack vCallBack) {
        SetMouseCallBack(TMouseEvent::Over, std::move(vCallBack));
    }
    void SetOnMouseOutCallBackFunction(TMouseEventCallBack vCallBack) {
        SetMouseCallBack(TMouseEvent::Out, std::move(vCallBack));
    }
    void SetOnMouseLeftButtonDownCallBackFunction(TMouseEventCallBack vCallBack) {
        SetMouseCallBack(TMouseEvent::LeftButtonDown, std::move(vCallBack));
    }
    void SetOnMouseLeftButtonPressCallBackFunction(TMouseEventCallBack vCallBack) {
        SetMouseCallBack(TMouseEvent::LeftButtonPress, std::move(vCallBack));
    }
    void SetOnMouseLeftButtonReleaseCallBackFunction(TMouseEventCallBack vCallBack) {
        SetMouseCallBack(TMouseEvent::LeftButtonRelease, std::move(vCallBack));
    }
    void SetOnMouseLeftButtonReleaseOutsideCallBackFunction(TMouseEventCallBack vCallBack) {
        SetMouseCallBack(TMouseEvent::LeftButtonReleaseOutside, std::move(vCallBack));
    }
    void SetOnMouseLeftButtonReleaseWithoutPressCallBackFunction(TMouseEventCallBack vCallBack) {
        SetMouseCallBack(TMouseEvent::LeftButtonReleaseWithoutPress, std::move(vCallBack));
    }
    void SetOnMouseMiddleButtonDownCallBackFunction(TMouseEventCallBack vCallBack) {
        SetMouseCallBack(TMouseEvent::MiddleButtonDown, std::move(vCallBack));
    }
    void SetOnMouseMiddleButtonPressCallBackFunction(TMouseEventCallBack vCallBack) {
        SetMouseCallBack(TMouseEvent::MiddleButtonPress, std::move(vCallBack));
    }
    void SetOnMouseMiddleButtonReleaseCallBackFunction(TMouseEventCallBack vCallBack) {
        SetMouseCallBack(TMouseEvent::MiddleButtonRelease, std::move(vCallBack));
    }
    void SetOnMouseMiddleButtonReleaseOutsideCallBackFunction(TMouseEventCallBack vCallBack) {
        SetMouseCallBack(TMouseEvent::MiddleButtonReleaseOutside, std::move(vCallBack));
    }
    void SetOnMouseMiddleButtonReleaseWithoutPressCallBackFunction(TMouseEventCallBack vCallBack) {
        SetMouseCallBack(TMouseEvent::MiddleButtonReleaseWithoutPress, std::move(vCallBack));
    }
    void SetOnMouseRightButtonDownCallBackFunction(TMouseEventCallBack vCallBack) {
        SetMouseCallBack(TMouseEvent::RightButtonDown, std::move(vCallBack));
    }
    void SetOnMouseRightButtonPressCallBackFunction(TMouseEventCallBack vCallBack) {
        SetMouseCallBack(TMouseEvent::RightButtonPress, std::move(vCallBack));
    }
    void SetOnMouseRightButtonReleaseCallBackFunction(TMouseEventCallBack vCallBack) {
        SetMouseCallBack(TMouseEvent::RightButtonRelease, std::move(vCallBack));
    }
    void SetOnMouseRightButtonReleaseOutsideCallBackFunction(TMouseEventCallBack vCallBack) {
        SetMouseCallBack(TMouseEvent::RightButtonReleaseOutside, std::move(vCallBack));
    }
    void SetOnMouseRightButtonReleaseWithoutPressCallBackFunction(TMouseEventCallBack vCallBack) {
        SetMouseCallBack(TMouseEvent::RightButtonReleaseWithoutPress, std::move(vCallBack));
    }
    void UpdateMouseEvents(TMouseHandler& vMouseHandler);
    virtual void ExecuteMouseEvents(TMouseHandler& vMouseHandler);
    // Each calls the matching callback when set; subclasses override them.
    virtual void OnMouseOver() { Fire(TMouseEvent::Over); }
    virtual void OnMouseOut() { Fire(TMouseEvent::Out); }
    virtual void OnMouseLeftButtonDown() { Fire(TMouseEvent::LeftButtonDown); }
    virtual void OnMouseLeftButtonPress() { Fire(TMouseEvent::LeftButtonPress); }
    virtual void OnMouseLeftButtonRelease() { Fire(TMouseEvent::LeftButtonRelease); }
    virtual void OnMouseLeftButtonReleaseOutside() { Fire(TMouseEvent::LeftButtonReleaseOutside); }
    virtual void OnMouseLeftButtonReleaseWithoutPress() {
        Fire(TMouseEvent::LeftButtonReleaseWithoutPress);
    }
    virtual void OnMouseMiddleButtonDown() { Fire(TMouseEvent::MiddleButtonDown); }
    virtual void OnMouseMiddleButtonPress() { Fire(TMouseEvent::MiddleButtonPress); }
    virtual void OnMouseMiddleButtonRelease() { Fire(TMouseEvent::MiddleButtonRelease); }
    virtual void OnMouseMiddleButtonReleaseOutside() {
        Fire(TMouseEvent::MiddleButtonReleaseOutside);
    }
    virtual void OnMouseMiddleButtonReleaseWithoutPress() {
        Fire(TMouseEvent::MiddleButtonReleaseWithoutPress);
    }
    virtual void OnMouseRightButtonDown() { Fire(TMouseEvent::RightButtonDown); }
    virtual void OnMouseRightButtonPress() { Fire(TMouseEvent::RightButtonPress); }
    virtual void OnMouseRightButtonRelease() { Fire(TMouseEvent::RightButtonRelease); }
    virtual void OnMouseRightButtonReleaseOutside() {
        Fire(TMouseEvent::RightButtonReleaseOutside);
    }
    virtual void OnMouseRightButtonReleaseWithoutPress() {
        Fire(TMouseEvent::RightButtonReleaseWithoutPress);
    }

    const TLifeToken& GetLifeToken() const { return m_LifeToken; }

    // Copies everything but the children (Clone adds those); for Clone overrides.
    struct TCopyTag {};
    TBaseSceneNode(const TBaseSceneNode& vOther, TCopyTag);

  protected:
    void CloneChildrenInto(TBaseSceneNode& vCopy) const;
    void Fire(TMouseEvent vEvent);
    // The node's own picture, between the particle groups below and above it.
    virtual void RenderContent(float /*vAlpha*/, float /*vLightness*/, bool /*vSmoothed*/,
                               const TMatrix* /*vWorldMatrix*/, bool /*vRenderToStencilBuffer*/) {}
    virtual bool WantsBoundingVolumeOutlines() const { return true; }
    void RenderParticleGroups(bool vAbove, float vAlpha);

  private:
    bool AdoptChild(std::unique_ptr<TBaseSceneNode> vChild);
    void ExecuteButton(TMouseHandler& vMouseHandler, int vButton, bool vHit);
    void ApplyDrag(const TMouseHandler& vMouseHandler);

    TBaseSceneNode* m_Parent = nullptr;  // the owner of this node, cleared when it lets go
    bool m_Disposed = false;
    TLifeToken m_LifeToken;
};
