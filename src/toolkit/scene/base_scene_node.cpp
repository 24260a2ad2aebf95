/*
 * Implements the scene tree: each node owns its children through unique pointers and knows its
 * parent through a raw pointer. Update walks depth first, pushing each node's world matrix and
 * anchor-shifted matrix on a shared stack. It updates particle groups at the anchored origin, then
 * children from the top layer down. Render goes from the bottom layer up, multiplying alpha and
 * lightness. Walks that run callbacks iterate a TStableChildren snapshot, so a child removed or
 * freed mid-walk is skipped. Mouse handling hit-tests bounding hierarchies; the handler keeps over
 * and press targets as weak references.
 */
#include "toolkit/scene/base_scene_node.h"

#include <algorithm>
#include <deque>

#include "toolkit/collision/mouse_handler.h"
#include "toolkit/core/deferred_release.h"
#include "toolkit/scene/scene_roots.h"

namespace {

// The children as they were when a walk over them began. A callback of the walk may add,
// remove or free siblings; the walk still visits each child that is there at most once, and
// skips one that has left (freed, disposed or moved to another parent).
class TStableChildren {
  public:
    // The pool of lists is per thread and indexed by nesting depth. A walk started inside a
    // child's callback takes the next list, so the outer walk's snapshot stays intact. A deque
    // keeps earlier lists in place when one is added, so m_List stays valid.
    explicit TStableChildren(const TBaseSceneNode& vParent) : m_Parent(vParent) {
        // One reused list per depth of nested walks: a warm frame allocates nothing.
        thread_local std::deque<std::vector<TWeakRef<TBaseSceneNode>>> pool;
        if (pool.size() <= Depth()) pool.emplace_back();
        m_List = &pool[Depth()++];
        m_List->clear();
        // Each child is held as a TWeakRef, so a child freed during the walk reads as null instead
        // of dangling.
        for (const auto& child : vParent.m_Children) m_List->emplace_back(child.get());
    }
    // Lowering the depth hands the list back to the next walk at this level. This relies on
    // snapshots ending in reverse order of creation, as scoped locals do.
    ~TStableChildren() {
        m_List->clear();
        --Depth();
    }
    TStableChildren(const TStableChildren&) = delete;
    TStableChildren& operator=(const TStableChildren&) = delete;

    size_t Size() const { return m_List->size(); }
    // The i-th child of the view, or null when it is no longer a child of the parent.
    TBaseSceneNode* At(size_t i) const {
        TBaseSceneNode* child = (*m_List)[i].Get();
        // A child that is still alive may have moved to another parent or been disposed. Checking
        // its parent and its disposed flag catches both.
        if (!child || child->GetParent() != &m_Parent || child->IsDisposed()) return nullptr;
        return child;
    }

  private:
    static size_t& Depth() {
        thread_local size_t depth = 0;
        return depth;
    }
    const TBaseSceneNode& m_Parent;
    std::vector<TWeakRef<TBaseSceneNode>>* m_List;
};

}  // namespace

TBaseSceneNode::TBaseSceneNode(bool vSmoothed) : m_Smoothed(vSmoothed) {}

TBaseSceneNode::TBaseSceneNode(bool vSmoothed, const TTransform& vTransform)
    : m_Transform(vTransform), m_Smoothed(vSmoothed) {}

