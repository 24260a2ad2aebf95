/*
 * Moves a scene node's position on each animation step. Some animations advance at a per-second
 * speed scaled by PerFrame, two set the position from the parameter their time-animation base
 * passes to SetT, one jitters around a remembered offset, and two follow the mouse. Every step
 * first fetches the node through its checked link and reports the animation finished when the node
 * is gone. Run or SetT returns true when the animation is done; the mouse-driven steps return
 * false and so never end by themselves. OnStartAnimation resets per-run state such as the distance
 * left, the countdown and the offsets, and the shake's OnStopAnimation can undo what it added.
 */
#include "toolkit/animation/predefined/position_animations.h"

#include <algorithm>
#include <cmath>

#include "toolkit/animation/predefined/animation_random.h"
#include "toolkit/collision/mouse_handler.h"

TLinePathAnim::TLinePathAnim(TBaseSceneNode* vSceneNode, const TVec3& vDestination,
                             float vPixelsPerSec, bool vForceToPositionBeforePointReached,
                             float vForceToPositionMaxLength)
    : TNodeAnimation(vSceneNode),
      m_Destination(vDestination),
      m_PixelsPerSec(vPixelsPerSec),
      m_ForceToPositionBeforePointReached(vForceToPositionBeforePointReached),
      m_ForceToPositionMaxLength(vForceToPositionMaxLength),
      m_Position(vSceneNode ? vSceneNode->m_Transform.m_Position : TVec3()) {}

bool TLinePathAnim::Run(float vElaspedTime) {
    TBaseSceneNode* node = m_SceneNode.Get();
    if (!node) return true;
    TVec3 p = node->m_Transform.m_Position;
    // With m_UseWorldCoordinates the starting point is the node's anchor mapped through its world
    // matrix, not its local position.
    if (m_UseWorldCoordinates) p = node->m_WorldMatrix.GetTransform(node->m_Transform.m_Anchor);
    if (p.Equals(m_Destination)) return true;
    TVec3 d = m_Destination.GetSub(p);
    // Example: 200 px/s over a 16 ms step gives s = 3.2. At 2.5 px from the destination, length <
    // s, so the node lands exactly on it instead of overshooting. With forcing on and a max length
    // of 5, it snaps from anywhere under 8.2 px.
    const float s = PerFrame(m_PixelsPerSec, vElaspedTime);
    const float length = d.GetLength();
    const bool snap = length < s || (m_ForceToPositionBeforePointReached &&
                                     length < s + m_ForceToPositionMaxLength);
    if (snap)
        p = m_Destination;
    else
        p.Add(d.SetLength(s));
    node->m_Transform.m_Position = p;
    // Ends on the step that lands. A node already on the destination also ends at the Equals check
    // at the top of the next call.
    return p.Equals(m_Destination);
}

TLinePathTimeAnim::TLinePathTimeAnim(TBaseSceneNode* vSceneNode, const TVec3& vPoint1,
                                     const TVec3& vPoint2, float vDuration, bool vLoop,
                                     bool vBounce)
    : TNodeTimeAnimation(vSceneNode, vDuration, vLoop, vBounce, 1.0f, TLinear),
      m_Point1(vPoint1),
      m_Point2(vPoint2) {}

bool TLinePathTimeAnim::SetT(float vT, float) {
    TTransform* t = Transform();
    if (!t) return true;
    // vT runs from m_Point1 at 0 to m_Point2 at 1. Only X and Y are written, so Z keeps its value.
    // Example: points (0,0) and (100,50) at vT = 0.4 give (40,20).
    t->m_Position.m_X = m_Point1.m_X + (m_Point2.m_X - m_Point1.m_X) * vT;
    t->m_Position.m_Y = m_Point1.m_Y + (m_Point2.m_Y - m_Point1.m_Y) * vT;
    // While the node exists this never ends the animation; ending is left to the time-animation
    // base.
    return false;
}

TBezierPathAnim::TBezierPathAnim(TBaseSceneNode* vSceneNode, const TVec3& vPoint1,
                                 const TVec3& vPoint2, const TVec3& vPoint3, float vDuration,
                                 bool vLoop, bool vBounce)
    : TNodeTimeAnimation(vSceneNode, vDuration, vLoop, vBounce, 1.0f, TLinear),
      m_Path(vPoint1, vPoint2, vPoint3) {}

