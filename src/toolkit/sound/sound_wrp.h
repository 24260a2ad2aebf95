#pragma once
// TSoundWrp: one sample that can be played, paused, resumed, faded and stopped, and that says
// when it ends; TFadeSoundAnim: the animation that moves its volume.
//
// Threads: a TSoundWrp may be created on the loading thread (preloading) and handed to the
// main thread; everything else, including its destruction, happens on the main thread.

#include <memory>
#include <string>

#include "platform/sound/sound.h"
#include "toolkit/animation/base_animation.h"
#include "toolkit/core/callback.h"
#include "toolkit/core/weak_ref.h"

class TSoundWrp;

class TFadeSoundAnim : public TBaseAnimation {
  public:
    TWeakRef<TSoundWrp> m_Sound;
    float m_StartingVolume = 0;
    float m_TargetVolume = 1;
    bool m_IsFadingUp = true;
    float m_Duration = 0;  // ms
    float m_TimeLeft = 0;  // ms
    float m_DeltaVolumePerSec = 0;

    explicit TFadeSoundAnim(TSoundWrp* vSound) : m_Sound(vSound) {}
    TFadeSoundAnim(const TFadeSoundAnim&) = default;
    // Applies the target volume to a sound that is still there.
    ~TFadeSoundAnim() override;

    bool Run(float vElaspedTime) override;
    std::shared_ptr<TBaseAnimation> Clone() const override { return CloneAnimation(*this); }
    void OnStartAnimation() override;
    // A fade down stops its sound.
    void OnStopAnimation() override;
};

// Called with the sound that started or ended.
using TSoundCallBack = TBoundCallBack<TSoundWrp*>;

class TSoundWrp final : public TSoundChannelOwner {
  public:
    std::string m_FileName;
    TSample m_Sound;
    int m_Channel = -1;
    float m_PlayVolume = 1;
    float m_CurrentVolume = 0;
    bool m_Loop = false;
    bool m_IsPlaying = false;
    std::shared_ptr<TFadeSoundAnim> m_SoundFader;
    TSoundCallBack m_OnStartSoundCallBackFunction;
    TSoundCallBack m_OnStopSoundCallBackFunction;
    bool m_globalPause = false;
    bool m_soundManagerCleanup = false;

    // Loads the sample (a failed load leaves a sound that ignores every request).
    TSoundWrp(const std::string& vFileName, float vVolume, bool vLoop);
    // Takes an already loaded sample.
    TSoundWrp(TSample vSoundEffect, float vVolume, bool vLoop);
    TSoundWrp(const TSoundWrp&) = delete;
    TSoundWrp& operator=(const TSoundWrp&) = delete;
    // Detaches the fader and frees the sample (which silences its channel).
    ~TSoundWrp();

    void Init(TSample vSoundEffect, float vVolume, bool vLoop);
    void PlaySound();
    void PauseSound();
    void ResumeSound();
    // Halts the channel; the end is reported before this returns.
    void StopSound();
    void SetCurrentVolume(float v);
    // A negative start volume fades from the volume the sound has now. A duration of 0 or
    // less applies the end volume at once.
    void FadeInSound(float vStartVolume, float vDuration);
    // Fades down and stops at the end; a duration of 0 or less stops at once.
    void FadeOutSound(float vStopVolume, float vDuration);
    void SetOnStopSoundCallBackFunction(TSoundCallBack vCallBack);
    void SetOnStartSoundCallBackFunction(TSoundCallBack vCallBack);
    void SetSoundChannel(int vChannel);
    bool HasSample() const { return static_cast<bool>(m_Sound); }

    void OnSoundComplete() override;
    float ChannelVolume() const override { return m_CurrentVolume; }
    const TLifeToken& GetLifeToken() const { return m_LifeToken; }

  private:
    // Plays from the start at `vVolume` and enters the channel table; false without a channel.
    bool StartOnChannel(float vVolume);
    void StopFader();
    void ConfigureFader(bool vFadingUp, float vFrom, float vTo, float vDuration);

    TLifeToken m_LifeToken;
};