// Copies transform, flags, matrices, callbacks and user data. Bounding hierarchies and particle
// groups are deep-copied through their Clone, and null groups are dropped. Parent and children are
// not copied here; Clone adds the children.
TBaseSceneNode::TBaseSceneNode(const TBaseSceneNode& vOther, TCopyTag)
    : m_Transform(vOther.m_Transform),
      m_Smoothed(vOther.m_Smoothed),
      m_IsRenderingBoundingVolumes(vOther.m_IsRenderingBoundingVolumes),
      m_WorldMatrix(vOther.m_WorldMatrix),
      m_WorldInvertMatrix(vOther.m_WorldInvertMatrix),
      m_IsExecutingMouseEvents(vOther.m_IsExecutingMouseEvents),
      m_CursorID(vOther.m_CursorID),
      m_UserData(vOther.m_UserData),
      m_MouseCallBacks(vOther.m_MouseCallBacks),
      m_IsDragging(vOther.m_IsDragging),
      m_StencilRenderType(vOther.m_StencilRenderType),
      m_FirstUpdateCompleted(vOther.m_FirstUpdateCompleted),
      m_WorldInvertMatrixValid(vOther.m_WorldInvertMatrixValid) {
    for (const auto& hierarchy : vOther.m_BoundingHierarchies)
        m_BoundingHierarchies.push_back(hierarchy->Clone());
    for (const auto& group : vOther.m_ParticleEmitterGroups)
        if (group) m_ParticleEmitterGroups.push_back(group->Clone());
}

// The mouse handler's targets are checked links that read as null once the node is gone, so
// freeing a node (on either thread) does not touch the handler.
TBaseSceneNode::~TBaseSceneNode() = default;

std::unique_ptr<TBaseSceneNode> TBaseSceneNode::Clone() const {
    auto copy = std::make_unique<TBaseSceneNode>(*this, TCopyTag{});
    // Each child is cloned through its own Clone and adopted in order, so the copy has a fresh
    // subtree with the same layer order.
    CloneChildrenInto(*copy);
    return copy;
}

void TBaseSceneNode::CloneChildrenInto(TBaseSceneNode& vCopy) const {
    for (const auto& child : m_Children) vCopy.AdoptChild(child->Clone());
}

void TBaseSceneNode::PrepDestroy() {
    // The base version only forwards the call to each child in layer order.
    for (size_t i = 0; i < m_Children.size(); ++i) m_Children[i]->PrepDestroy();
}

// --- tree --------------------------------------------------------------------------------

bool TBaseSceneNode::AdoptChild(std::unique_ptr<TBaseSceneNode> vChild) {
    // Null and the node itself are refused. A caller that could create a cycle must check
    // IsAncestorOf first, as ChangeParent does. The child goes on the top layer, and its disposed
    // mark is cleared so snapshot walks treat it as live.
    if (!vChild || vChild.get() == this) return false;
    vChild->m_Parent = this;
    vChild->m_Disposed = false;
    m_Children.push_back(std::move(vChild));
    return true;
}

// Ownership moves to the caller, or null comes back when vChild is not a direct child. The parent
// link is cleared; m_Disposed is left as it was.
std::unique_ptr<TBaseSceneNode> TBaseSceneNode::RemoveChild(TBaseSceneNode* vChild) {
    auto found = std::find_if(m_Children.begin(), m_Children.end(),
                              [&](const auto& child) { return child.get() == vChild; });
    if (found == m_Children.end()) return nullptr;
    auto removed = std::move(*found);
    m_Children.erase(found);
    removed->m_Parent = nullptr;
    return removed;
}

bool TBaseSceneNode::IsAncestorOf(const TBaseSceneNode* vNode) const {
    // The walk starts at vNode itself, so a node counts as its own ancestor and IsAncestorOf(this)
    // is true.
    for (const TBaseSceneNode* up = vNode; up; up = up->m_Parent)
        if (up == this) return true;
    return false;
}

bool TBaseSceneNode::ChangeParent(TBaseSceneNode* vParent) {
    // A node cannot move below itself; a parentless one is handed over by its owner instead.
    if (!m_Parent || !vParent || IsAncestorOf(vParent)) return false;
    // Ownership goes straight from the old parent to the new one. The node lands on the new
    // parent's top layer.
    return vParent->AdoptChild(m_Parent->RemoveChild(this));
}

std::unique_ptr<TBaseSceneNode> TBaseSceneNode::LeaveParent() {
    // A parentless node has no owner to take it from, so null is returned.
    if (!m_Parent) return nullptr;
    return m_Parent->RemoveChild(this);
}

