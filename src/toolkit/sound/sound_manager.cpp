/*
 * Keeps three sets of sounds: named loops, a list of playing one-shots, and preloaded sounds in
 * one table per level key. Sounds created here or passed in by unique_ptr live in m_Owned, keyed
 * by raw pointer, while the lists hold raw pointers. Stop callbacks take finished sounds out of
 * the lists, and CollectFinishedSounds frees owned sounds that are unlisted and silent. Preload
 * adds and clears made off the main thread are queued under m_HandOverLock and applied by
 * TakeHandedOver, which most entry points call first. Sounds cleared from a level wait in
 * m_Released until the next collection.
 */
#include "toolkit/sound/sound_manager.h"

#include <algorithm>
#include <utility>

namespace {

constexpr int LEVEL_SOUNDS_CAPACITY = 10;

}  // namespace

std::string LevelFileKey(std::string_view vLevelID) {
    const size_t slash = vLevelID.find_last_of("\\/");
    // Only the text after the last slash or backslash is kept, so "levels/one.dat" and "one.dat"
    // share one table, and a trailing separator gives an empty key.
    return std::string(slash == std::string_view::npos ? vLevelID : vLevelID.substr(slash + 1));
}

TSoundManager::TSoundManager(TCurrentLevelFile vCurrentLevelFile)
    : m_CurrentLevelFile(std::move(vCurrentLevelFile)) {}

TSoundManager::~TSoundManager() {
    // Queued requests are applied first so their sounds are released with the rest. The lists are
    // emptied, stopping their sounds, before any storage is freed, so stop callbacks run during
    // the clears still reach live owned sounds.
    TakeHandedOver();
    ClearOneShotSounds();
    ClearLoopingSounds();
    ClearAllPreloadedSounds();
    m_Released.clear();
    m_Owned.clear();
}

// ---------------------------------------------------------------------------------------------
// Ownership and the stop callbacks

TSoundWrp* TSoundManager::Own(std::unique_ptr<TSoundWrp> vSound) {
    TSoundWrp* raw = vSound.get();
    // The map is keyed by the raw pointer, so callbacks and collection, which see only raw
    // pointers, can find the owning entry.
    raw->m_soundManagerCleanup = true;
    m_Owned.emplace(raw, std::move(vSound));
    return raw;
}

void TSoundManager::RemoveOneShot(const TSoundWrp* vSound) {
    auto found = std::find(m_oneShotSounds.begin(), m_oneShotSounds.end(), vSound);
    if (found != m_oneShotSounds.end()) m_oneShotSounds.erase(found);
}

// Takes a sound out of every list (it is about to be freed).
void TSoundManager::ForgetSound(const TSoundWrp* vSound) {
    RemoveOneShot(vSound);
    std::vector<std::string> names;
    // Names are gathered first and removed afterwards so the hash is not changed during forEach.
    // One sound may sit under several names, and every such entry goes.
    m_loopingSounds.forEach([&](const std::string& name, const TSoundWrp* sound) {
        if (sound == vSound) names.push_back(name);
    });
    for (const std::string& name : names) m_loopingSounds.remove(name);
}

void TSoundManager::OnOneShotStop(TSoundWrp* vSound) {
    RemoveOneShot(vSound);
}

// An owned loop that ended leaves the loops; CollectFinishedSounds frees it.
void TSoundManager::OnLoopStop(TSoundWrp* vSound) {
    // Only owned loops are dropped here; a loop added by raw pointer has its stop callback
    // cleared.
    if (m_Owned.contains(vSound)) ForgetSound(vSound);
}

void TSoundManager::CollectFinishedSounds() {
    TakeHandedOver();
    m_Released.clear();
    for (auto it = m_Owned.begin(); it != m_Owned.end();) {
        const TSoundWrp* sound = it->first;
        // An owned sound survives while it is still listed, has a channel, or is fading. A
        // one-shot already removed by OnOneShotStop, with channel -1 and no fade running, is freed
        // here.
        const bool listed = m_loopingSounds.containsValue(sound) ||
                            std::find(m_oneShotSounds.begin(), m_oneShotSounds.end(), sound) !=
                                m_oneShotSounds.end();
        const bool busy = sound->m_Channel >= 0 || sound->m_SoundFader->m_IsRunning;
        if (listed || busy) {
            ++it;
            continue;
        }
        it = m_Owned.erase(it);
    }
}

