#pragma once
// One stage of a particle's life: the ranges its properties are drawn from at the start of the
// stage (stage 0, birth) or aimed at by its end (stage k, the targets of phase k), and the flags
// that keep the current value through the phase. A stage is a fixed 211-byte record.

#include <cstddef>

#include "toolkit/math/vec3.h"

inline constexpr std::size_t PARTICLE_STAGE_FILE_SIZE = 211;

struct TParticleStage {
    float m_MinTimeToLive = 0, m_MaxTimeToLive = 0;  // ms
    float m_MinVelocity = 0, m_MaxVelocity = 0;
    float m_MinVelocityDirectionChange = 0, m_MaxVelocityDirectionChange = 0;
    float m_MinAccelerationDirection = 0, m_MaxAccelerationDirection = 0;  // degrees
    float m_MinAcceleration = 0, m_MaxAcceleration = 0;
    TVec3 m_MinAnchor, m_MaxAnchor;
    TVec3 m_MinPivot, m_MaxPivot;
    float m_MinRotation = 0, m_MaxRotation = 0;
    TVec3 m_MinScale{1, 1, 1}, m_MaxScale{1, 1, 1};
    bool m_ProportionalScale = false;
    TVec3 m_MinShear, m_MaxShear;
    float m_MinBeforeShearRotation = 0, m_MaxBeforeShearRotation = 0;
    float m_MinAlpha = 1, m_MaxAlpha = 1;
    float m_MinRedTint = 1, m_MaxRedTint = 1;
    float m_MinBlueTint = 1, m_MaxBlueTint = 1;
    float m_MinGreenTint = 1, m_MaxGreenTint = 1;
    bool m_ProportionalColorChange = false;
    float m_MinLightness = 1, m_MaxLightness = 1;
    bool m_UseExistingScaleX = false;
    bool m_UseExistingScaleY = false;
    bool m_UseExistingAnchorX = false;
    bool m_UseExistingAnchorY = false;
    bool m_UseExistingRotation = false;
    bool m_UseExistingVelocityDirectionChange = false;
    bool m_UseExistingPivotX = false;
    bool m_UseExistingPivotY = false;
    bool m_UseExistingRedTint = false;
    bool m_UseExistingBlueTint = false;
    bool m_UseExistingGreenTint = false;
    bool m_UseExistingShearX = false;
    bool m_UseExistingShearY = false;
    bool m_UseExistingAlpha = false;
    bool m_UseExistingLightness = false;
    bool m_UseExistingAccelerationSpeed = false;
    bool m_UseExistingAccelerationDirection = false;
};

// Visits every field of a stage in file order with its name in the JSON form, so that the
// binary reader and writer and the JSON dump and build share one list. The visitor has
// Float(name, float&), Vec(name, TVec3&) and Bool(name, bool&).
template <class Stage, class Visitor>
void VisitStageFields(Stage& s, Visitor& v) {
    v.Float("minTimeToLive", s.m_MinTimeToLive);
    v.Float("maxTimeToLive", s.m_MaxTimeToLive);
    v.Float("minVelocity", s.m_MinVelocity);
    v.Float("maxVelocity", s.m_MaxVelocity);
    v.Float("minVelocityDirectionChange", s.m_MinVelocityDirectionChange);
    v.Float("maxVelocityDirectionChange", s.m_MaxVelocityDirectionChange);
    v.Float("minAccelerationDirection", s.m_MinAccelerationDirection);
    v.Float("maxAccelerationDirection", s.m_MaxAccelerationDirection);
    v.Float("minAcceleration", s.m_MinAcceleration);
    v.Float("maxAcceleration", s.m_MaxAcceleration);
    v.Vec("minAnchor", s.m_MinAnchor);
    v.Vec("maxAnchor", s.m_MaxAnchor);
    v.Vec("minPivot", s.m_MinPivot);
    v.Vec("maxPivot", s.m_MaxPivot);
    v.Float("minRotation", s.m_MinRotation);
    v.Float("maxRotation", s.m_MaxRotation);
    v.Vec("minScale", s.m_MinScale);
    v.Vec("maxScale", s.m_MaxScale);
    v.Bool("proportionalScale", s.m_ProportionalScale);
    v.Vec("minShear", s.m_MinShear);
    v.Vec("maxShear", s.m_MaxShear);
    v.Float("minBeforeShearRotation", s.m_MinBeforeShearRotation);
    v.Float("maxBeforeShearRotation", s.m_MaxBeforeShearRotation);
    v.Float("minAlpha", s.m_MinAlpha);
    v.Float("maxAlpha", s.m_MaxAlpha);
    v.Float("minRed", s.m_MinRedTint);
    v.Float("maxRed", s.m_MaxRedTint);
    v.Float("minBlue", s.m_MinBlueTint);
    v.Float("maxBlue", s.m_MaxBlueTint);
    v.Float("minGreen", s.m_MinGreenTint);
    v.Float("maxGreen", s.m_MaxGreenTint);
    v.Bool("proportionalColorChange", s.m_ProportionalColorChange);
    v.Float("minLightness", s.m_MinLightness);
    v.Float("maxLightness", s.m_MaxLightness);
    v.Bool("useExistingScaleX", s.m_UseExistingScaleX);
    v.Bool("useExistingScaleY", s.m_UseExistingScaleY);
    v.Bool("useExistingAnchorX", s.m_UseExistingAnchorX);
    v.Bool("useExistingAnchorY", s.m_UseExistingAnchorY);
    v.Bool("useExistingRotation", s.m_UseExistingRotation);
    v.Bool("useExistingVelocityDirectionChange", s.m_UseExistingVelocityDirectionChange);
    v.Bool("useExistingPivotX", s.m_UseExistingPivotX);
    v.Bool("useExistingPivotY", s.m_UseExistingPivotY);
    v.Bool("useExistingRed", s.m_UseExistingRedTint);
    v.Bool("useExistingBlue", s.m_UseExistingBlueTint);
    v.Bool("useExistingGreen", s.m_UseExistingGreenTint);
    v.Bool("useExistingShearX", s.m_UseExistingShearX);
    v.Bool("useExistingShearY", s.m_UseExistingShearY);
    v.Bool("useExistingAlpha", s.m_UseExistingAlpha);
    v.Bool("useExistingLightness", s.m_UseExistingLightness);
    v.Bool("useExistingAccelerationSpeed", s.m_UseExistingAccelerationSpeed);
    v.Bool("useExistingAccelerationDirection", s.m_UseExistingAccelerationDirection);
}