// Children leave from the front one at a time. Each is out of m_Children before it is marked
// disposed, so the list never holds a disposed child. With vCascade each subtree is emptied first,
// depth first; without it the grandchildren stay attached to their removed parent.
void TBaseSceneNode::ClearChildren(bool vCascade) {
    while (!m_Children.empty()) {
        auto child = std::move(m_Children.front());
        m_Children.erase(m_Children.begin());
        if (vCascade) child->ClearChildren(true);
        child->m_Parent = nullptr;
        child->m_Disposed = true;
        ReleaseAfterWalk(std::move(child));
    }
}

void TBaseSceneNode::Dispose() {
    // Repeated calls do nothing. The mouse handler forgets the node before it leaves its parent.
    if (m_Disposed) return;
    m_Disposed = true;
    if (MOUSE_HANDLER) MOUSE_HANDLER->ForgetNode(this);
    if (!m_Parent) return;  // a parentless node belongs to whoever holds it
    ReleaseAfterWalk(m_Parent->RemoveChild(this));
}

// The layer is the node's index among its siblings: 0 renders first (bottom) and updates last. A
// parentless or unfound node gives -1.
int TBaseSceneNode::GetLayer() const {
    if (!m_Parent) return -1;
    const auto& siblings = m_Parent->m_Children;
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == this) return static_cast<int>(i);
    return -1;
}

void TBaseSceneNode::ChangeLayer(int vLayer) {
    if (!m_Parent) return;
    auto& siblings = m_Parent->m_Children;
    const int current = GetLayer();
    // Example with siblings [A, N, B, C] and N at layer 1: ChangeLayer(3) erases N, giving [A, B,
    // C], then inserts at 3, giving [A, B, C, N]. Negative, too large and unchanged layers are
    // ignored.
    if (vLayer < 0 || vLayer >= static_cast<int>(siblings.size()) || vLayer == current) return;
    auto self = std::move(siblings[static_cast<size_t>(current)]);
    siblings.erase(siblings.begin() + current);
    siblings.insert(siblings.begin() + vLayer, std::move(self));
}

void TBaseSceneNode::MoveToTopLayer() {
    // For an only child, the top index equals the current layer, so nothing moves.
    if (m_Parent) ChangeLayer(static_cast<int>(m_Parent->m_Children.size()) - 1);
}

void TBaseSceneNode::MoveToBottomLayer() {
    ChangeLayer(0);
}

bool TBaseSceneNode::IsGloballyVisible() const {
    // A node is globally visible only if it and every ancestor have m_Visible set; m_Active plays
    // no part.
    for (const TBaseSceneNode* node = this; node; node = node->m_Parent)
        if (!node->m_Transform.m_Visible) return false;
    return true;
}

bool TBaseSceneNode::IsAttachedToRoot() const {
    const TBaseSceneNode* top = this;
    while (top->m_Parent) top = top->m_Parent;
    // True only when the topmost ancestor is one of the two global roots; a detached subtree gives
    // false.
    return top != nullptr && (top == ROOT_SCENE_NODE || top == ABOVE_CURSOR_ROOT_SCENE_NODE);
}

// --- matrices ----------------------------------------------------------------------------

const TMatrix& TBaseSceneNode::GetWorldInvertMatrix() {
    // The inverse is computed on demand from m_WorldMatrix and cached until
    // m_WorldInvertMatrixValid is cleared, which Update and ForceUpdateWorldMatrix do.
    if (!m_WorldInvertMatrixValid) {
        m_WorldInvertMatrix = m_WorldMatrix;
        m_WorldInvertMatrix.Invert();
        m_WorldInvertMatrixValid = true;
    }
    return m_WorldInvertMatrix;
}

TMatrix TBaseSceneNode::ForceUpdateWorldMatrix() {
    // Recomputes the whole parent chain on the spot, outside the frame's Update. Each ancestor
    // returns its anchor-shifted matrix, the same one Update pushes for its children.
    const TMatrix parentSees = m_Parent ? m_Parent->ForceUpdateWorldMatrix() : TMatrix();
    m_WorldMatrix.MakeIdentityMatrix();
    m_Transform.ConcatTransform(m_WorldMatrix, parentSees);
    // Hit tests right after a move must see the new place, not last frame's inverse.
    m_WorldInvertMatrixValid = false;
    GetWorldInvertMatrix();
    UpdateBoundingVolumes(m_WorldMatrix, m_WorldInvertMatrix);
    return TMatrix::CreateTranslationMatrix(m_Transform.m_Anchor).Multiply(m_WorldMatrix);
}

