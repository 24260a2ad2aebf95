#include "world/item_emitters.h"

#include <numbers>

#include "toolkit/particles/particle_engine.h"
#include "world/level_records.h"

namespace {

constexpr float LOGICAL_WIDTH = 1024;
constexpr float LOGICAL_HEIGHT = 768;

float Degrees(float vRadians) {
    return vRadians * 180.0f / std::numbers::pi_v<float>;
}

}  // namespace

void UpdateItemEmitters(const TItemCoreStuff& vItem, float vDX, float vDY, float vElaspedTime) {
    TParticleEngine* engine = GetParticleEngine();
    if (engine == nullptr || vItem.m_NumEmitters <= 0) return;
    for (size_t slot = 0; slot < vItem.m_Emitters.size(); ++slot) {
        const std::string name = vItem.m_Emitters[slot].Str();
        if (name.empty()) continue;
        engine->SetEmitterPosition(name, (vItem.X + vDX) * LOGICAL_WIDTH,
                                   (vItem.Y + vDY) * LOGICAL_HEIGHT);
        if (vItem.m_EmitterInheritItemRotation[slot])
            engine->SetEmitterRotation(name, Degrees(vItem.Angle));
        engine->UpdateEmitter(name, vElaspedTime);
    }
}

void RenderItemEmitters(const TItemCoreStuff& vItem, float vXView, float vYView, bool vAbove) {
    TParticleEngine* engine = GetParticleEngine();
    if (engine == nullptr || vItem.m_NumEmitters <= 0) return;
    for (size_t slot = 0; slot < vItem.m_Emitters.size(); ++slot) {
        if (vItem.m_RenderEmitterAboveItem[slot] != vAbove) continue;
        const std::string name = vItem.m_Emitters[slot].Str();
        if (name.empty()) continue;
        engine->SetEmitterTransitionOffsetPosition(name, vXView * LOGICAL_WIDTH,
                                                   vYView * LOGICAL_HEIGHT);
        if (vItem.m_EmitterInheritItemRotation[slot])
            engine->SetEmitterRotation(name, Degrees(vItem.Angle));
        if (vItem.m_EmitterInheritItemScale[slot])
            engine->SetEmitterItemScale(name, vItem.SizeX, vItem.SizeY);
        if (vItem.m_EmitterInheritItemAlpha[slot]) engine->SetEmitterItemAlpha(name, vItem.Alpha);
        engine->Render(name);
    }
}