std::vector<TSoundWrp*> TSoundManager::Loops() {
    std::vector<TSoundWrp*> loops;
    // The loops are returned as a snapshot, so callers can stop sounds whose callbacks edit the
    // loop hash during iteration.
    m_loopingSounds.forEach([&](const std::string&, TSoundWrp* sound) { loops.push_back(sound); });
    return loops;
}

std::vector<TSoundWrp*> TSoundManager::AllPlayingOrPaused() {
    std::vector<TSoundWrp*> sounds = Loops();
    for (TSoundWrp* sound : m_oneShotSounds) {
        // A sound that is both a loop and a one-shot appears once, so global pause and resume act
        // on it once.
        if (std::find(sounds.begin(), sounds.end(), sound) == sounds.end()) sounds.push_back(sound);
    }
    return sounds;
}

// ---------------------------------------------------------------------------------------------
// Loops

bool TSoundManager::AddLoopingSound(std::string_view vSoundName,
                                    std::unique_ptr<TSoundWrp> vSound) {
    TakeHandedOver();
    // vSound is taken by value, so a refused sound is destroyed when this returns.
    if (!vSound || m_loopingSounds.containsKey(vSoundName)) return false;
    TSoundWrp* sound = Own(std::move(vSound));
    m_loopingSounds.setValue(vSoundName, sound);
    sound->SetOnStopSoundCallBackFunction(TSoundCallBack(this, &TSoundManager::OnLoopStop));
    sound->m_Loop = true;
    return true;
}

bool TSoundManager::AddLoopingSound(std::string_view vSoundName, TSoundWrp* vSound) {
    TakeHandedOver();
    if (vSound == nullptr || m_loopingSounds.containsKey(vSoundName)) return false;
    m_loopingSounds.setValue(vSoundName, vSound);
    // The caller keeps ownership and must remove the entry before freeing the sound, since the
    // hash keeps only the raw pointer.
    vSound->SetOnStopSoundCallBackFunction({});
    vSound->m_Loop = true;
    return true;
}

TSoundWrp* TSoundManager::GetLoopingSound(std::string_view vSoundName) {
    TakeHandedOver();
    TSoundWrp** sound = m_loopingSounds.getValue(vSoundName);
    return sound ? *sound : nullptr;
}

void TSoundManager::RemoveLoopingSound(std::string_view vSoundName) {
    // The sound is not stopped here; an owned loop removed this way is freed by a later collection
    // once it has no channel and no running fade.
    m_loopingSounds.remove(vSoundName);
}

bool TSoundManager::IsLoopingSoundPlaying(std::string_view vSoundName) {
    TSoundWrp* sound = GetLoopingSound(vSoundName);
    return sound != nullptr && sound->m_IsPlaying;
}

void TSoundManager::ResumeLoopingSound(std::string_view vSoundName) {
    if (TSoundWrp* sound = GetLoopingSound(vSoundName)) sound->ResumeSound();
}

void TSoundManager::ClearLoopingSounds() {
    TakeHandedOver();
    // The snapshot is iterated because StopSound may run OnLoopStop and edit the hash; clear then
    // removes whatever is left, including borrowed loops.
    for (TSoundWrp* sound : Loops()) sound->StopSound();
    m_loopingSounds.clear();
}

void TSoundManager::SetVolume(float v) {
    // Only loops get the new volume; one-shots keep theirs.
    for (TSoundWrp* sound : Loops()) sound->SetCurrentVolume(v);
}

// ---------------------------------------------------------------------------------------------
// One-shots

