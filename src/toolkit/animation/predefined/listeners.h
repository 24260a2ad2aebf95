#pragma once
// Predefined listeners: each Run does one thing. Targets are checked links; a listener whose
// target has gone does nothing.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "toolkit/animation/animation_listener.h"
#include "toolkit/core/weak_ref.h"
#include "toolkit/scene/base_scene_node.h"

class THideSceneNodeListener : public TBaseAnimationListener {
  public:
    TWeakRef<TBaseSceneNode> m_SceneNode;
    explicit THideSceneNodeListener(TBaseSceneNode* vSceneNode) : m_SceneNode(vSceneNode) {}
    void Run() override;
    std::shared_ptr<TBaseAnimationListener> Clone() const override {
        return std::make_shared<THideSceneNodeListener>(*this);
    }
};

class TShowSceneNodeListener : public TBaseAnimationListener {
  public:
    TWeakRef<TBaseSceneNode> m_SceneNode;
    explicit TShowSceneNodeListener(TBaseSceneNode* vSceneNode) : m_SceneNode(vSceneNode) {}
    void Run() override;
    std::shared_ptr<TBaseAnimationListener> Clone() const override {
        return std::make_shared<TShowSceneNodeListener>(*this);
    }
};

// Plays a sound effect at volume 1 through the handler the sound layer installs.
using TPlaySoundEffectHandler = std::function<void(std::string_view vSoundFileName, float vVolume)>;
void SetPlaySoundEffectHandler(TPlaySoundEffectHandler vHandler);

class TPlaySoundListener : public TBaseAnimationListener {
  public:
    std::string m_SoundFileName;
    explicit TPlaySoundListener(std::string vSoundFileName)
        : m_SoundFileName(std::move(vSoundFileName)) {}
    void Run() override;
    std::shared_ptr<TBaseAnimationListener> Clone() const override {
        return std::make_shared<TPlaySoundListener>(*this);
    }
};

class TSoundWrp;

// Stops a sound object (which reports its end at once); a sound that has gone is left alone.
class TStopSoundListener : public TBaseAnimationListener {
  public:
    TWeakRef<TSoundWrp> m_Sound;
    explicit TStopSoundListener(TSoundWrp* vSound);
    void Run() override;
    std::shared_ptr<TBaseAnimationListener> Clone() const override {
        return std::make_shared<TStopSoundListener>(*this);
    }
};

class TStartParticleEmitterGroupListener : public TBaseAnimationListener {
  public:
    TWeakRef<TSceneNodeParticleGroup> m_ParticleEmitterGroup;
    explicit TStartParticleEmitterGroupListener(TSceneNodeParticleGroup* vGroup)
        : m_ParticleEmitterGroup(vGroup) {}
    void Run() override;
    std::shared_ptr<TBaseAnimationListener> Clone() const override {
        return std::make_shared<TStartParticleEmitterGroupListener>(*this);
    }
};

class TPauseParticleEmitterGroupListener : public TBaseAnimationListener {
  public:
    TWeakRef<TSceneNodeParticleGroup> m_ParticleEmitterGroup;
    explicit TPauseParticleEmitterGroupListener(TSceneNodeParticleGroup* vGroup)
        : m_ParticleEmitterGroup(vGroup) {}
    void Run() override;
    std::shared_ptr<TBaseAnimationListener> Clone() const override {
        return std::make_shared<TPauseParticleEmitterGroupListener>(*this);
    }
};

// Runs a wrapped listener while triggered; with m_ResetTriggerOnRun only once.
class TTriggerListenerListener : public TBaseAnimationListener {
  public:
    std::shared_ptr<TBaseAnimationListener> m_Listener;
    bool m_TriggerListener;
    bool m_ResetTriggerOnRun;

    TTriggerListenerListener(std::shared_ptr<TBaseAnimationListener> vListener,
                             bool vTriggerListener, bool vResetTriggerOnRun);
    TTriggerListenerListener(TBaseAnimationListenerCallBack vFunction, bool vTriggerListener,
                             bool vResetTriggerOnRun);
    // The copy wraps its own copy of the listener.
    TTriggerListenerListener(const TTriggerListenerListener& vOther);
    void Run() override;
    std::shared_ptr<TBaseAnimationListener> Clone() const override {
        return std::make_shared<TTriggerListenerListener>(*this);
    }
};

// Opens a dialog box through the handler the dialog layer installs: the label id, the layout
// text of its "_INFO" label (empty when there is none), the avatar picture and the close-up type
// told when the box closes.
using TLaunchDialogHandler =
    std::function<void(const std::string& vLabelID, const std::u16string& vInfoText,
                       const std::string& vAvatar, int vVignetteType)>;
void SetLaunchDialogHandler(TLaunchDialogHandler vHandler);

class TLaunchDialogExListener : public TBaseAnimationListener {
  public:
    std::string m_LabelID;
    std::string m_Avatar;
    int m_VignetteType;

    TLaunchDialogExListener(std::string vLabelID, std::string vAvatar, int vVignetteType)
        : m_LabelID(std::move(vLabelID)),
          m_Avatar(std::move(vAvatar)),
          m_VignetteType(vVignetteType) {}
    // Nothing for an empty label id.
    void Run() override;
    std::shared_ptr<TBaseAnimationListener> Clone() const override {
        return std::make_shared<TLaunchDialogExListener>(*this);
    }
};
