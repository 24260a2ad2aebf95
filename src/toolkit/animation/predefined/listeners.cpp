/*
 * Implements predefined listeners that act when an animation event fires: hiding or showing a
 * node, playing or stopping a sound, starting or pausing particle emitters, gating another
 * listener, and launching a dialog. Sound and dialog go through process-wide handlers set by the
 * two setters. Until a handler is set, those listeners do nothing, and the dialog listener logs a
 * warning.
 */
#include "toolkit/animation/predefined/listeners.h"

#include <utility>

#include "base/labels.h"
#include "base/log.h"
#include "toolkit/sound/sound_wrp.h"

namespace {
// Function-local statics, built on first use and shared by all listeners.
TPlaySoundEffectHandler& SoundHandler() {
    static TPlaySoundEffectHandler handler;
    return handler;
}

TLaunchDialogHandler& DialogHandler() {
    static TLaunchDialogHandler handler;
    return handler;
}
}  // namespace

void SetLaunchDialogHandler(TLaunchDialogHandler vHandler) {
    DialogHandler() = std::move(vHandler);
}

void SetPlaySoundEffectHandler(TPlaySoundEffectHandler vHandler) {
    SoundHandler() = std::move(vHandler);
}

void THideSceneNodeListener::Run() {
    // Does nothing when the node reference yields null.
    if (TBaseSceneNode* node = m_SceneNode.Get()) node->m_Transform.SetVisible(false);
}

void TShowSceneNodeListener::Run() {
    if (TBaseSceneNode* node = m_SceneNode.Get()) node->m_Transform.SetVisible(true);
}

void TPlaySoundListener::Run() {
    // Without a handler the sound is skipped silently.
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

// The copy gets its own clone of the wrapped listener, so the two objects do not share it.
TTriggerListenerListener::TTriggerListenerListener(const TTriggerListenerListener& vOther)
    : TBaseAnimationListener(vOther),
      m_Listener(vOther.m_Listener ? vOther.m_Listener->Clone() : nullptr),
      m_TriggerListener(vOther.m_TriggerListener),
      m_ResetTriggerOnRun(vOther.m_ResetTriggerOnRun) {}

void TTriggerListenerListener::Run() {
    if (!m_TriggerListener) return;
    // A local strong reference keeps the wrapped listener alive for the length of its Run.
    const auto listener = m_Listener;
    if (listener) listener->Run();
    // With reset on, the wrapped listener runs once and then waits until m_TriggerListener is set
    // again.
    if (m_ResetTriggerOnRun) m_TriggerListener = false;
}

void TLaunchDialogExListener::Run() {
    if (m_LabelID.empty()) return;
    if (!DialogHandler()) {
        Log.LogWarning("no dialog manager to show dialog " + m_LabelID, "TLaunchDialogExListener");
        return;
    }
    // A missing label reads as its own name, which is no layout: the box keeps its defaults.
    const std::string info = m_LabelID + "_INFO";
    // The info text is used only when a dynamic or static label named m_LabelID + "_INFO" exists;
    // otherwise an empty string is passed.
    const bool hasInfo = getDynamicLabelsIndex(info) >= 0 || getLabelsIndex(info) >= 0;
    DialogHandler()(m_LabelID, hasInfo ? GetLabel(info) : std::u16string(), m_Avatar,
                    m_VignetteType);
}
