#pragma once
// The emitters a scene node carries: each follows the node's world position, rotation and scale
// (plus the group's offsets) and fades with it. The group shares its emitters with the particle
// engine's table; on clean-up it removes from that table only entries that still name its own
// emitters, so a script that reused an id, or another clone, is never touched.

#include <memory>
#include <vector>

#include "toolkit/core/weak_ref.h"
#include "toolkit/math/vec3.h"
#include "toolkit/particles/particle_emitter.h"
#include "toolkit/scene/particle_group_interface.h"

class TParticleEngine;

class TParticleEmitterGroup : public TSceneNodeParticleGroup {
  public:
    std::vector<std::shared_ptr<TParticleEmitter>> m_ParticleEmitters;
    bool m_CleanUpEmittersOnDestroy = true;
    TVec3 m_EmitterPositionOffset;
    TVec3 m_EmitterScaleOffset{1, 1, 1};
    float m_EmitterRotationOffset = 0;
    bool m_NodeInheritAlpha = false;
    bool m_InheritRotationForOutput = true;

    // vEngine: the engine whose table the clean-up and copies use (the current one by default).
    TParticleEmitterGroup(bool vRenderAboveSceneNode, bool vNodeInheritAlpha,
                          TParticleEngine* vEngine = nullptr);
    TParticleEmitterGroup(std::shared_ptr<TParticleEmitter> vEmitter, bool vRenderAboveSceneNode,
                          bool vNodeInheritAlpha, TParticleEngine* vEngine = nullptr);
    // Each emitter cloned, " Clone" appended to its id and registered in the engine (when that
    // id is free; the clone runs unregistered otherwise).
    TParticleEmitterGroup(const TParticleEmitterGroup& vOther);
    TParticleEmitterGroup& operator=(const TParticleEmitterGroup&) = delete;
    ~TParticleEmitterGroup() override;

    void AddEmitter(std::shared_ptr<TParticleEmitter> vEmitter);

    // Called by the owning node with its world position, rotation and scale.
    void Update(const TVec3& vPos, float vRotation, const TVec3& vScale, float vElaspedTime);
    void Update(const TVec3& vWorldPosition, const TVec3& vScale, float vElaspedTime,
                float vRotation) override {
        Update(vWorldPosition, vRotation, vScale, vElaspedTime);
    }
    void Render(float vAlpha) override;
    void StartGroup();
    void PauseGroup();
    void StopGroup();
    void Start() override { StartGroup(); }
    void Stop() override { StopGroup(); }
    void Pause() override { PauseGroup(); }
    void UnloadImageFromVRAM() override;
    void LoadImageIntoVRAM() override;
    std::unique_ptr<TSceneNodeParticleGroup> Clone() const override;

  private:
    TWeakRef<TParticleEngine> m_Engine;
};
