#pragma once
// Animations in sequence and in parallel: a path is a list of nodes, each a group of animations
// started together; the path moves to the next node when the node's first animation stops (the
// others are not waited for).

#include <memory>
#include <vector>

#include "toolkit/animation/base_animation.h"

class TAnimationPathNode {
  public:
    std::vector<std::shared_ptr<TBaseAnimation>> m_Animations;
    bool m_DisposeAnimationsOnDestroy = true;

    explicit TAnimationPathNode(bool vDisposeAnimationsOnDestroy = true)
        : m_DisposeAnimationsOnDestroy(vDisposeAnimationsOnDestroy) {}
    TAnimationPathNode(std::shared_ptr<TBaseAnimation> vBaseAnimation,
                       bool vDisposeAnimationsOnDestroy);
    void AddAnimation(std::shared_ptr<TBaseAnimation> vBaseAnimation);
    void StartAnimations();
    void StopAnimations();
    // Stops and lets go of every animation.
    void DisposeAnimations();
};

class TAnimationPath : public TBaseAnimation {
  public:
    std::vector<std::unique_ptr<TAnimationPathNode>> m_PathNodes;
    std::shared_ptr<TBaseAnimation> m_CurrentRunningAnimation;
    int m_CurrentNodeIndex = 0;
    bool m_IsLooping = false;

    explicit TAnimationPath(bool vIsLooping = false) : m_IsLooping(vIsLooping) {}
    TAnimationPath(std::unique_ptr<TAnimationPathNode> vAnimationPathNode, bool vIsLooping);
    TAnimationPath(std::shared_ptr<TBaseAnimation> vAnimation, bool vIsLooping);
    // Flags and index only: path nodes are not copied.
    TAnimationPath(const TAnimationPath& vOther);
    ~TAnimationPath() override;

    std::shared_ptr<TBaseAnimation> Clone() const override { return CloneAnimation(*this); }

    void AddPathNode(std::unique_ptr<TAnimationPathNode> vPathNode);
    void AddPathNode(std::shared_ptr<TBaseAnimation> vAnimation);
    void AddAnimationToLastNode(std::shared_ptr<TBaseAnimation> vAnimation);
    void AddOnStopListenerToLastAnimationAdded(std::shared_ptr<TBaseAnimationListener> vListener);
    void AddOnStartListenerToLastAnimationAdded(std::shared_ptr<TBaseAnimationListener> vListener);
    void AddOnStopListenerToLastAnimationAdded(TBaseAnimationListenerCallBack vCallBack);
    void AddOnStartListenerToLastAnimationAdded(TBaseAnimationListenerCallBack vCallBack);

    // Ignored while running or for an invalid index.
    void StartPath(int vStartPathIndex);
    void StopPath();
    void StopAllAnimation();
    void StartAnimation() override { StartPath(0); }
    void StopAnimation() override { StopPath(); }

    bool Run(float vElaspedTime) override;

  private:
    TBaseAnimation* LastAnimationAdded() const;
    void StartNode(int vIndex);
};
