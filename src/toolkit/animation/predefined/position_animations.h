/*
 * Declares animations that move a scene node's position. Each is built on TNodeAnimation or
 * TNodeTimeAnimation, so it acts through a checked link to the node. The speed-driven ones
 * implement Run, and the time-driven ones implement SetT with a parameter from their base. Each
 * Clone copies the whole object through CloneAnimation, per-run state included.
 */
#pragma once
// Predefined animations on a node's position. Speeds are per second.

#include "toolkit/animation/bezier.h"
#include "toolkit/animation/predefined/node_animation.h"

// Moves towards a destination at a fixed speed and snaps onto it when the rest is shorter than
// a step (or a step plus the forcing length).
class TLinePathAnim : public TNodeAnimation {
  public:
    TVec3 m_Destination;
    float m_PixelsPerSec;
    bool m_ForceToPositionBeforePointReached;
    // Extra distance beyond one step within which the node snaps onto the destination; used only
    // when m_ForceToPositionBeforePointReached is set.
    float m_ForceToPositionMaxLength;
    // The node's position when the animation was built, or the origin for a null node.
    TVec3 m_Position;
    // No constructor sets this; it is switched on after construction.
    bool m_UseWorldCoordinates = false;

    TLinePathAnim(TBaseSceneNode* vSceneNode, const TVec3& vDestination, float vPixelsPerSec,
                  bool vForceToPositionBeforePointReached, float vForceToPositionMaxLength);
    std::shared_ptr<TBaseAnimation> Clone() const override { return CloneAnimation(*this); }
    bool Run(float vElaspedTime) override;
};

class TLinePathTimeAnim : public TNodeTimeAnimation {
  public:
    // The positions at t = 0 and t = 1; only their X and Y are used.
    TVec3 m_Point1, m_Point2;

    TLinePathTimeAnim(TBaseSceneNode* vSceneNode, const TVec3& vPoint1, const TVec3& vPoint2,
                      float vDuration, bool vLoop, bool vBounce);
    std::shared_ptr<TBaseAnimation> Clone() const override { return CloneAnimation(*this); }
    bool SetT(float vT, float vElaspedTime) override;
};

class TBezierPathAnim : public TNodeTimeAnimation {
  public:
    // Curve built from the three constructor points; SetT evaluates it for each t.
    TBezierFunction m_Path;

    TBezierPathAnim(TBaseSceneNode* vSceneNode, const TVec3& vPoint1, const TVec3& vPoint2,
                    const TVec3& vPoint3, float vDuration, bool vLoop, bool vBounce);
    std::shared_ptr<TBaseAnimation> Clone() const override { return CloneAnimation(*this); }
    bool SetT(float vT, float vElaspedTime) override;
};

class TVectorPathAnim : public TNodeAnimation {
  public:
    // Unit vector; the sign of the move comes only from here.
    TVec3 m_Direction;
    float m_Distance;
    float m_PixelsPerSec;
    // Distance still to travel in the current run; zero until OnStartAnimation.
    float m_DistanceLeft = 0;

    TVectorPathAnim(TBaseSceneNode* vSceneNode, const TVec3& vDirection, float vDistance,
                    float vPixelsPerSec);
    // Derives the speed in pixels per second from a duration in milliseconds.
    TVectorPathAnim(TBaseSceneNode* vSceneNode, float vDistance, float vDuration,
                    const TVec3& vDirection);
    TVectorPathAnim(TBaseSceneNode* vSceneNode, const TVec3& vVector, float vDuration);
    std::shared_ptr<TBaseAnimation> Clone() const override { return CloneAnimation(*this); }
    bool Run(float vElaspedTime) override;
    // Each start travels the full distance again from wherever the node now is.
    void OnStartAnimation() override { m_DistanceLeft = m_Distance; }
};

class TShakeAnim : public TNodeAnimation {
  public:
    TVec3 m_PositiveDelta, m_NegativeDelta;
    bool m_ReturnToOriginalPosOnStop;
    TAnimationTimer m_Timer;
    // Offset currently applied on top of the node's base position; OnStopAnimation may subtract
    // it.
    TVec3 m_PositionChange;

    TShakeAnim(TBaseSceneNode* vSceneNode, const TVec3& vPositiveDelta, const TVec3& vNegativeDelta,
               bool vReturnToOriginalPosOnStop, bool vUseTimer, float vDuration);
    std::shared_ptr<TBaseAnimation> Clone() const override { return CloneAnimation(*this); }
    bool Run(float vElaspedTime) override;
    void OnStartAnimation() override;
    void OnStopAnimation() override;
};

class THorizontalMouseDragAnim : public TNodeAnimation {
  public:
    // m_UseMousePosition selects absolute placement over relative dragging; m_UseEndPoints turns
    // on clamping between the two end points.
    bool m_UseMousePosition, m_UseEndPoints;
    // m_PositionOffset is added to the mouse X only in absolute mode.
    float m_LeftEndPoint, m_RightEndPoint, m_PositionOffset;

    THorizontalMouseDragAnim(TBaseSceneNode* vSceneNode, bool vUseMousePosition, bool vUseEndPoints,
                             float vLeftEndPoint, float vRightEndPoint, float vPositionOffset);
    std::shared_ptr<TBaseAnimation> Clone() const override { return CloneAnimation(*this); }
    bool Run(float vElaspedTime) override;
};

class TMouseDragOnLineAnim : public TNodeAnimation {
  public:
    // Ends of the segment the node slides along, in its parent's space. They also give the range
    // of mouse offsets for each axis.
    TVec3 m_Min, m_Max;

    TMouseDragOnLineAnim(TBaseSceneNode* vSceneNode, const TVec3& vMin, const TVec3& vMax);
    std::shared_ptr<TBaseAnimation> Clone() const override { return CloneAnimation(*this); }
    bool Run(float vElaspedTime) override;
};
