// The audio device, samples on mixing channels and the volumes.

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/log.h"
#include "base/rounding.h"
#include "base/text.h"
#include "platform/archive/packer.h"
#include "platform/sound/sound.h"
#include "platform/sound/sound_internal.h"

// Atomic because LoadSound reads it on the loading thread, while the main thread can clear it in
// InitSound, EndSound or when the music code switches sound off after a failed start.
std::atomic<bool> soundInited{false};
float currentMusicVolume = 1, currentStreamVolume = 1, currentSampleVolume = 1;

namespace {

constexpr int MIXER_FULL_SCALE = MIX_MAX_VOLUME;
// True only while the SDL audio subsystem is up with the mixer opened, so EndSound quits the
// subsystem only when it was really started.
bool audioSubsystemStarted = false;

bool ValidChannel(int channel) {
    return soundInited && channel >= 0 && channel < MAX_NUMBER_OF_CHANNELS;
}

// `loops` is 0 to play once and -1 to repeat forever. ClaimChannel runs before the volume is set
// and before the caller can register an owner, so the channel's previous owner completes first.
int PlayChunk(const TSample& sample, float volume, int loops) {
    if (!soundInited || !sample) return -1;
    int channel = Mix_PlayChannel(-1, sample.get(), loops);
    if (channel < 0) return -1;
    lumora::sound::ClaimChannel(channel);
    Mix_Volume(channel, lumora::sound::MixerVolume(volume, currentSampleVolume));
    return channel;
}

// Says once, at start-up, that nothing will be heard.
void LogSilentRun(const std::string& reason) {
    Log.LogWarning(reason + ": the game runs silently", "InitSound");
}

}  // namespace

namespace lumora::sound {

// The negated test also catches NaN: 1.5 gives 1, -0.2 gives 0, NaN gives 0.
float ClampVolume(float volume) {
    if (!(volume > 0)) return 0;
    return std::min(volume, 1.0f);
}

int MixerVolume(float volume, float sampleVolume) {
    const double scaled =
        double(ClampVolume(volume)) * ClampVolume(sampleVolume) * MIXER_FULL_SCALE;
    return static_cast<int>(std::clamp<int64_t>(lumora::Round(scaled), 0, MIXER_FULL_SCALE));
}

// A persistent extract, so that a request from the other thread cannot delete it before the
// mixer has read it; loose files are used in place.
std::string AcquireFile(const std::string& dataName, const char* category) {
    std::string path = pck_LoadFile(dataName, true);
    if (path.empty()) Log.LogError(dataName + ": file not found", category);
    return path;
}

void ReleaseFile(const std::string& path) {
    pck_EndFile(path);
}

}  // namespace lumora::sound

void TChunkRelease::operator()(Mix_Chunk* vChunk) const {
    Mix_FreeChunk(vChunk);
}

void InitSound(const std::string& driver) {
    soundInited = false;
    // Returns before touching SDL, so audioSubsystemStarted stays false and EndSound leaves the
    // subsystem alone.
    if (lumora::UpperCase1252(driver) == "NULL") return;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        LogSilentRun(std::string("No audio device (") + SDL_GetError() + ")");
        return;
    }
    audioSubsystemStarted = true;
    Mix_Init(MIX_INIT_OGG);
    if (Mix_OpenAudio(MIXER_FREQUENCY, AUDIO_S16LSB, 2, MIXER_CHUNK_SIZE) != 0) {
        LogSilentRun(std::string("The audio device cannot be opened (") + Mix_GetError() + ")");
        // Undoes the start-up steps in reverse order.
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        audioSubsystemStarted = false;
        return;
    }
    Mix_AllocateChannels(MAX_NUMBER_OF_CHANNELS);
    // Music and channel state are reset and the finished-channel callback is installed before
    // soundInited turns true, so no call can see stale entries.
    lumora::sound::ResetMusicState();
    lumora::sound::ResetChannelTable();
    Mix_ChannelFinished(lumora::sound::OnMixerChannelFinished);
    soundInited = true;
    // Applies a music volume that SetMusicVolume may have stored while sound was off.
    Mix_VolumeMusic(lumora::sound::MixerVolume(currentMusicVolume, 1));

    const char* name = SDL_GetCurrentAudioDriver();
    const std::string driverName = name ? name : "unknown";
    Log.LogStatus("Sound engine started, audio driver " + driverName, "InitSound");
    // The dummy driver opens without error but produces no output; the engine stays running and
    // only a warning is logged.
    if (driverName == "dummy") LogSilentRun("No audio device (dummy driver)");
}