bool TBezierPathAnim::SetT(float vT, float) {
    TTransform* t = Transform();
    if (!t) return true;
    // Writes the curve point for vT straight into the position, Z included if the curve sets it.
    m_Path.Run(t->m_Position, vT);
    return false;
}

TVectorPathAnim::TVectorPathAnim(TBaseSceneNode* vSceneNode, const TVec3& vDirection,
                                 float vDistance, float vPixelsPerSec)
    : TNodeAnimation(vSceneNode),
      m_Direction(TVec3(vDirection).Normalize()),
      m_Distance(std::fabs(vDistance)),
      m_PixelsPerSec(vPixelsPerSec) {}

TVectorPathAnim::TVectorPathAnim(TBaseSceneNode* vSceneNode, float vDistance, float vDuration,
                                 const TVec3& vDirection)
    : TVectorPathAnim(vSceneNode, vDirection, vDistance,
                      vDuration > 0 ? std::fabs(vDistance) / (vDuration / 1000) : 0) {}

TVectorPathAnim::TVectorPathAnim(TBaseSceneNode* vSceneNode, const TVec3& vVector, float vDuration)
    : TVectorPathAnim(vSceneNode, vVector.GetLength(), vDuration, vVector) {}

bool TVectorPathAnim::Run(float vElaspedTime) {
    TTransform* t = Transform();
    // m_DistanceLeft stays 0 until OnStartAnimation loads it, so a Run before the start finishes
    // at once.
    if (!t || m_DistanceLeft <= 0) return true;
    const float step = PerFrame(m_PixelsPerSec, vElaspedTime);
    // The last step is clipped to what is left, so the total travel equals m_Distance exactly.
    const float length = std::min(step, m_DistanceLeft);
    t->m_Position.Add(TVec3(m_Direction).Scale(length));
    m_DistanceLeft -= length;
    // Example: 5 left and a step of 8 moves 5 and leaves 0; since 8 > 5, it returns true. With a
    // step of exactly 5 it returns false, and the next call ends through the m_DistanceLeft check.
    return step > m_DistanceLeft + length;  // the step overshot the end
}

TShakeAnim::TShakeAnim(TBaseSceneNode* vSceneNode, const TVec3& vPositiveDelta,
                       const TVec3& vNegativeDelta, bool vReturnToOriginalPosOnStop, bool vUseTimer,
                       float vDuration)
    : TNodeAnimation(vSceneNode),
      m_PositiveDelta(vPositiveDelta),
      m_NegativeDelta(vNegativeDelta),
      m_ReturnToOriginalPosOnStop(vReturnToOriginalPosOnStop),
      m_Timer{vUseTimer, vDuration, vDuration} {}

void TShakeAnim::OnStartAnimation() {
    m_PositionChange = TVec3();
    m_Timer.Reset();
}

void TShakeAnim::OnStopAnimation() {
    TTransform* t = Transform();
    // Only X and Y of the last offset are removed. Because each step replaces the offset instead
    // of stacking it, this undoes the whole shake.
    if (t && m_ReturnToOriginalPosOnStop) {
        t->m_Position.m_X -= m_PositionChange.m_X;
        t->m_Position.m_Y -= m_PositionChange.m_Y;
    }
    m_PositionChange = TVec3();
}

bool TShakeAnim::Run(float vElaspedTime) {
    TTransform* t = Transform();
    if (!t) return true;
    // This catches a countdown already below zero. Normally the step itself returns true once the
    // countdown drops below zero.
    if (m_Timer.m_UseTimer && m_Timer.m_TimeLeft < 0) return true;
    // Each axis takes a new offset that blends m_NegativeDelta and m_PositiveDelta by
    // AnimationRandom().
    const auto offsetX = static_cast<float>(
        m_NegativeDelta.m_X + AnimationRandom() * (m_PositiveDelta.m_X - m_NegativeDelta.m_X));
    const auto offsetY = static_cast<float>(
        m_NegativeDelta.m_Y + AnimationRandom() * (m_PositiveDelta.m_Y - m_NegativeDelta.m_Y));
    // The previous offset is taken off before the new one is added, so the position stays base
    // plus current offset and never drifts. Example: base 100 with last offset 3 sits at 103; a
    // new offset of -2 gives 103 + (-2 - 3) = 98.
    t->m_Position.m_X += offsetX - m_PositionChange.m_X;
    t->m_Position.m_Y += offsetY - m_PositionChange.m_Y;
    m_PositionChange = TVec3(offsetX, offsetY, 0);
    if (!m_Timer.m_UseTimer) return false;
    // The countdown is kept inline and ends on going below zero, whereas TAnimationTimer::Step
    // ends at zero.
    m_Timer.m_TimeLeft -= vElaspedTime;
    return m_Timer.m_TimeLeft < 0;
}

