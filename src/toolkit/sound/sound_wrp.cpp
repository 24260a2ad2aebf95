/*
 * Wraps one sample and its platform channel. StartOnChannel plays it once or looped and registers
 * the sound as the channel's owner; the end comes back through OnSoundComplete, which clears the
 * channel and fires the stop callback. Volume changes go through SetCurrentVolume, which clamps
 * and ignores requests while there is no channel. Each sound owns a TFadeSoundAnim that holds only
 * a weak reference to it: FadeInSound and FadeOutSound set its start, target and duration in ms,
 * and Run steps the volume each frame. When the animation stops, a fade down stops the sound,
 * while a fade up or an interrupted fade leaves it playing.
 */
#include "toolkit/sound/sound_wrp.h"

#include <algorithm>
#include <utility>

namespace {

float Clamp01(float v) {
    // Written as !(v > 0) so that NaN, zero and negatives all come out as 0; anything above 1
    // becomes 1.
    if (!(v > 0)) return 0;
    return std::min(v, 1.0f);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TFadeSoundAnim

TFadeSoundAnim::~TFadeSoundAnim() {
    // A fade destroyed early still leaves a living sound at the fade's end volume.
    if (TSoundWrp* sound = m_Sound.Get()) sound->SetCurrentVolume(m_TargetVolume);
}

void TFadeSoundAnim::OnStartAnimation() {
    m_TimeLeft = m_Duration;
    // Rate in volume per second from a duration in ms: fading 0 to 1 over 500 ms gives 2 per
    // second; a duration of 0 or less gives no rate.
    m_DeltaVolumePerSec =
        m_Duration > 0 ? (m_TargetVolume - m_StartingVolume) / (m_Duration / 1000) : 0;
}

bool TFadeSoundAnim::Run(float vElaspedTime) {
    TSoundWrp* sound = m_Sound.Get();
    if (sound == nullptr) return true;
    if (m_DeltaVolumePerSec != 0 && m_TimeLeft > 0) {
        // Converts the rate to per ms and steps by this frame's ms: at 2 per second a 16 ms frame
        // adds 0.032, clamped to [0, 1].
        sound->SetCurrentVolume(
            Clamp01(sound->m_CurrentVolume + m_DeltaVolumePerSec / 1000 * vElaspedTime));
    }
    // Time runs out even when the volume cannot move (no channel), so a fade always ends.
    m_TimeLeft -= vElaspedTime;
    // Keeps running while time is left and the target is not reached; otherwise snaps to the exact
    // target so rounding cannot leave it slightly off.
    if (m_TimeLeft > 0 && sound->m_CurrentVolume != m_TargetVolume) return false;
    sound->SetCurrentVolume(m_TargetVolume);
    return true;
}

void TFadeSoundAnim::OnStopAnimation() {
    m_TimeLeft = 0;
    // A fade up, or a fade interrupted through StopFader, ends here with the sound still playing.
    if (m_IsFadingUp) return;
    if (TSoundWrp* sound = m_Sound.Get()) sound->StopSound();
}

// ---------------------------------------------------------------------------------------------
// TSoundWrp

TSoundWrp::TSoundWrp(const std::string& vFileName, float vVolume, bool vLoop)
    : m_FileName(vFileName) {
    Init(LoadSound(vFileName), vVolume, vLoop);
}

TSoundWrp::TSoundWrp(TSample vSoundEffect, float vVolume, bool vLoop) {
    Init(std::move(vSoundEffect), vVolume, vLoop);
}

TSoundWrp::~TSoundWrp() {
    ReleaseChannelOwner(m_Channel, this);
    // The weak reference is cleared before the fader is stopped, so neither its OnStopAnimation
    // nor its destructor reaches this sound.
    if (m_SoundFader) {
        m_SoundFader->m_Sound.Reset();
        m_SoundFader->StopAnimation();
    }
}

void TSoundWrp::Init(TSample vSoundEffect, float vVolume, bool vLoop) {
    m_Sound = std::move(vSoundEffect);
    m_Channel = -1;
    m_PlayVolume = Clamp01(vVolume);
    m_Loop = vLoop;
    m_IsPlaying = false;
    m_CurrentVolume = 0;
    m_SoundFader = MakeAnimation<TFadeSoundAnim>(this);
    m_OnStartSoundCallBackFunction.Clear();
    m_OnStopSoundCallBackFunction.Clear();
    m_globalPause = false;
    m_soundManagerCleanup = false;
}

bool TSoundWrp::StartOnChannel(float vVolume) {
    const int channel =
        m_Loop ? PlaySoundLoop(m_Sound, vVolume) : PlaySoundVolume(m_Sound, vVolume);
    // Without a channel nothing changes: the sound stays stopped and PlaySound skips its start
    // callback.
    if (channel < 0) return false;
    m_CurrentVolume = Clamp01(vVolume);
    m_IsPlaying = true;
    SetSoundChannel(channel);
    return true;
}

void TSoundWrp::PlaySound() {
    if (!m_Sound) return;
    // A restart is not an end: the old channel is let go without reporting one.
    if (m_Channel >= 0) {
        // The channel index is cleared and its owner entry released before the channel is stopped,
        // so the stop is not routed back to this sound.
        const int oldChannel = std::exchange(m_Channel, -1);
        ReleaseChannelOwner(oldChannel, this);
        StopChannel(oldChannel);
    }
    if (StartOnChannel(m_PlayVolume)) m_OnStartSoundCallBackFunction(this);
}

void TSoundWrp::PauseSound() {
    if (m_Channel < 0) return;
    ::PauseSound(m_Channel);
    m_IsPlaying = false;
}

void TSoundWrp::ResumeSound() {
    if (m_Channel < 0) return;
    ::ResumeSound(m_Channel);
    m_IsPlaying = true;
}

void TSoundWrp::StopSound() {
    if (m_Channel < 0) return;
    // The volume is zeroed before the channel halts; the channel index itself is cleared by
    // OnSoundComplete.
    m_CurrentVolume = 0;
    StopChannel(m_Channel);
}

void TSoundWrp::SetCurrentVolume(float v) {
    if (!m_Sound) return;
    v = Clamp01(v);
    // With no channel the clamped value is dropped and m_CurrentVolume keeps its old value.
    if (m_Channel < 0) return;
    SetSoundVolume(m_Channel, v);
    m_CurrentVolume = v;
}

// An interrupted fade hands over to the new one and leaves the sound playing.
void TSoundWrp::StopFader() {
    if (!m_SoundFader->m_IsRunning) return;
    // Marking the fader as a fade up makes OnStopAnimation return before StopSound.
    m_SoundFader->m_IsFadingUp = true;
    m_SoundFader->StopAnimation();
}

void TSoundWrp::ConfigureFader(bool vFadingUp, float vFrom, float vTo, float vDuration) {
    TFadeSoundAnim& fader = *m_SoundFader;
    fader.m_IsFadingUp = vFadingUp;
    fader.m_StartingVolume = vFrom;
    fader.m_TargetVolume = vTo;
    fader.m_Duration = vDuration;
    fader.StartAnimation();
}

void TSoundWrp::FadeInSound(float vStartVolume, float vDuration) {
    if (!m_Sound) return;
    float start = m_CurrentVolume;
    // A negative vStartVolume keeps the current volume as start. Example: current 0.3, play volume
    // 0.8 and 1000 ms fade from 0.3 to 0.8 at 0.5 per second.
    if (vStartVolume >= 0) {
        start = Clamp01(vStartVolume);
        m_CurrentVolume = start;
    }
    if (m_Channel < 0) {
        if (!StartOnChannel(start)) return;
    } else {
        SetSoundVolume(m_Channel, start);
        StopFader();
    }
    if (vDuration > 0) {
        ConfigureFader(true, start, m_PlayVolume, vDuration);
    } else {
        SetCurrentVolume(m_PlayVolume);
    }
    // The start callback fires on every fade in, including one on a sound that was already
    // playing.
    m_OnStartSoundCallBackFunction(this);
}

void TSoundWrp::FadeOutSound(float vStopVolume, float vDuration) {
    if (!m_Sound) return;
    if (m_Channel < 0) {
        if (!StartOnChannel(m_CurrentVolume)) return;
    } else {
        StopFader();
    }
    if (vDuration > 0) {
        // Marked as a fade down, the fader stops the sound when it finishes.
        ConfigureFader(false, m_CurrentVolume, Clamp01(vStopVolume), vDuration);
        return;
    }
    SetCurrentVolume(vStopVolume);
    StopSound();
}

void TSoundWrp::SetOnStopSoundCallBackFunction(TSoundCallBack vCallBack) {
    m_OnStopSoundCallBackFunction = std::move(vCallBack);
}

void TSoundWrp::SetOnStartSoundCallBackFunction(TSoundCallBack vCallBack) {
    m_OnStartSoundCallBackFunction = std::move(vCallBack);
}

void TSoundWrp::SetSoundChannel(int vChannel) {
    m_Channel = vChannel;
    RegisterChannelOwner(vChannel, this, m_LifeToken.Watch());
}

void TSoundWrp::OnSoundComplete() {
    ReleaseChannelOwner(m_Channel, this);
    m_Channel = -1;
    m_CurrentVolume = 0;
    m_IsPlaying = false;
    // The stop callback runs last, after channel, volume and playing state are reset, so a handler
    // sees a finished sound and may start it again.
    m_OnStopSoundCallBackFunction(this);
}