void TSoundManager::PlayOneShotSound(std::string_view vName, float vVolume) {
    TakeHandedOver();
    // A preloaded sound for the current level is replayed in place. Otherwise a new owned sound is
    // built from vName and is freed by collection once unlisted and silent.
    TSoundWrp* sound =
        m_CurrentLevelFile ? GetPreloadedSound(vName, m_CurrentLevelFile()) : nullptr;
    if (sound != nullptr) {
        // A replay of a preloaded sound stays one entry, at the volume asked for now.
        RemoveOneShot(sound);
        sound->m_PlayVolume = vVolume;
        sound->SetCurrentVolume(vVolume);
    } else {
        sound = Own(std::make_unique<TSoundWrp>(std::string(vName), vVolume, false));
    }
    sound->SetOnStopSoundCallBackFunction(TSoundCallBack(this, &TSoundManager::OnOneShotStop));
    sound->m_Loop = false;
    sound->PlaySound();
    // Without a channel (no sample, no free channel, silent run) the effect is over already.
    if (sound->m_Channel < 0) return;
    m_oneShotSounds.push_back(sound);
}

TSoundWrp* TSoundManager::GetOneShotSound(std::string_view vName) {
    for (TSoundWrp* sound : m_oneShotSounds) {
        // The oldest match by file name wins, so with two plays of one file only the first is
        // paused, resumed or stopped.
        if (sound->m_FileName == vName) return sound;
    }
    return nullptr;
}

void TSoundManager::PauseOneShotSound(std::string_view vName) {
    if (TSoundWrp* sound = GetOneShotSound(vName)) sound->PauseSound();
}

void TSoundManager::ResumeOneShotSound(std::string_view vName) {
    if (TSoundWrp* sound = GetOneShotSound(vName)) sound->ResumeSound();
}

void TSoundManager::StopOneShotSound(std::string_view vName) {
    if (TSoundWrp* sound = GetOneShotSound(vName)) sound->StopSound();
}

// Each entry leaves the list exactly once, here; its stop callback finds it gone already.
void TSoundManager::ClearOneShotSounds() {
    while (!m_oneShotSounds.empty()) {
        TSoundWrp* sound = m_oneShotSounds.front();
        m_oneShotSounds.erase(m_oneShotSounds.begin());
        sound->StopSound();
    }
}

// ---------------------------------------------------------------------------------------------
// Preloading

void TSoundManager::TakeHandedOver() {
    if (!OnMainThread()) return;
    std::vector<THandOver> requests;
    {
        std::lock_guard lock(m_HandOverLock);
        // Requests are swapped out under the lock and run without it, in queue order, so other
        // threads can keep queuing and the stops they trigger never run while the lock is held.
        requests.swap(m_HandedOver);
    }
    for (THandOver& request : requests) {
        if (auto* add = std::get_if<TAddPreload>(&request)) {
            AddPreloadedNow(add->Name, add->Level, std::move(add->Sound));
        } else {
            ClearPreloadedNow(std::get<TClearPreload>(request).Level);
        }
    }
}

void TSoundManager::AddPreloadedSound(std::string_view vSoundName, std::string_view vLevelID,
                                      std::unique_ptr<TSoundWrp> vSound) {
    if (!vSound) return;
    if (!OnMainThread()) {
        std::lock_guard lock(m_HandOverLock);
        m_HandedOver.emplace_back(
            TAddPreload{std::string(vSoundName), LevelFileKey(vLevelID), std::move(vSound)});
        return;
    }
    // Older queued requests go first, so an earlier queued clear of the same level cannot wipe
    // this newer sound.
    TakeHandedOver();
    AddPreloadedNow(std::string(vSoundName), LevelFileKey(vLevelID), std::move(vSound));
}

void TSoundManager::AddPreloadedNow(const std::string& vSoundName, const std::string& vLevel,
                                    std::unique_ptr<TSoundWrp> vSound) {
    std::unique_ptr<TLevelSounds>* level = m_preLoadedSounds.getValue(vLevel);
    if (level == nullptr) {
        m_preLoadedSounds.setValue(vLevel,
                                   std::make_unique<TLevelSounds>(false, LEVEL_SOUNDS_CAPACITY));
        level = m_preLoadedSounds.getValue(vLevel);
    }
    // Within a level the first sound under a name wins; a duplicate vSound is destroyed when this
    // returns.
    if ((*level)->containsKey(vSoundName)) return;
    (*level)->setValue(vSoundName, std::move(vSound));
}

