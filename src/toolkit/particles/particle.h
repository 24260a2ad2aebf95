#pragma once
// The particles of an emitter's fixed pool. What every step moves (position, velocity, the
// particle's own acceleration, the time left in its phase) lives in flat arrays, one per field,
// that a step sweeps in one pass; the looks and the per-second rates that carry them to the
// phase's targets live in a record per particle that only phase changes, phases whose looks
// change, and drawing read.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "toolkit/math/vec3.h"

// The looks of one particle, the rates that change them in this phase, and what a phase
// change reads.
struct TParticle {
    int m_StageIndex = 0;
    float m_PositionZ = 0;  // the shape's depth, never moved
    TVec3 m_AccelerationDirection;
    float m_AccelerationSpeed = 0;
    float m_VelocityDirectionChange = 0;  // degrees, applied on every step

    TVec3 m_Anchor;
    TVec3 m_Pivot;
    TVec3 m_Scale{1, 1, 1};
    float m_Rotation = 0;  // kept in [-180, 180) by SetRotation
    float m_BeforeShearRotation = 0;
    TVec3 m_Shear;
    float m_Red = 1;
    float m_Blue = 1;
    float m_Green = 1;
    float m_Alpha = 1;
    float m_Lightness = 1;
    TVec3 m_ItemScale{1, 1, 1};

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

    // Ignores NaN; folds the angle into [-180, 180).
    void SetRotation(float vRotation);
    // Whether any of the per-second rates is non-zero in this phase.
    bool HasLooksChanges() const;
    // One step of vSeconds along the rates.
    void ChangeLooks(float vSeconds);
};

// What a step does to a particle beyond moving it; most particles need neither.
enum TParticleExtraWork : uint8_t {
    PARTICLE_TURNS = 1,          // its velocity turns on every step
    PARTICLE_CHANGES_LOOKS = 2,  // its looks move toward the phase's targets
};

// A fixed pool: slot i of every array belongs to the same particle. Slots that are not active
// hold stale values that steps keep moving (cheaper than skipping them) and births overwrite.
struct TParticlePool {
    std::vector<float> m_X, m_Y;
    std::vector<float> m_VelocityX, m_VelocityY;
    // The particle's own acceleration, direction times speed; the emitter's gravity comes on top.
    std::vector<float> m_AccelerationX, m_AccelerationY;
    std::vector<float> m_TimeToLive;  // ms left in the phase
    std::vector<uint8_t> m_Active;
    std::vector<uint8_t> m_ExtraWork;  // TParticleExtraWork bits; 0 in inactive slots
    std::vector<TParticle> m_Looks;

    std::size_t Size() const { return m_Looks.size(); }
    bool IsActive(std::size_t i) const { return m_Active[i] != 0; }
    // vCount fresh inactive slots.
    void Reset(std::size_t vCount);
    // Moves every slot by one step of vElaspedTime ms under the extra acceleration
    // (vGravityX, vGravityY) and counts the step off the phases' time.
    void Move(float vElaspedTime, float vGravityX, float vGravityY);
};
