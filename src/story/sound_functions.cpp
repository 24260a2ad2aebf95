// Host functions on sound and music: one-shot effects and looping sounds through the game's
// sound manager, the background music through the music player. Without a sound manager (before
// the engine exists) the effects do nothing, the queries answer as for an unknown sound and
// PlayLoopingSoundEffect answers 0: nothing started, nothing was there.

#include <algorithm>
#include <memory>
#include <string>

#include "base/text.h"
#include "platform/sound/sound.h"
#include "story/host_binding.h"
#include "story/host_functions.h"
#include "story/script_text.h"
#include "story/story_hooks.h"
#include "toolkit/sound/sound_manager.h"
#include "toolkit/sound/sound_wrp.h"
#include "world/level_file.h"
#include "world/level_setup.h"

using lumora::script::THostCall;

namespace {

// Null both when no hook is installed and when the hook yields none; every host function below
// treats null as do nothing.
TSoundManager* Manager() {
    return StoryHooks().soundManager ? StoryHooks().soundManager() : nullptr;
}

// Volumes come from scripts: anything outside 0..1 (or no number at all) is brought into it.
float Volume(double value) {
    // Written as !(value >= 0) so that NaN, for which every comparison is false, also becomes 0;
    // e.g. -0.5 gives 0, 1.7 gives 1, 0.3 stays 0.3.
    if (!(value >= 0)) return 0;
    return static_cast<float>(std::min(value, 1.0));
}

// A fade time from a script; a negative one means no fade.
float FadeMs(int64_t value) {
    // Clamped to 0..3,600,000 ms (one hour) before the float conversion; e.g. -200 gives 0, so the
    // fade is instant.
    return static_cast<float>(std::clamp<int64_t>(value, 0, 3'600'000));
}

bool CutscenePlaying() {
    return StoryHooks().isCutscenePlaying && StoryHooks().isCutscenePlaying();
}

// The current screen-set file without its folder: the key of the sounds preloaded with it.
std::string ScreenSetFileName() {
    const std::string file = GetCurrentScreenSetFileName();
    // Both separators are searched, so a path written with either one yields the part after the
    // last separator; a bare name is returned whole.
    const std::size_t slash = file.find_last_of("\\/");
    return slash == std::string::npos ? file : file.substr(slash + 1);
}

// Answers -1 when the id is already registered, 1 when a sound was started, and 0 when no sound
// could be had.
int PlayLoopingSound(TSoundManager& manager, const std::string& id, const std::string& file,
                     float volume, float fadeInMs) {
    // An id already registered is never restarted: a stopped one resumes at the new volume with a
    // fade-in, while a playing one keeps its volume.
    if (TSoundWrp* sound = manager.GetLoopingSound(id)) {
        if (!sound->m_IsPlaying) {
            sound->m_PlayVolume = volume;
            sound->ResumeSound();
            sound->FadeInSound(0, fadeInMs);
        }
        return -1;
    }
    // Prefers the copy preloaded with the current screen set; otherwise a new looping TSoundWrp is
    // handed over to the manager and then looked up again by id, since the unique_ptr moved into
    // the manager.
    TSoundWrp* sound = manager.GetPreloadedSound(file, ScreenSetFileName());
    if (sound != nullptr) {
        sound->m_PlayVolume = volume;
        manager.AddLoopingSound(id, sound);
    } else {
        manager.AddLoopingSound(id, std::make_unique<TSoundWrp>(file, volume, true));
        sound = manager.GetLoopingSound(id);
    }
    // Reached only when the manager did not keep the new sound under id; the script then sees 0.
    if (sound == nullptr) return 0;
    sound->PlaySound();
    sound->FadeInSound(0, fadeInMs);
    return 1;
}

void RegisterEffects(lumora::script::TScriptEngine& e) {
    Bind(e, "PlaySoundEffect", [](THostCall& c) {
        if (TSoundManager* m = Manager()) m->PlayOneShotSound(c.Str(0), Volume(c.Real(1)));
    });
    Bind(e, "PauseSoundEffect", [](THostCall& c) {
        if (TSoundManager* m = Manager()) m->PauseOneShotSound(c.Str(0));
    });
    Bind(e, "ResumeSoundEffect", [](THostCall& c) {
        if (TSoundManager* m = Manager()) m->ResumeOneShotSound(c.Str(0));
    });
    Bind(e, "StopSoundEffect", [](THostCall& c) {
        if (TSoundManager* m = Manager()) m->StopOneShotSound(c.Str(0));
    });
}

void RegisterLoops(lumora::script::TScriptEngine& e) {
    Bind(e, "PlayLoopingSoundEffect", [](THostCall& c) {
        TSoundManager* m = Manager();
        // Arguments are id, file, volume and fade-in in milliseconds; without a manager the answer
        // is 0.
        c.ReturnInt(m != nullptr ? PlayLoopingSound(*m, c.Str(0), c.Str(1), Volume(c.Real(2)),
                                                    FadeMs(c.Int(3)))
                                 : 0);
    });
    Bind(e, "StopLoopingSoundEffect", [](THostCall& c) {
        TSoundManager* m = Manager();
        TSoundWrp* sound = m != nullptr ? m->GetLoopingSound(c.Str(0)) : nullptr;
        // An unknown id, or no manager, is ignored; the fade-out time is argument 1.
        if (sound == nullptr) return;
        m->RemoveLoopingSound(c.Str(0));
        sound->FadeOutSound(0, FadeMs(c.Int(1)));
    });
    Bind(e, "PauseLoopingSoundEffect", [](THostCall& c) {
        TSoundManager* m = Manager();
        if (TSoundWrp* sound = m != nullptr ? m->GetLoopingSound(c.Str(0)) : nullptr)
            sound->PauseSound();
    });
    Bind(e, "ResumeLoopingSoundEffect", [](THostCall& c) {
        // Resume goes through the manager by id, while pause acts on the looked-up sound directly.
        if (TSoundManager* m = Manager()) m->ResumeLoopingSound(c.Str(0));
    });
    Bind(e, "SetLoopingSoundEffectVolume", [](THostCall& c) {
        TSoundManager* m = Manager();
        if (TSoundWrp* sound = m != nullptr ? m->GetLoopingSound(c.Str(0)) : nullptr)
            sound->SetCurrentVolume(Volume(c.Real(1)));
    });
    Bind(e, "GetLoopingSoundEffectVolume", [](THostCall& c) {
        TSoundManager* m = Manager();
        const TSoundWrp* sound = m != nullptr ? m->GetLoopingSound(c.Str(0)) : nullptr;
        // -1 marks an unknown id or no manager, a value Volume can never produce.
        c.ReturnReal(sound != nullptr ? sound->m_CurrentVolume : -1.0);
    });
    Bind(e, "IsLoopingSoundEffectPlaying", [](THostCall& c) {
        TSoundManager* m = Manager();
        c.ReturnBool(m != nullptr && m->IsLoopingSoundPlaying(c.Str(0)));
    });
}

void RegisterMusic(lumora::script::TScriptEngine& e) {
    Bind(e, "PlayBackgroundMusic", [](THostCall& c) {
        // The name is stored in the level first and played from that stored copy, so what plays is
        // the cleaned name the level keeps.
        level.lastGameMusicPlayed = StoredText(c.Str(0));
        PlayMusicFadeIn(level.lastGameMusicPlayed.Str());
    });
    Bind(e, "PlayBackgroundMusicNoFade", [](THostCall& c) {
        level.lastGameMusicPlayed = StoredText(c.Str(0));
        PlayMusic(level.lastGameMusicPlayed.Str());
    });
    Bind(e, "StopBackgroundMusic", [](THostCall&) {
        // While a cutscene plays the stop is ignored entirely, and the remembered music stays as
        // it was.
        if (CutscenePlaying()) return;
        level.lastGameMusicPlayed = "";
        StopMusicFadeOut();
    });
    Bind(e, "StopBackgroundMusicNofade", [](THostCall&) {
        if (CutscenePlaying()) return;
        level.lastGameMusicPlayed = "";
        StopMusic();
    });
    // Reads the music player, not level.lastGameMusicPlayed.
    Bind(e, "GetCurrentMusic", [](THostCall& c) { c.ReturnStr(GetCurrentlyPlayingMusic()); });
}

}  // namespace

void RegisterSoundFunctions(lumora::script::TScriptEngine& engine) {
    RegisterEffects(engine);
    RegisterLoops(engine);
    RegisterMusic(engine);
}