// --- collision ---------------------------------------------------------------------------

bool TBaseSceneNode::HasBoundingHierarchies() const {
    // A null list from GetBoundingHierarchies means the node takes no collision shapes at all.
    const auto* hierarchies = GetBoundingHierarchies();
    return hierarchies && !hierarchies->empty();
}

void TBaseSceneNode::AddBoundingVolume(std::unique_ptr<TBoundingVolume> vBoundingVolume,
                                       int vHierarchyIndex) {
    auto* hierarchies = GetBoundingHierarchies();
    if (!hierarchies || !vBoundingVolume) return;
    const int count = static_cast<int>(hierarchies->size());
    // Index 0 is accepted even when the list is empty; any other index must exist. With no
    // hierarchies, (v, 0) creates a first unnamed hierarchy around v. With two hierarchies, index
    // 2 is ignored and v is freed.
    if (vHierarchyIndex != 0 && (vHierarchyIndex < 0 || vHierarchyIndex >= count)) return;
    if (hierarchies->empty()) {
        hierarchies->push_back(
            std::make_unique<TBoundingHierarchy>(std::move(vBoundingVolume), std::string()));
        return;
    }
    (*hierarchies)[static_cast<size_t>(vHierarchyIndex)]->AddBoundingVolume(
        std::move(vBoundingVolume));
}

void TBaseSceneNode::AddBoundingHierarchy(std::unique_ptr<TBoundingHierarchy> vBoundingHierarchy,
                                          int vHierarchyIndex) {
    auto* hierarchies = GetBoundingHierarchies();
    if (!hierarchies || !vBoundingHierarchy) return;
    // A negative index adds a new top-level hierarchy with no parent hierarchy. A valid index
    // nests it inside that hierarchy. Anything else drops it.
    if (vHierarchyIndex < 0) {
        vBoundingHierarchy->m_Parent = nullptr;
        hierarchies->push_back(std::move(vBoundingHierarchy));
        return;
    }
    if (vHierarchyIndex >= static_cast<int>(hierarchies->size())) return;
    (*hierarchies)[static_cast<size_t>(vHierarchyIndex)]->AddBoundingHierarchy(
        std::move(vBoundingHierarchy));
}

bool TBaseSceneNode::CheckCollision(const TBaseSceneNode& vSceneNode) const {
    // Only this overload checks visibility; the volume and point overloads test hierarchies
    // regardless of it. Any intersecting pair of hierarchies counts as a collision.
    if (!m_Transform.m_Visible || !vSceneNode.m_Transform.m_Visible) return false;
    const auto* mine = GetBoundingHierarchies();
    const auto* theirs = vSceneNode.GetBoundingHierarchies();
    if (!mine || !theirs) return false;
    for (const auto& a : *mine)
        for (const auto& b : *theirs)
            if (a->Intersect(*b)) return true;
    return false;
}

bool TBaseSceneNode::CheckCollision(const TBoundingVolume& vBoundingVolume) const {
    const auto* hierarchies = GetBoundingHierarchies();
    if (!hierarchies) return false;
    return std::any_of(hierarchies->begin(), hierarchies->end(),
                       [&](const auto& h) { return h->Intersect(vBoundingVolume); });
}

bool TBaseSceneNode::CheckCollision(float vX, float vY, float vZ) const {
    const auto* hierarchies = GetBoundingHierarchies();
    if (!hierarchies) return false;
    return std::any_of(hierarchies->begin(), hierarchies->end(),
                       [&](const auto& h) { return h->Intersect(vX, vY, vZ); });
}

