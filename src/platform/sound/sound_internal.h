#pragma once
// What the sound sources share among themselves (not for other parts).

#include <string>

#include "platform/sound/sound.h"

struct _Mix_Music;

namespace lumora::sound {

// Mixer volume (0..128) for a 0..1 volume scaled by the sample volume.
int MixerVolume(float volume, float sampleVolume);
// Clamps to 0..1; NaN reads as 0.
float ClampVolume(float volume);

// A readable file for a data name, kept until ReleaseFile; "" (logged) when there is none.
std::string AcquireFile(const std::string& dataName, const char* category);
void ReleaseFile(const std::string& path);

// The channel table and the completion queue.
void ResetChannelTable();
// Delivers every registered owner's end at once (the device is going away).
void CompleteAllChannels();
// The mixer handed `channel` out for a new sound, so whoever was entered there has finished:
// it completes now, before the new sound can be entered.
void ClaimChannel(int channel);
// Re-applies owners' volumes after the sample volume changed.
void ReapplyOwnerVolumes();
// Called by the mixer on its audio thread (or on the thread that halted the channel).
void OnMixerChannelFinished(int channel);

// Queue slots after the sample volume changed, and at the end.
void ReapplyQueueVolumes();
void FreeSoundQueue();

// Music state reset (device opened or closed).
void ResetMusicState();

}  // namespace lumora::sound
