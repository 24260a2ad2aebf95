/*
 * Sequences animations. A TAnimationPath holds nodes, each a group of animations started together,
 * and is itself an animation whose Run moves to the next node once the node's first animation
 * stops. StartPath starts the chosen node and then the path; each step, Run advances past a
 * stopped node, and after the last node either starts node 0 again when looping or returns true so
 * the engine stops the path. Nodes built from a single animation own it and stop it when the path
 * is destroyed.
 */
#include "toolkit/animation/animation_path.h"

TAnimationPathNode::TAnimationPathNode(std::shared_ptr<TBaseAnimation> vBaseAnimation,
                                       bool vDisposeAnimationsOnDestroy)
    : m_DisposeAnimationsOnDestroy(vDisposeAnimationsOnDestroy) {
    AddAnimation(std::move(vBaseAnimation));
}

void TAnimationPathNode::AddAnimation(std::shared_ptr<TBaseAnimation> vBaseAnimation) {
    if (vBaseAnimation) m_Animations.push_back(std::move(vBaseAnimation));
}

void TAnimationPathNode::StartAnimations() {
    // Indexed, with a local copy of each pointer, so start listeners that add to this node cannot
    // invalidate the walk; no null check is needed since AddAnimation never stores null.
    for (size_t i = 0; i < m_Animations.size(); ++i) {
        const auto animation = m_Animations[i];
        animation->StartAnimation();
    }
}

void TAnimationPathNode::StopAnimations() {
    for (size_t i = 0; i < m_Animations.size(); ++i) {
        const auto animation = m_Animations[i];
        animation->StopAnimation();
    }
}

void TAnimationPathNode::DisposeAnimations() {
    StopAnimations();
    m_Animations.clear();
}

TAnimationPath::TAnimationPath(std::unique_ptr<TAnimationPathNode> vAnimationPathNode,
                               bool vIsLooping)
    : m_IsLooping(vIsLooping) {
    AddPathNode(std::move(vAnimationPathNode));
}

TAnimationPath::TAnimationPath(std::shared_ptr<TBaseAnimation> vAnimation, bool vIsLooping)
    : m_IsLooping(vIsLooping) {
    AddPathNode(std::move(vAnimation));
}

// The copy takes the node index and looping flag but no nodes and no current running animation.
TAnimationPath::TAnimationPath(const TAnimationPath& vOther)
    : TBaseAnimation(vOther),
      m_CurrentNodeIndex(vOther.m_CurrentNodeIndex),
      m_IsLooping(vOther.m_IsLooping) {}

TAnimationPath::~TAnimationPath() {
    // Nodes that own their animations stop them; the others leave them to their owners.
    for (auto& node : m_PathNodes)
        if (node->m_DisposeAnimationsOnDestroy) node->StopAnimations();
}

void TAnimationPath::AddPathNode(std::unique_ptr<TAnimationPathNode> vPathNode) {
    if (vPathNode) m_PathNodes.push_back(std::move(vPathNode));
}

void TAnimationPath::AddPathNode(std::shared_ptr<TBaseAnimation> vAnimation) {
    // A node made from one animation disposes it on destroy, so the path's destructor stops it.
    AddPathNode(std::make_unique<TAnimationPathNode>(std::move(vAnimation), true));
}

void TAnimationPath::AddAnimationToLastNode(std::shared_ptr<TBaseAnimation> vAnimation) {
    // With no node yet, the animation starts the first node instead of being dropped.
    if (m_PathNodes.empty()) {
        AddPathNode(std::move(vAnimation));
        return;
    }
    m_PathNodes.back()->AddAnimation(std::move(vAnimation));
}

TBaseAnimation* TAnimationPath::LastAnimationAdded() const {
    // Null when there is no node or the last node is empty; the listener helpers below then drop
    // the listener.
    if (m_PathNodes.empty() || m_PathNodes.back()->m_Animations.empty()) return nullptr;
    return m_PathNodes.back()->m_Animations.back().get();
}

void TAnimationPath::AddOnStopListenerToLastAnimationAdded(
    std::shared_ptr<TBaseAnimationListener> vListener) {
    if (auto* animation = LastAnimationAdded())
        animation->AddOnStopAnimationListener(std::move(vListener));
}

void TAnimationPath::AddOnStartListenerToLastAnimationAdded(
    std::shared_ptr<TBaseAnimationListener> vListener) {
    if (auto* animation = LastAnimationAdded())
        animation->AddOnStartAnimationListener(std::move(vListener));
}

void TAnimationPath::AddOnStopListenerToLastAnimationAdded(
    TBaseAnimationListenerCallBack vCallBack) {
    AddOnStopListenerToLastAnimationAdded(
        std::make_shared<TBaseAnimationListener>(std::move(vCallBack)));
}

void TAnimationPath::AddOnStartListenerToLastAnimationAdded(
    TBaseAnimationListenerCallBack vCallBack) {
    AddOnStartListenerToLastAnimationAdded(
        std::make_shared<TBaseAnimationListener>(std::move(vCallBack)));
}

void TAnimationPath::StartNode(int vIndex) {
    m_CurrentNodeIndex = vIndex;
    auto& node = *m_PathNodes[static_cast<size_t>(vIndex)];
    // Only the node's first animation is waited on; an empty node leaves nothing to wait on, so
    // the next Run moves on at once.
    m_CurrentRunningAnimation = node.m_Animations.empty() ? nullptr : node.m_Animations.front();
    node.StartAnimations();
}

void TAnimationPath::StartPath(int vStartPathIndex) {
    // A running path ignores StartPath, and an out-of-range index starts nothing.
    if (m_IsRunning) return;
    if (vStartPathIndex < 0 || vStartPathIndex >= static_cast<int>(m_PathNodes.size())) return;
    StartNode(vStartPathIndex);
    // The node is started before the path's own start.
    TBaseAnimation::StartAnimation();
}

void TAnimationPath::StopPath() {
    if (!m_IsRunning) return;
    // Only the awaited animation is stopped; the node's other animations keep running, while
    // StopAllAnimation stops them all.
    if (m_CurrentRunningAnimation) m_CurrentRunningAnimation->StopAnimation();
    TBaseAnimation::StopAnimation();
}

void TAnimationPath::StopAllAnimation() {
    for (auto& node : m_PathNodes) node->StopAnimations();
}

bool TAnimationPath::Run(float) {
    // E.g. with three nodes at index 1: once its first animation stops, node 2 starts; after node
    // 2, a looping path starts node 0, otherwise Run returns true.
    if (m_CurrentRunningAnimation && m_CurrentRunningAnimation->m_IsRunning) return false;
    const int next = m_CurrentNodeIndex + 1;
    if (next < static_cast<int>(m_PathNodes.size())) {
        StartNode(next);
        return false;
    }
    // An empty path ends here rather than calling StartNode(0) on no node.
    if (!m_IsLooping || m_PathNodes.empty()) return true;
    StartNode(0);
    return false;
}