bool TBaseSceneNode::CheckCollisionWithMouse() const {
    if (!MOUSE_HANDLER) return false;
    // The pointer is tested at z 0.
    return CheckCollision(MOUSE_HANDLER->GetCurrentMouseX(), MOUSE_HANDLER->GetCurrentMouseY(), 0);
}

void TBaseSceneNode::UpdateBoundingVolumes(const TMatrix& vWorldMatrix,
                                           const TMatrix& vWorldInvertMatrix) {
    for (auto& hierarchy : m_BoundingHierarchies)
        hierarchy->UpdateBoundingVolumes(vWorldMatrix, vWorldInvertMatrix);
}

void TBaseSceneNode::RenderBoundingVolumes() const {
    for (const auto& hierarchy : m_BoundingHierarchies) hierarchy->RenderBoundingVolumes();
}

// --- particles ---------------------------------------------------------------------------

TSceneNodeParticleGroup* TBaseSceneNode::AddParticleEmitterGroup(
    std::unique_ptr<TSceneNodeParticleGroup> vParticleEmitterGroup, bool vStartEmitter) {
    // The group stays owned by the node; the returned pointer is a handle to it. A null group
    // changes nothing and returns null.
    if (!vParticleEmitterGroup) return nullptr;
    m_ParticleEmitterGroups.push_back(std::move(vParticleEmitterGroup));
    TSceneNodeParticleGroup* group = m_ParticleEmitterGroups.back().get();
    if (vStartEmitter) group->Start();
    return group;
}

TSceneNodeParticleGroup* TBaseSceneNode::GetParticleEmitterGroup(int vIndex) const {
    if (vIndex < 0 || vIndex >= static_cast<int>(m_ParticleEmitterGroups.size())) return nullptr;
    return m_ParticleEmitterGroups[static_cast<size_t>(vIndex)].get();
}

namespace {
template <class Action>
void ForGroups(std::vector<std::unique_ptr<TSceneNodeParticleGroup>>& vGroups, int vIndex,
               Action action) {
    // A negative index applies the action to every group; an index past the end does nothing. With
    // two groups, -1 touches both, 1 the second, 5 neither.
    if (vIndex < 0) {
        for (auto& group : vGroups) action(*group);
        return;
    }
    if (vIndex < static_cast<int>(vGroups.size())) action(*vGroups[static_cast<size_t>(vIndex)]);
}
}  // namespace

void TBaseSceneNode::StartParticleEmitterGroup(int vIndex) {
    ForGroups(m_ParticleEmitterGroups, vIndex, [](auto& g) { g.Start(); });
}

void TBaseSceneNode::StopParticleEmitterGroup(int vIndex) {
    ForGroups(m_ParticleEmitterGroups, vIndex, [](auto& g) { g.Stop(); });
}

void TBaseSceneNode::PauseParticleEmitterGroup(int vIndex) {
    ForGroups(m_ParticleEmitterGroups, vIndex, [](auto& g) { g.Pause(); });
}

// --- frame -------------------------------------------------------------------------------

void TBaseSceneNode::Update(TMatrixStack& vMatrixStack, float vElaspedTime) {
    // An inactive node is still updated once so that its matrices exist.
    if (!m_Transform.m_Active && m_FirstUpdateCompleted) return;
    // Later inactive frames return at the top and skip the children too, so their matrices keep
    // their last values.
    m_FirstUpdateCompleted = true;

    // The stack holds two entries per ancestor: its world matrix and its anchor-shifted matrix.
    // back() is the parent's anchor-shifted one, which this node concatenates onto.
    const TMatrix parent = vMatrixStack.empty() ? TMatrix() : vMatrixStack.back();
    m_WorldMatrix.MakeIdentityMatrix();
    m_Transform.ConcatTransform(m_WorldMatrix, parent);
    vMatrixStack.push_back(m_WorldMatrix);

    // The inverse is marked stale every frame and rebuilt at once only when bounding volumes need
    // it for hit tests.
    m_WorldInvertMatrixValid = false;
    if (HasBoundingHierarchies()) GetWorldInvertMatrix();

    vMatrixStack.push_back(
        TMatrix::CreateTranslationMatrix(m_Transform.m_Anchor).Multiply(m_WorldMatrix));
    if (!m_ParticleEmitterGroups.empty()) {
        // Particle groups get the anchored origin in world space, with the node's own scale and
        // rotation rather than accumulated ones.
        const TVec3 position = vMatrixStack.back().Transform(0, 0, 0);
        for (auto& group : m_ParticleEmitterGroups)
            group->Update(position, m_Transform.m_Scale, vElaspedTime, m_Transform.m_Rotation);
    }
    const TStableChildren children(*this);
    // Children update from the top layer down over the snapshot, so a child's update may change
    // the child list without upsetting the loop.
    for (size_t i = children.Size(); i-- > 0;) {
        if (TBaseSceneNode* child = children.At(i)) child->Update(vMatrixStack, vElaspedTime);
    }
    UpdateBoundingVolumes(m_WorldMatrix, m_WorldInvertMatrix);
    // Both entries pushed above are popped, leaving the stack as the caller passed it.
    vMatrixStack.pop_back();
    vMatrixStack.pop_back();
}

