#pragma once
// Sound and music on the audio mixer: the engine, samples on mixing channels, the ring queue of
// fire-and-forget effects, one streamed music track with fades, and the three volumes.
//
// Threads: everything here runs on the main thread, except LoadSound (the loading thread
// preloads samples) and the mixer's own audio thread, which only records finished channels.
// Those completions reach their owners in the next MusicPump, on the main thread; a channel
// the main thread halts completes at once.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

struct Mix_Chunk;

inline constexpr int MAX_NUMBER_OF_CHANNELS = 32;
inline constexpr int MAX_SOUND_QUEUE = 30;
inline constexpr float FADE_DURATION = 750;
inline constexpr int MIXER_FREQUENCY = 44100;
inline constexpr int MIXER_CHUNK_SIZE = 2048;

// Every operation does nothing while this is false (no device, "NULL" driver, ended).
extern std::atomic<bool> soundInited;
extern bool musicPlaying;
extern std::string _CurrentMusicFile;  // data name of the current music, "" when none
extern uint64_t chronoMusic;           // ticks when the music last started or began fading
extern bool isFadingOut;
extern std::string fadingOutNextMusicFile;
extern float currentMusicVolume, currentStreamVolume, currentSampleVolume;

// A loaded sample; freeing it stops any channel still playing it.
struct TChunkRelease {
    void operator()(Mix_Chunk* vChunk) const;
};
using TSample = std::unique_ptr<Mix_Chunk, TChunkRelease>;

// Engine. A driver named "NULL" (any case) keeps the game silent without opening anything.
void InitSound(const std::string& driver);
void EndSound();

// Samples. Channels are -1 when nothing could be played.
TSample LoadSound(const std::string& Filename);
void CloseSound(TSample& sample);
int PlaySoundVolume(const TSample& sample, float volume);
int PlaySoundLoop(const TSample& sample, float volume);
void SetSoundVolume(int channel, float volume);
void PauseSound(int channel);
void ResumeSound(int channel);
// Halts the channel; its owner (if any) completes before this returns.
void StopChannel(int channel);
// Whether `channel` is still busy with `sample` (playing or paused).
bool ChannelPlays(int channel, const TSample& sample);

// Queue of fire-and-forget effects.
void PlaySoundQueue(const std::string& Filename, float Volume);
void EmptySoundQueue();
// Occupied slots, for tests and the diagnostic overlay.
int SoundQueueCount();

// Music.
void PlayMusic(const std::string& Filename);
void PlayMusicFadeIn(const std::string& Filename, bool loop = true);
void StopMusic();
void StopMusicFadeOut();
std::string GetCurrentlyPlayingMusic();
bool IsMusicPlaying();
// Once per frame: delivers finished channels, then ends a fade-out that has run its time.
void MusicPump();

// Volumes, 0..1.
void SetMusicVolume(float v);
float GetMusicVolume();
void SetSampleVolume(float v);
float GetSampleVolume();
void SetStreamVolume(float v);
float GetStreamVolume();

// Something that plays on a mixing channel and wants to hear when it ends.
class TSoundChannelOwner {
  public:
    // The channel finished or was halted (main thread).
    virtual void OnSoundComplete() = 0;
    // The owner's own volume (before the sample volume), re-applied when the sample volume moves.
    virtual float ChannelVolume() const = 0;

  protected:
    ~TSoundChannelOwner() = default;
};

// Enters `owner` for `channel` in the channel table. An owner still entered there has finished
// already (the mixer handed its channel out again), so it completes first. `alive` expires when
// the owner goes; an expired entry is skipped.
void RegisterChannelOwner(int channel, TSoundChannelOwner* owner, std::weak_ptr<const void> alive);
// Removes `owner` from its entry (when it is going away); no completion is delivered.
void ReleaseChannelOwner(int channel, const TSoundChannelOwner* owner);
// Delivers the completions the mixer recorded since the last call (part of MusicPump).
void ProcessSoundCompletions();
// What the mixer's channel-finished callback does; tests call it from their own threads.
void RecordChannelFinished(int channel);
// Completions recorded and not yet delivered.
int PendingSoundCompletions();
