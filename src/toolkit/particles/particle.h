#pragma once
// One particle of an emitter's fixed pool: its pose and colour, the phase it is in and the
// per-second rates that carry it to the phase's targets.

#include "toolkit/math/transform.h"
#include "toolkit/math/vec3.h"

// The fields every step reads come first, with the position (the transform's first field)
// right after them, so that a particle whose looks do not change costs one cache line a step.
struct TParticle {
    bool m_Active = false;
    // Whether any of the per-second rates below is non-zero in this phase.
    bool m_HasPropertyChanges = false;
    int m_StageIndex = 0;
    float m_TimeToLive = 0;  // ms left in the phase
    TVec3 m_Velocity;
    TVec3 m_AccelerationDirection;
    float m_AccelerationSpeed = 0;
    float m_VelocityDirectionChange = 0;  // degrees, applied on every step
    TTransform m_Transform;
    TVec3 m_AnchorChange;
    TVec3 m_PivotChange;
    float m_RotationChange = 0;
    TVec3 m_ScaleChange;
    TVec3 m_ShearChange;
    float m_BeforeShearRotationChange = 0;
    float m_AlphaChange = 0;
    float m_RedTintChange = 0;
    float m_BlueTintChange = 0;
    float m_GreenTintChange = 0;
    float m_LightnessChange = 0;
    TVec3 m_ItemScale{1, 1, 1};
};
