#pragma once
// A particle emitter: a fixed pool of particles born on a shape at a steady rate, each living
// through a sequence of stages, all drawn as one batch of one sprite in screen coordinates.
//
// Templates are read from the definition files and never run; running emitters are copies made
// by the particle engine. Emitters are shared (the engine's table by id and the emitter groups
// of scene nodes both hold them), so create them with std::make_shared. Main thread only,
// except that the loading thread reads templates.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/sprite.h"
#include "toolkit/animation/animation_listener.h"
#include "toolkit/core/weak_ref.h"
#include "toolkit/math/vec3.h"
#include "toolkit/particles/emitter_shape.h"
#include "toolkit/particles/particle.h"
#include "toolkit/particles/particle_fields.h"
#include "toolkit/particles/particle_stage.h"

class TDelayAnim;

// Time step of the pre-simulation that runs when an emitter starts, in ms.
inline constexpr float PARTICLE_START_STEP = 33;
// Pre-simulation never runs more steps than this (about a minute of particle time).
inline constexpr int PARTICLE_MAX_START_STEPS = 1800;
// The catch-up credit for births that found no free slot never exceeds this, in ms.
inline constexpr float PARTICLE_MAX_CREDIT = 500;

class TParticleEmitter {
  public:
    TParticlePool m_Particles;
    int32_t m_NumMaxParticles = 0;
    int32_t m_NumActiveParticles = 0;
    TSprite m_Sprite;
    std::string m_SpritePath;
    std::vector<TParticleStage> m_Stages;
    int32_t m_NumStages = 0;
    std::unique_ptr<TBaseEmitterShape> m_EmitterShape;
    TVec3 m_Position;
    float m_Rotation = 0;
    float m_OutputDirectionAngle = 0;
    TVec3 m_OutputDirection{0, -1, 0};
    float m_OutputArc = 0;
    float m_GravityDirectionAngle = 0;
    TVec3 m_GravityDirection{0, 1, 0};
    float m_GravityAcceleration = 0;
    float m_EmitterDuration = 0;
    float m_EmitterDurationTimeLeft = 0;
    bool m_IsLooping = false;
    float m_ParticlesPerSec = 0;
    float m_ElaspedTimeLeft = 0;
    bool m_IsPaused = true;
    bool m_IsRunning = false;
    bool m_AdditiveBlend = false;
    std::string m_EmitterType;
    std::string m_EmitterID;
    TVec3 m_EmitterPositionTransitionOffset;
    bool m_UseParticlePositionAsOutputAngleStart = false;
    bool m_UseParticlePositionAsStartRotation = false;
    TVec3 m_ItemScale{1, 1, 1};
    float m_ItemAlpha = 1;
    bool m_IsRenderingEmitterShape = false;
    float m_StartDuration = 0;
    int32_t m_UseCount = 0;
    std::shared_ptr<TDelayAnim> m_OnStartEmitterCallBackDelayAnim;
    std::shared_ptr<TDelayAnim> m_OnStopEmitterCallBackDelayAnim;

    // An empty definition: no stages, no shape, no sprite.
    TParticleEmitter();
    // A running copy: a new pool, the sprite's memory copy, stages, shape and vectors cloned,
    // the carriers cloned with their listeners; not running and paused.
    TParticleEmitter(const TParticleEmitter& vOther);
    TParticleEmitter& operator=(const TParticleEmitter&) = delete;
    ~TParticleEmitter();
    std::shared_ptr<TParticleEmitter> Clone() const;

    // The fixed fields of the definition record, in file order, up to the shape type.
    void VisitFields(TParticleFieldVisitor& vVisitor);

    void Update(float vElaspedTime);
    void Render();
    void StartEmitter();
    void StopEmitter();
    void PauseEmitter() { m_IsPaused = true; }
    // Listeners run on the animation-engine update after the emitter starts or stops itself.
    void SetOnStopEmitterCallBackFunction(TBaseAnimationListenerCallBack vCallBack);
    void SetOnStartEmitterCallBackFunction(TBaseAnimationListenerCallBack vCallBack);
    void SetItemScale(float vX, float vY, float vZ) { m_ItemScale.SetVec(vX, vY, vZ); }
    void UnloadImageFromVRAM();
    void LoadImageIntoVRAM();
    void IncrementUseCount() { ++m_UseCount; }
    // Loads the sprite from m_SpritePath into memory (no upload); false when it cannot.
    bool LoadSpriteIntoMemory();

    const TLifeToken& GetLifeToken() const { return m_LifeToken; }

  private:
    void Emit(float vElaspedTime);
    void BirthParticle(std::size_t i);
    void ChangePhase(std::size_t i, int vStage);
    void StepParticles(float vElaspedTime);
    // Moves every particle whose phase has run out on to its next stage, or ends it.
    void EndPhases();
    // The pool of a running copy is made on first start, so templates hold none.
    void EnsurePool();

    TLifeToken m_LifeToken;
    // At most the least time any active particle has left in its phase: every particle counts
    // down by the same steps, so the one with least left stays the least, and no phase can
    // end while this is above 0.
    float m_SoonestPhaseEnd = std::numeric_limits<float>::infinity();
};