THorizontalMouseDragAnim::THorizontalMouseDragAnim(TBaseSceneNode* vSceneNode,
                                                   bool vUseMousePosition, bool vUseEndPoints,
                                                   float vLeftEndPoint, float vRightEndPoint,
                                                   float vPositionOffset)
    : TNodeAnimation(vSceneNode),
      m_UseMousePosition(vUseMousePosition),
      m_UseEndPoints(vUseEndPoints),
      m_LeftEndPoint(vLeftEndPoint),
      m_RightEndPoint(vRightEndPoint),
      m_PositionOffset(vPositionOffset) {}

bool THorizontalMouseDragAnim::Run(float) {
    TTransform* t = Transform();
    if (!t) return true;
    // Without a mouse handler the step neither moves the node nor ends.
    if (!MOUSE_HANDLER) return false;
    const auto mouseX = static_cast<float>(MOUSE_HANDLER->m_NewMouseState.X);
    const auto previousX = static_cast<float>(MOUSE_HANDLER->m_OldMouseState.X);
    // Absolute mode puts the node at mouse X plus m_PositionOffset. Relative mode adds the mouse's
    // movement since the previous state. Example: node at 50 with the mouse moving from 110 to 120
    // gives 60.
    float x =
        m_UseMousePosition ? mouseX + m_PositionOffset : t->m_Position.m_X + mouseX - previousX;
    if (m_UseEndPoints)
        x = std::clamp(x, m_LeftEndPoint, std::max(m_LeftEndPoint, m_RightEndPoint));
    t->m_Position.m_X = x;
    return false;
}

TMouseDragOnLineAnim::TMouseDragOnLineAnim(TBaseSceneNode* vSceneNode, const TVec3& vMin,
                                           const TVec3& vMax)
    : TNodeAnimation(vSceneNode), m_Min(vMin), m_Max(vMax) {}

namespace {
// Maps the mouse's offset from the origin along one axis into 0..1 between vMin and vMax, clamping
// outside. Equal ends give 0 and avoid a division by zero. Example: min 0, max 200, origin 100,
// mouse 250 gives an offset of 150 and a result of 0.75.
float AxisT(float vMouse, float vOrigin, float vMin, float vMax) {
    if (vMin == vMax) return 0;
    const float offset = vMouse - vOrigin;
    if (offset <= vMin) return 0;
    if (offset >= vMax) return 1;
    return (offset - vMin) / (vMax - vMin);
}
}  // namespace

bool TMouseDragOnLineAnim::Run(float) {
    TBaseSceneNode* node = m_SceneNode.Get();
    if (!node) return true;
    if (!MOUSE_HANDLER) return false;
    TVec3 origin;
    // The origin is the parent's world origin plus its anchor. A node without a parent measures
    // from (0,0,0).
    if (const TBaseSceneNode* parent = node->GetParent())
        origin = parent->m_WorldMatrix.Transform(0, 0, 0).Add(parent->m_Transform.m_Anchor);
    const float tx = AxisT(MOUSE_HANDLER->GetCurrentMouseX(), origin.m_X, m_Min.m_X, m_Max.m_X);
    const float ty = AxisT(MOUSE_HANDLER->GetCurrentMouseY(), origin.m_Y, m_Min.m_Y, m_Max.m_Y);
    // The axis along which the mouse has gone further wins. An axis whose ends are equal
    // contributes 0.
    const float t = std::max(tx, ty);
    // The one t places the node on the segment from m_Min to m_Max on both axes.
    node->m_Transform.m_Position.m_X = m_Min.m_X + (m_Max.m_X - m_Min.m_X) * t;
    node->m_Transform.m_Position.m_Y = m_Min.m_Y + (m_Max.m_Y - m_Min.m_Y) * t;
    return false;
}
