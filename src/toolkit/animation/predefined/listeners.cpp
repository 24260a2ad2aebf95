#include "toolkit/animation/predefined/listeners.h"

#include <utility>

#include "toolkit/sound/sound_wrp.h"

namespace {
TPlaySoundEffectHandler& SoundHandler() {
    static TPlaySoundEffectHandler handler;
    return handler;
}
}  // namespace

void SetPlaySoundEffectHandler(TPlaySoundEffectHandler vHandler) {
    SoundHandler() = std::move(vHandler);
}

void THideSceneNodeListener::Run() {
    if (TBaseSceneNode* node = m_SceneNode.Get()) node->m_Transform.SetVisible(false);
}

void TShowSceneNodeListener::Run() {
    if (TBaseSceneNode* node = m_SceneNode.Get()) node->m_Transform.SetVisible(true);
}

void TPlaySoundListener::Run() {
    if (SoundHandler()) SoundHandler()(m_SoundFileName, 1.0f);
}

TStopSoundListener::TStopSoundListener(TSoundWrp* vSound) : m_Sound(vSound) {}

void TStopSoundListener::Run() {
    if (TSoundWrp* sound = m_Sound.Get()) sound->StopSound();
}

void TStartParticleEmitterGroupListener::Run() {
    if (auto* group = m_ParticleEmitterGroup.Get()) group->Start();
}

void TPauseParticleEmitterGroupListener::Run() {
    if (auto* group = m_ParticleEmitterGroup.Get()) group->Pause();
}

TTriggerListenerListener::TTriggerListenerListener(
    std::shared_ptr<TBaseAnimationListener> vListener, bool vTriggerListener,
    bool vResetTriggerOnRun)
    : m_Listener(std::move(vListener)),
      m_TriggerListener(vTriggerListener),
      m_ResetTriggerOnRun(vResetTriggerOnRun) {}

TTriggerListenerListener::TTriggerListenerListener(TBaseAnimationListenerCallBack vFunction,
                                                   bool vTriggerListener, bool vResetTriggerOnRun)
    : TTriggerListenerListener(std::make_shared<TBaseAnimationListener>(std::move(vFunction)),
                               vTriggerListener, vResetTriggerOnRun) {}

TTriggerListenerListener::TTriggerListenerListener(const TTriggerListenerListener& vOther)
    : TBaseAnimationListener(vOther),
      m_Listener(vOther.m_Listener ? vOther.m_Listener->Clone() : nullptr),
      m_TriggerListener(vOther.m_TriggerListener),
      m_ResetTriggerOnRun(vOther.m_ResetTriggerOnRun) {}

void TTriggerListenerListener::Run() {
    if (!m_TriggerListener) return;
    const auto listener = m_Listener;
    if (listener) listener->Run();
    if (m_ResetTriggerOnRun) m_TriggerListener = false;
}
