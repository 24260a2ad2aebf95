/*
 * Positions, fades, starts, stops and copies the set of shared emitters that a scene node carries.
 * The owning node calls Update each frame with its world transform. Update places every emitter at
 * the node's position plus the group's offset, turned by the node's rotation and stretched by its
 * scale, and then advances it. Render passes the node's alpha on only when m_NodeInheritAlpha is
 * set. The engine is held by weak reference, so copying and clean-up touch its table only while it
 * still exists.
 */
#include "toolkit/particles/particle_emitter_group.h"

#include "toolkit/particles/particle_engine.h"

// A null vEngine takes the global engine as it is at construction; a later SetParticleEngine does
// not move this group to another engine.
TParticleEmitterGroup::TParticleEmitterGroup(bool vRenderAboveSceneNode, bool vNodeInheritAlpha,
                                             TParticleEngine* vEngine)
    : m_NodeInheritAlpha(vNodeInheritAlpha), m_Engine(vEngine ? vEngine : GetParticleEngine()) {
    m_RenderAboveSceneNode = vRenderAboveSceneNode;
}

TParticleEmitterGroup::TParticleEmitterGroup(std::shared_ptr<TParticleEmitter> vEmitter,
                                             bool vRenderAboveSceneNode, bool vNodeInheritAlpha,
                                             TParticleEngine* vEngine)
    : TParticleEmitterGroup(vRenderAboveSceneNode, vNodeInheritAlpha, vEngine) {
    // AddEmitter ignores a null pointer, so a group built from a null emitter starts empty.
    AddEmitter(std::move(vEmitter));
}

TParticleEmitterGroup::TParticleEmitterGroup(const TParticleEmitterGroup& vOther)
    : TSceneNodeParticleGroup(vOther),
      m_CleanUpEmittersOnDestroy(vOther.m_CleanUpEmittersOnDestroy),
      m_EmitterPositionOffset(vOther.m_EmitterPositionOffset),
      m_EmitterScaleOffset(vOther.m_EmitterScaleOffset),
      m_EmitterRotationOffset(vOther.m_EmitterRotationOffset),
      m_NodeInheritAlpha(vOther.m_NodeInheritAlpha),
      m_InheritRotationForOutput(vOther.m_InheritRotationForOutput),
      m_Engine(vOther.m_Engine.Get()) {
    // Null entries in the source are skipped. A clone of "Torch" becomes "Torch Clone", and
    // copying that copy gives "Torch Clone Clone". When the engine refuses a taken id, the clone
    // still joins this group.
    for (const auto& emitter : vOther.m_ParticleEmitters) {
        if (!emitter) continue;
        std::shared_ptr<TParticleEmitter> copy = emitter->Clone();
        copy->m_EmitterID += " Clone";
        if (TParticleEngine* engine = m_Engine.Get()) engine->AddEmitter(copy->m_EmitterID, copy);
        m_ParticleEmitters.push_back(std::move(copy));
    }
}

TParticleEmitterGroup::~TParticleEmitterGroup() {
    // With clean-up turned off, or once the engine is gone, the table keeps its entries.
    if (!m_CleanUpEmittersOnDestroy) return;
    TParticleEngine* engine = m_Engine.Get();
    if (engine == nullptr) return;
    for (const auto& emitter : m_ParticleEmitters)
        if (emitter) engine->ReleaseEmitter(*emitter);
}

void TParticleEmitterGroup::AddEmitter(std::shared_ptr<TParticleEmitter> vEmitter) {
    if (vEmitter) m_ParticleEmitters.push_back(std::move(vEmitter));
}

void TParticleEmitterGroup::Update(const TVec3& vPos, float vRotation, const TVec3& vScale,
                                   float vElaspedTime) {
    for (const auto& emitter : m_ParticleEmitters) {
        // Worked case: offset (10,0,0), rotation 0, scale (2,1,1) and node at (100,50,0) put the
        // emitter at (120,50,0). The offset's z is never scaled.
        TVec3 offset = m_EmitterPositionOffset;
        offset.Rotate(vRotation);
        offset.m_X *= vScale.m_X;
        offset.m_Y *= vScale.m_Y;
        emitter->m_Position.SetVec(vPos.m_X + offset.m_X, vPos.m_Y + offset.m_Y,
                                   vPos.m_Z + offset.m_Z);
        // With m_InheritRotationForOutput off, the output keeps only the fixed offset, although
        // the position above still turns with the node.
        emitter->m_Rotation =
            m_EmitterRotationOffset + (m_InheritRotationForOutput ? vRotation : 0.0f);
        // The node's z scale is ignored; particle z scale is always 1.
        emitter->SetItemScale(vScale.m_X * m_EmitterScaleOffset.m_X,
                              vScale.m_Y * m_EmitterScaleOffset.m_Y, 1);
        emitter->Update(vElaspedTime);
    }
}

void TParticleEmitterGroup::Render(float vAlpha) {
    for (const auto& emitter : m_ParticleEmitters) {
        // This runs on every render, so when alpha is not inherited it resets to 1 any value set
        // through the engine's SetEmitterItemAlpha.
        emitter->m_ItemAlpha = m_NodeInheritAlpha ? vAlpha : 1.0f;
        emitter->Render();
    }
}

void TParticleEmitterGroup::StartGroup() {
    for (const auto& emitter : m_ParticleEmitters) emitter->StartEmitter();
}

void TParticleEmitterGroup::PauseGroup() {
    for (const auto& emitter : m_ParticleEmitters) emitter->PauseEmitter();
}

void TParticleEmitterGroup::StopGroup() {
    for (const auto& emitter : m_ParticleEmitters) emitter->StopEmitter();
}

void TParticleEmitterGroup::UnloadImageFromVRAM() {
    for (const auto& emitter : m_ParticleEmitters) emitter->UnloadImageFromVRAM();
}

void TParticleEmitterGroup::LoadImageIntoVRAM() {
    for (const auto& emitter : m_ParticleEmitters) emitter->LoadImageIntoVRAM();
}

std::unique_ptr<TSceneNodeParticleGroup> TParticleEmitterGroup::Clone() const {
    // This goes through the copy constructor, so the emitters of the new group are cloned and
    // registered under their " Clone" ids.
    return std::make_unique<TParticleEmitterGroup>(*this);
}