void TBaseSceneNode::UpdateAsRoot(float vElaspedTime) {
    // Calls must not overlap, since they share this one stack.
    static TMatrixStack stack;  // kept between frames so that updating allocates nothing
    stack.clear();
    // The identity matrix at the bottom acts as the root's parent. The walk guard lives for the
    // whole recursive update.
    stack.emplace_back();
    TWalkGuard walk;
    Update(stack, vElaspedTime);
}

void TBaseSceneNode::RenderParticleGroups(bool vAbove, float vAlpha) {
    // Groups flagged m_RenderAboveSceneNode draw after the node's own content; the rest draw
    // before it.
    for (auto& group : m_ParticleEmitterGroups)
        if (group->m_RenderAboveSceneNode == vAbove) group->Render(vAlpha);
}

void TBaseSceneNode::Render(float vParentAlpha, float vParentLightness, bool vRenderBoundingVolume,
                            bool vSmoothed, bool vRenderStencilLayer, const TMatrix* vWorldMatrix,
                            bool vRenderToStencilBuffer) {
    if (!m_Transform.m_Visible) return;
    // Alpha and lightness multiply down the tree: a parent alpha of 0.5 and an own alpha of 0.8
    // give 0.4 for this node and what its children inherit.
    const float alpha = vParentAlpha * m_Transform.m_Alpha;
    const float lightness = vParentLightness * m_Transform.m_Lightness;
    // Stencil type 0 draws own content in every pass, type 1 only outside the stencil-layer pass,
    // type 2 only in it. Children of a visible node are visited whatever its type.
    const bool ownContent = m_StencilRenderType == 0 ||
                            (m_StencilRenderType == 1 && !vRenderStencilLayer) ||
                            (m_StencilRenderType == 2 && vRenderStencilLayer);
    // Once smoothing or outlines are on, they stay on for the whole subtree.
    const bool smoothed = vSmoothed || m_Smoothed;
    if (ownContent) {
        RenderParticleGroups(false, alpha);
        RenderContent(alpha, lightness, smoothed, vWorldMatrix, vRenderToStencilBuffer);
        RenderParticleGroups(true, alpha);
    }
    const bool outlines = vRenderBoundingVolume || m_IsRenderingBoundingVolumes;
    // Children render in layer order, index 0 first, so higher layers draw over lower ones.
    for (size_t i = 0; i < m_Children.size(); ++i)
        m_Children[i]->Render(alpha, lightness, outlines, smoothed, vRenderStencilLayer,
                              vWorldMatrix, vRenderToStencilBuffer);
    // Outlines draw after the children, over them, and only when WantsBoundingVolumeOutlines
    // agrees.
    if (outlines && WantsBoundingVolumeOutlines()) RenderBoundingVolumes();
}

void TBaseSceneNode::UnloadImageFromVRAM() {
    // The node's own groups go first, then each descendant's, depth first.
    for (auto& group : m_ParticleEmitterGroups) group->UnloadImageFromVRAM();
    for (auto& child : m_Children) child->UnloadImageFromVRAM();
}