void EndSound() {
    // Music and the effect queue go first, then every channel is halted and its owner completes on
    // this thread. The callback is removed before the device closes.
    if (soundInited) {
        StopMusic();
        lumora::sound::FreeSoundQueue();
        Mix_HaltChannel(-1);
        lumora::sound::CompleteAllChannels();
        Mix_ChannelFinished(nullptr);
        Mix_CloseAudio();
        Mix_Quit();
    }
    soundInited = false;
    // Runs even when sound was off, and also drops any completions still waiting in the queue.
    lumora::sound::ResetChannelTable();
    if (audioSubsystemStarted) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audioSubsystemStarted = false;
}

TSample LoadSound(const std::string& Filename) {
    if (!soundInited) return nullptr;
    const std::string path = lumora::sound::AcquireFile(Filename, "LoadSound");
    if (path.empty()) return nullptr;
    TSample sample(Mix_LoadWAV(path.c_str()));
    // A failed decode returns a null sample; the file is released in both cases.
    if (!sample) Log.LogError(Filename + ": " + Mix_GetError(), "LoadSound");
    // The whole sample is decoded into memory, so the file is no longer needed.
    lumora::sound::ReleaseFile(path);
    return sample;
}

void CloseSound(TSample& sample) {
    sample.reset();
}

int PlaySoundVolume(const TSample& sample, float volume) {
    return PlayChunk(sample, volume, 0);
}

int PlaySoundLoop(const TSample& sample, float volume) {
    return PlayChunk(sample, volume, -1);
}

void SetSoundVolume(int channel, float volume) {
    if (!ValidChannel(channel)) return;
    Mix_Volume(channel, lumora::sound::MixerVolume(volume, currentSampleVolume));
}

void PauseSound(int channel) {
    if (ValidChannel(channel)) Mix_Pause(channel);
}

void ResumeSound(int channel) {
    if (ValidChannel(channel)) Mix_Resume(channel);
}

bool ChannelPlays(int channel, const TSample& sample) {
    // Mix_Playing also counts paused channels, and comparing the chunk tells apart a channel
    // number that now carries another sample.
    return ValidChannel(channel) && sample && Mix_Playing(channel) != 0 &&
           Mix_GetChunk(channel) == sample.get();
}

void SetMusicVolume(float v) {
    currentMusicVolume = lumora::sound::ClampVolume(v);
    if (soundInited) Mix_VolumeMusic(lumora::sound::MixerVolume(currentMusicVolume, 1));
}

float GetMusicVolume() {
    // Reports 0 while sound is off, but the stored value is kept for the next start.
    return soundInited ? currentMusicVolume : 0;
}

void SetSampleVolume(float v) {
    currentSampleVolume = lumora::sound::ClampVolume(v);
    if (!soundInited) return;
    // Only queued effects and registered owners are brought to the new scale; other playing
    // channels keep their earlier mixer volume.
    lumora::sound::ReapplyQueueVolumes();
    lumora::sound::ReapplyOwnerVolumes();
}

float GetSampleVolume() {
    return currentSampleVolume;
}

void SetStreamVolume(float v) {
    // Only stored here; no mixer call follows.
    currentStreamVolume = lumora::sound::ClampVolume(v);
}

float GetStreamVolume() {
    return soundInited ? currentStreamVolume : 0;
}
