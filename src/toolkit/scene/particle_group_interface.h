#pragma once
// What a scene node needs of the particle emitter groups attached to it. The particle system
// implements this; the node owns its groups, updates them with its world position and renders
// them below or above its own picture.

#include <memory>

#include "toolkit/core/weak_ref.h"
#include "toolkit/math/vec3.h"

class TSceneNodeParticleGroup {
  public:
    bool m_RenderAboveSceneNode = false;

    virtual ~TSceneNodeParticleGroup() = default;
    virtual void Update(const TVec3& vWorldPosition, const TVec3& vScale, float vElaspedTime,
                        float vRotation) = 0;
    virtual void Render(float vAlpha) = 0;
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual void Pause() = 0;
    virtual void UnloadImageFromVRAM() {}
    virtual void LoadImageIntoVRAM() {}
    virtual std::unique_ptr<TSceneNodeParticleGroup> Clone() const = 0;

    const TLifeToken& GetLifeToken() const { return m_LifeToken; }

  private:
    TLifeToken m_LifeToken;
};