void TBaseSceneNode::LoadImageIntoVRAM() {
    for (auto& group : m_ParticleEmitterGroups) group->LoadImageIntoVRAM();
    for (auto& child : m_Children) child->LoadImageIntoVRAM();
}

// --- mouse -------------------------------------------------------------------------------

void TBaseSceneNode::SetPositionToMousePosition() {
    if (!MOUSE_HANDLER) return;
    // Only X and Y are set; Z keeps its value.
    m_Transform.m_Position.m_X = MOUSE_HANDLER->GetCurrentMouseX();
    m_Transform.m_Position.m_Y = MOUSE_HANDLER->GetCurrentMouseY();
}

void TBaseSceneNode::SetMouseCallBack(TMouseEvent vEvent, TMouseEventCallBack vCallBack) {
    // TMouseEvent values index m_MouseCallBacks directly.
    m_MouseCallBacks[static_cast<size_t>(vEvent)] = std::move(vCallBack);
}

void TBaseSceneNode::Fire(TMouseEvent vEvent) {
    // A copy: the callback may replace itself or dispose this node.
    const TMouseEventCallBack callBack = m_MouseCallBacks[static_cast<size_t>(vEvent)];
    callBack(this);
}

void TBaseSceneNode::UpdateMouseEvents(TMouseHandler& vMouseHandler) {
    // Only nodes that have been updated once and are active take part. Children are visited top
    // layer first, so the frontmost node claims mouse-over and presses before those below it. This
    // node goes after its children.
    if (!m_FirstUpdateCompleted || !m_Transform.m_Active) return;
    TWalkGuard walk;
    const TStableChildren children(*this);
    for (size_t i = children.Size(); i-- > 0;) {
        if (TBaseSceneNode* child = children.At(i)) child->UpdateMouseEvents(vMouseHandler);
        // A child's callback may have disposed this node; the walk then stops at once.
        if (m_Disposed) return;
    }
    ExecuteMouseEvents(vMouseHandler);
    if (!m_Disposed) ApplyDrag(vMouseHandler);
}

void TBaseSceneNode::ApplyDrag(const TMouseHandler& vMouseHandler) {
    if (!m_IsDragging) return;
    const TMouse& now = vMouseHandler.m_NewMouseState;
    const TMouse& before = vMouseHandler.m_OldMouseState;
    // No movement, no change. Otherwise the delta is mapped through the parent's inverse, and the
    // image of the origin is subtracted so the inverse's translation drops out. Under a parent
    // scaled by 2, a 10-pixel move gives 5 units.
    if (now.X == before.X && now.Y == before.Y) return;
    TVec3 movement(static_cast<float>(now.X - before.X), static_cast<float>(now.Y - before.Y), 0);
    if (m_Parent) {
        const TMatrix& inverse = m_Parent->GetWorldInvertMatrix();
        movement = inverse.GetTransform(movement).Sub(inverse.Transform(0, 0, 0));
    }
    m_Transform.m_Position.Add(movement);
}

namespace {
struct TButtonEvents {
    void (TBaseSceneNode::*down)();
    void (TBaseSceneNode::*press)();
    void (TBaseSceneNode::*release)();
    void (TBaseSceneNode::*releaseOutside)();
    void (TBaseSceneNode::*releaseWithoutPress)();
};

// Row order must match the button numbers, since ExecuteButton indexes this table with MOUSE_LEFT
// through MOUSE_RIGHT.
constexpr TButtonEvents BUTTON_EVENTS[] = {
    {&TBaseSceneNode::OnMouseLeftButtonDown, &TBaseSceneNode::OnMouseLeftButtonPress,
     &TBaseSceneNode::OnMouseLeftButtonRelease, &TBaseSceneNode::OnMouseLeftButtonReleaseOutside,
     &TBaseSceneNode::OnMouseLeftButtonReleaseWithoutPress},
    {&TBaseSceneNode::OnMouseMiddleButtonDown, &TBaseSceneNode::OnMouseMiddleButtonPress,
     &TBaseSceneNode::OnMouseMiddleButtonRelease,
     &TBaseSceneNode::OnMouseMiddleButtonReleaseOutside,
     &TBaseSceneNode::OnMouseMiddleButtonReleaseWithoutPress},
    {&TBaseSceneNode::OnMouseRightButtonDown, &TBaseSceneNode::OnMouseRightButtonPress,
     &TBaseSceneNode::OnMouseRightButtonRelease, &TBaseSceneNode::OnMouseRightButtonReleaseOutside,
     &TBaseSceneNode::OnMouseRightButtonReleaseWithoutPress},
};
}  // namespace