TSoundWrp* TSoundManager::GetPreloadedSound(std::string_view vSoundName,
                                            std::string_view vLevelID) {
    TakeHandedOver();
    // A full path and its bare file name reach the same table.
    std::unique_ptr<TLevelSounds>* level = m_preLoadedSounds.getValue(LevelFileKey(vLevelID));
    if (level == nullptr) return nullptr;
    std::unique_ptr<TSoundWrp>* sound = (*level)->getValue(vSoundName);
    return sound ? sound->get() : nullptr;
}

void TSoundManager::ClearPreloadedSounds(std::string_view vLevelID) {
    if (!OnMainThread()) {
        std::lock_guard lock(m_HandOverLock);
        m_HandedOver.emplace_back(TClearPreload{LevelFileKey(vLevelID)});
        return;
    }
    TakeHandedOver();
    ClearPreloadedNow(LevelFileKey(vLevelID));
}

// The sounds stop, leave every list and are freed at the next collection.
void TSoundManager::ClearPreloadedNow(const std::string& vLevel) {
    std::unique_ptr<TLevelSounds>* level = m_preLoadedSounds.getValue(vLevel);
    if (level == nullptr) return;
    // Pointers are collected, each sound is stopped and taken off the loop and one-shot lists, and
    // only then are the owners moved to m_Released. The emptied table stays in m_preLoadedSounds.
    std::vector<TSoundWrp*> sounds;
    (*level)->forEach([&](const std::string&, const std::unique_ptr<TSoundWrp>& s) {
        sounds.push_back(s.get());
    });
    for (TSoundWrp* sound : sounds) {
        sound->StopSound();
        ForgetSound(sound);
    }
    (*level)->forEach([&](const std::string&, std::unique_ptr<TSoundWrp>& sound) {
        m_Released.push_back(std::move(sound));
    });
    (*level)->clear();
}

void TSoundManager::ClearAllPreloadedSounds() {
    TakeHandedOver();
    std::vector<std::string> levels;
    // Keys are gathered before any level is cleared, and the empty tables are dropped afterwards.
    m_preLoadedSounds.forEach([&](const std::string& key, const std::unique_ptr<TLevelSounds>&) {
        levels.push_back(key);
    });
    for (const std::string& level : levels) ClearPreloadedNow(level);
    m_preLoadedSounds.clear();
}

// ---------------------------------------------------------------------------------------------
// Global

void TSoundManager::GlobalPauseAll() {
    for (TSoundWrp* sound : AllPlayingOrPaused()) {
        // Only sounds playing now are marked, so a sound paused on its own stays paused on resume.
        if (!sound->m_IsPlaying) continue;
        sound->m_globalPause = true;
        sound->PauseSound();
    }
}

void TSoundManager::GlobalResumeAll() {
    for (TSoundWrp* sound : AllPlayingOrPaused()) {
        // Only sounds marked with m_globalPause that are still not playing are resumed.
        if (sound->m_IsPlaying || !sound->m_globalPause) continue;
        sound->m_globalPause = false;
        sound->ResumeSound();
    }
}

// Playing sounds fade out; paused ones stop at once, so that none keeps its channel.
void TSoundManager::GlobalStopAll(float vFadeOutTime) {
    TakeHandedOver();
    for (TSoundWrp* sound : AllPlayingOrPaused()) {
        if (sound->m_IsPlaying) {
            sound->FadeOutSound(0, vFadeOutTime);
        } else if (sound->m_Channel >= 0) {
            sound->StopSound();
        }
    }
    // Loops leave the hash at once, so owned loops are freed by a later collection after their
    // fade, while one-shots leave through their stop callbacks.
    m_loopingSounds.clear();
}

// ---------------------------------------------------------------------------------------------
// Sizes

int TSoundManager::LoopingSoundCount() {
    return m_loopingSounds.getCount();
}

int TSoundManager::OneShotSoundCount() {
    return static_cast<int>(m_oneShotSounds.size());
}

int TSoundManager::PreloadedSoundCount() {
    // Queued adds are applied first, so on the main thread a preload queued elsewhere is counted;
    // the result sums every level's table.
    TakeHandedOver();
    int count = 0;
    m_preLoadedSounds.forEach([&](const std::string&, const std::unique_ptr<TLevelSounds>& level) {
        count += level->getCount();
    });
    return count;
}
