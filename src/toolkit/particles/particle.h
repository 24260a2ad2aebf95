#pragma once
// The particles of an emitter's fixed pool. What every step moves (position, velocity, the
// particle's own acceleration, the time left in its phase) lives in compact blocks that a step
// sweeps in one pass; the looks and the per-second rates that carry them to the phase's targets
// live in a record per particle that only phase changes, phases whose looks change, and
// drawing read.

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

// The motion of eight neighbouring slots, field by field: a step's loop over one block is
// straight vector code, and the fields a step reads and writes lie next to each other in
// memory (separate long arrays can fall a multiple of 4 KiB apart, where the processor takes a
// load for a read of the store just made and waits).
struct TParticleMotionBlock {
    static constexpr std::size_t SLOTS = 8;
    float m_X[SLOTS] = {};
    float m_Y[SLOTS] = {};
    float m_VelocityX[SLOTS] = {};
    float m_VelocityY[SLOTS] = {};
    // The particle's own acceleration, direction times speed; the emitter's gravity comes on top.
    float m_AccelerationX[SLOTS] = {};
    float m_AccelerationY[SLOTS] = {};
    float m_TimeToLive[SLOTS] = {};  // ms left in the phase
};

// A fixed pool of slots. Slots that are not active hold stale motion that steps keep moving
// (cheaper than skipping them) and births overwrite.
class TParticlePool {
  public:
    std::vector<TParticle> m_Looks;

    std::size_t Size() const { return m_Looks.size(); }
    bool IsActive(std::size_t i) const { return m_Active[i] != 0; }
    uint8_t ExtraWork(std::size_t i) const { return m_ExtraWork[i]; }
    // Whether any active particle turns or changes its looks.
    bool AnyExtraWork() const { return m_NumWithExtraWork > 0; }

    float& X(std::size_t i) { return Field(&TParticleMotionBlock::m_X, i); }
    float& Y(std::size_t i) { return Field(&TParticleMotionBlock::m_Y, i); }
    float& VelocityX(std::size_t i) { return Field(&TParticleMotionBlock::m_VelocityX, i); }
    float& VelocityY(std::size_t i) { return Field(&TParticleMotionBlock::m_VelocityY, i); }
    float& AccelerationX(std::size_t i) { return Field(&TParticleMotionBlock::m_AccelerationX, i); }
    float& AccelerationY(std::size_t i) { return Field(&TParticleMotionBlock::m_AccelerationY, i); }
    float& TimeToLive(std::size_t i) { return Field(&TParticleMotionBlock::m_TimeToLive, i); }
    float X(std::size_t i) const { return Field(&TParticleMotionBlock::m_X, i); }
    float Y(std::size_t i) const { return Field(&TParticleMotionBlock::m_Y, i); }
    float VelocityX(std::size_t i) const { return Field(&TParticleMotionBlock::m_VelocityX, i); }
    float VelocityY(std::size_t i) const { return Field(&TParticleMotionBlock::m_VelocityY, i); }
    float TimeToLive(std::size_t i) const { return Field(&TParticleMotionBlock::m_TimeToLive, i); }

    // vCount fresh inactive slots.
    void Reset(std::size_t vCount);
    void Activate(std::size_t i) { m_Active[i] = 1; }
    void Deactivate(std::size_t i);
    void DeactivateAll();
    void SetExtraWork(std::size_t i, uint8_t vWork);
    // Turns the velocity by vDegrees (clockwise on screen).
    void TurnVelocity(std::size_t i, float vDegrees);
    // Turns the velocities and changes the looks of the active particles that need it, for a
    // step of vElaspedTime ms.
    void DoExtraWork(float vElaspedTime);
    // Moves every slot by one step of vElaspedTime ms under the extra acceleration
    // (vGravityX, vGravityY) and counts the step off the phases' time.
    void Move(float vElaspedTime, float vGravityX, float vGravityY);

  private:
    using TField = float (TParticleMotionBlock::*)[TParticleMotionBlock::SLOTS];
    float& Field(TField vField, std::size_t i) {
        return (m_Motion[i / TParticleMotionBlock::SLOTS].*vField)[i % TParticleMotionBlock::SLOTS];
    }
    float Field(TField vField, std::size_t i) const {
        return (m_Motion[i / TParticleMotionBlock::SLOTS].*vField)[i % TParticleMotionBlock::SLOTS];
    }

    std::vector<TParticleMotionBlock> m_Motion;
    std::vector<uint8_t> m_Active;
    std::vector<uint8_t> m_ExtraWork;  // TParticleExtraWork bits; 0 in inactive slots
    std::size_t m_NumWithExtraWork = 0;
};
