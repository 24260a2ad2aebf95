// One streamed music track at a time, looping, with fades between tracks.

#include <SDL2/SDL_mixer.h>

#include <memory>

#include "base/clock.h"
#include "base/log.h"
#include "base/text.h"
#include "platform/input/input.h"
#include "platform/sound/sound.h"
#include "platform/sound/sound_internal.h"

bool musicPlaying = false;
std::string _CurrentMusicFile;
uint64_t chronoMusic = 0;
bool isFadingOut = false;
std::string fadingOutNextMusicFile;

namespace {

constexpr const char* CATEGORY = "PlayMusic";

struct TMusicRelease {
    void operator()(Mix_Music* vMusic) const { Mix_FreeMusic(vMusic); }
};

struct TCurrentMusic {
    std::unique_ptr<Mix_Music, TMusicRelease> Stream;
    std::string Path;  // the file the stream reads from, released with it
};

TCurrentMusic currentMusic;

void FreeCurrentMusic() {
    if (soundInited) Mix_HaltMusic();
    currentMusic.Stream.reset();
    lumora::sound::ReleaseFile(currentMusic.Path);
    currentMusic.Path.clear();
}

// Music follows the window: paused while another application has the focus.
void KeepMusicInStepWithWindow() {
    if (!soundInited) return;
    const bool active = isWindowActive();
    if (active && Mix_PausedMusic() != 0) Mix_ResumeMusic();
    if (!active && Mix_PlayingMusic() != 0 && Mix_PausedMusic() == 0) Mix_PauseMusic();
}

// Opens the stream for `Filename`; false when the file is missing or cannot be decoded (both
// logged). A requested track that cannot play leaves the effects running.
bool LoadMusic(const std::string& Filename) {
    const std::string path = lumora::sound::AcquireFile(Filename, CATEGORY);
    if (path.empty()) return false;
    currentMusic.Stream.reset(Mix_LoadMUS(path.c_str()));
    if (!currentMusic.Stream) {
        Log.LogError(Filename + ": " + Mix_GetError(), CATEGORY);
        lumora::sound::ReleaseFile(path);
        return false;
    }
    currentMusic.Path = path;
    return true;
}

// The mixer refused to start a stream it had opened: sound goes off for the rest of the run.
void SwitchSoundOff(const std::string& Filename) {
    Log.LogError(Filename + ": " + Mix_GetError() + "; sound is switched off", CATEGORY);
    FreeCurrentMusic();
    musicPlaying = false;
    soundInited = false;
}

// A new track replaces whatever fade-out was pending.
void CancelFadeOut() {
    isFadingOut = false;
    fadingOutNextMusicFile.clear();
}

}  // namespace

namespace lumora::sound {

void ResetMusicState() {
    currentMusic.Stream.reset();
    currentMusic.Path.clear();
    musicPlaying = false;
    isFadingOut = false;
    fadingOutNextMusicFile.clear();
    _CurrentMusicFile.clear();
}

}  // namespace lumora::sound

void PlayMusic(const std::string& Filename) {
    KeepMusicInStepWithWindow();
    if (!soundInited) return;
    if (musicPlaying && !isFadingOut && lumora::SameText(_CurrentMusicFile, Filename)) return;
    _CurrentMusicFile = Filename;
    FreeCurrentMusic();
    musicPlaying = false;
    CancelFadeOut();
    if (!LoadMusic(Filename)) return;
    musicPlaying = true;
    Mix_VolumeMusic(lumora::sound::MixerVolume(currentMusicVolume, 1));
    if (Mix_PlayMusic(currentMusic.Stream.get(), -1) != 0) {
        SwitchSoundOff(Filename);
        return;
    }
    chronoMusic = GetTicks();
    Log.LogStatus("Playing music " + Filename, CATEGORY);
}

void PlayMusicFadeIn(const std::string& Filename, bool /*loop: music always loops*/) {
    if (!soundInited) return;
    if (musicPlaying) {
        StopMusicFadeOut();
        fadingOutNextMusicFile = Filename;
        _CurrentMusicFile = Filename;
        return;
    }
    _CurrentMusicFile = Filename;
    FreeCurrentMusic();
    CancelFadeOut();
    if (!LoadMusic(Filename)) return;
    musicPlaying = true;
    Mix_VolumeMusic(lumora::sound::MixerVolume(currentMusicVolume, 1));
    if (Mix_FadeInMusic(currentMusic.Stream.get(), -1, static_cast<int>(FADE_DURATION)) != 0) {
        SwitchSoundOff(Filename);
        return;
    }
    chronoMusic = GetTicks();
    Log.LogStatus("Playing music " + Filename + " (fade in)", CATEGORY);
}

void StopMusic() {
    FreeCurrentMusic();
    musicPlaying = false;
    isFadingOut = false;
    _CurrentMusicFile.clear();
}

void StopMusicFadeOut() {
    if (soundInited && currentMusic.Stream) Mix_FadeOutMusic(static_cast<int>(FADE_DURATION));
    chronoMusic = GetTicks();
    isFadingOut = true;
    fadingOutNextMusicFile.clear();
    _CurrentMusicFile.clear();
}

std::string GetCurrentlyPlayingMusic() {
    return _CurrentMusicFile;
}

bool IsMusicPlaying() {
    return musicPlaying;
}

void MusicPump() {
    ProcessSoundCompletions();
    if (!isFadingOut || GetTicks() - chronoMusic < static_cast<uint64_t>(FADE_DURATION)) return;
    const std::string next = std::move(fadingOutNextMusicFile);
    fadingOutNextMusicFile.clear();
    StopMusic();
    if (!next.empty()) PlayMusicFadeIn(next);
}