void TBaseSceneNode::ExecuteMouseEvents(TMouseHandler& vMouseHandler) {
    // Invisible, inactive or muted nodes, and those without bounding hierarchies, take no mouse
    // events.
    if (!m_Transform.m_Visible || !m_Transform.m_Active || !m_IsExecutingMouseEvents) return;
    if (!HasBoundingHierarchies()) return;
    const bool hit =
        CheckCollision(vMouseHandler.GetCurrentMouseX(), vMouseHandler.GetCurrentMouseY(), 0);
    TWeakRef<TBaseSceneNode>& over = vMouseHandler.m_CurrentMouseOverTarget;
    // m_MouseOverAlreadyProcessed lets only the first hit node in the walk, the frontmost, become
    // the over target until the handler resets the flag. On a change, the old target gets
    // OnMouseOut before the new one gets OnMouseOver. A target that is no longer hit clears
    // itself.
    if (hit && !vMouseHandler.m_MouseOverAlreadyProcessed) {
        vMouseHandler.m_MouseOverAlreadyProcessed = true;
        TBaseSceneNode* previous = over.Get();
        if (previous != this) {
            if (previous) previous->OnMouseOut();
            over = TWeakRef<TBaseSceneNode>(this);
            OnMouseOver();
        }
    } else if (!hit && over.Is(this)) {
        over.Reset();
        OnMouseOut();
    }
    for (int button = MOUSE_LEFT; button <= MOUSE_RIGHT; ++button) {
        // A handler may dispose the node; the remaining buttons are then skipped.
        if (m_Disposed) return;
        ExecuteButton(vMouseHandler, button, hit);
    }
}

// Per button: a held button fires down on the node that took the press. A new press on a hit node,
// not yet claimed by a node in front, makes it the press target and fires press, then down. A
// release fires release or release-outside on the press target, chosen by the hit. Otherwise the
// over target gets release-without-press once.
void TBaseSceneNode::ExecuteButton(TMouseHandler& vMouseHandler, int vButton, bool vHit) {
    const TButtonEvents& events = BUTTON_EVENTS[vButton];
    const bool down = vMouseHandler.IsDown(vButton);
    const bool wasDown = vMouseHandler.WasDown(vButton);
    TWeakRef<TBaseSceneNode>& target = vMouseHandler.DownTarget(vButton);
    if (down && target.Is(this)) (this->*events.down)();
    if (m_Disposed) return;
    // !wasDown marks the frame in which the button went down.
    if (vHit && down && !wasDown && !vMouseHandler.PressProcessed(vButton)) {
        vMouseHandler.PressProcessed(vButton) = true;
        target = TWeakRef<TBaseSceneNode>(this);
        (this->*events.press)();
        if (!m_Disposed) (this->*events.down)();
        return;
    }
    // Past this point only the release frame matters: the button was down and is now up.
    if (!wasDown || down) return;
    if (target.Is(this)) {
        target.Reset();
        (this->*(vHit ? events.release : events.releaseOutside))();
        return;
    }
    // This node was over the pointer at release but was not the press target; ReleaseProcessed
    // keeps the event to one node.
    if (vMouseHandler.m_CurrentMouseOverTarget.Is(this) &&
        !vMouseHandler.ReleaseProcessed(vButton)) {
        (this->*events.releaseWithoutPress)();
        vMouseHandler.ReleaseProcessed(vButton) = true;
    }
}
