#pragma once
// TSoundManager: the named looping sounds that scripts start and stop, the one-shot effects,
// and the sounds preloaded per level; paused and resumed together when the window loses and
// regains the focus.
//
// Threads: the loading thread may call AddPreloadedSound and ClearPreloadedSounds; those
// requests are handed over and carried out on the main thread, where everything else runs.
// Sounds that end during a walk over the lists are freed afterwards, in CollectFinishedSounds
// (once per frame, after the music pump).

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <variant>
#include <vector>

#include "toolkit/collections/string_hash.h"
#include "toolkit/core/weak_ref.h"
#include "toolkit/sound/sound_wrp.h"

class TSoundManager {
  public:
    // The preloaded sounds of this screen-set file (name without folder) are used by
    // PlayOneShotSound.
    using TCurrentLevelFile = std::function<std::string()>;

    explicit TSoundManager(TCurrentLevelFile vCurrentLevelFile = {});
    // Stops and releases one-shots, loops and preloaded sounds.
    ~TSoundManager();
    TSoundManager(const TSoundManager&) = delete;
    TSoundManager& operator=(const TSoundManager&) = delete;

    // The thread that owns the lists (the one that created the manager unless told otherwise).
    void SetMainThread(std::thread::id vThread) { m_MainThread = vThread; }

    // Loops. The manager owns a sound given by unique_ptr and frees it once it has ended and
    // left the loops; a borrowed sound (a preloaded one) is never freed here.
    bool AddLoopingSound(std::string_view vSoundName, std::unique_ptr<TSoundWrp> vSound);
    bool AddLoopingSound(std::string_view vSoundName, TSoundWrp* vSound);
    TSoundWrp* GetLoopingSound(std::string_view vSoundName);
    // Drops the entry; the sound is neither stopped nor freed here.
    void RemoveLoopingSound(std::string_view vSoundName);
    bool IsLoopingSoundPlaying(std::string_view vSoundName);
    void ResumeLoopingSound(std::string_view vSoundName);
    void ClearLoopingSounds();
    void SetVolume(float v);

    // One-shots.
    void PlayOneShotSound(std::string_view vName, float vVolume);
    TSoundWrp* GetOneShotSound(std::string_view vName);
    void PauseOneShotSound(std::string_view vName);
    void ResumeOneShotSound(std::string_view vName);
    void StopOneShotSound(std::string_view vName);
    void ClearOneShotSounds();

    // Preloading. vLevelID is a screen-set file name; only its name without folder counts.
    void AddPreloadedSound(std::string_view vSoundName, std::string_view vLevelID,
                           std::unique_ptr<TSoundWrp> vSound);
    TSoundWrp* GetPreloadedSound(std::string_view vSoundName, std::string_view vLevelID);
    void ClearPreloadedSounds(std::string_view vLevelID);
    void ClearAllPreloadedSounds();

    // Focus and the title return.
    void GlobalPauseAll();
    void GlobalResumeAll();
    void GlobalStopAll(float vFadeOutTime);

    // Frees the sounds that have ended and belong to no list any more (main thread).
    void CollectFinishedSounds();

    // Sizes, for tests and the diagnostic overlay.
    int LoopingSoundCount();
    int OneShotSoundCount();
    int PreloadedSoundCount();
    int OwnedSoundCount() const { return static_cast<int>(m_Owned.size()); }

    const TLifeToken& GetLifeToken() const { return m_LifeToken; }

  private:
    using TLevelSounds = tStringHash<std::unique_ptr<TSoundWrp>>;
    struct TAddPreload {
        std::string Name, Level;
        std::unique_ptr<TSoundWrp> Sound;
    };
    struct TClearPreload {
        std::string Level;
    };
    using THandOver = std::variant<TAddPreload, TClearPreload>;

    bool OnMainThread() const { return std::this_thread::get_id() == m_MainThread; }
    // Carries out what the loading thread handed over.
    void TakeHandedOver();
    void AddPreloadedNow(const std::string& vSoundName, const std::string& vLevel,
                         std::unique_ptr<TSoundWrp> vSound);
    void ClearPreloadedNow(const std::string& vLevel);

    TSoundWrp* Own(std::unique_ptr<TSoundWrp> vSound);
    void OnOneShotStop(TSoundWrp* vSound);
    void OnLoopStop(TSoundWrp* vSound);
    void RemoveOneShot(const TSoundWrp* vSound);
    void ForgetSound(const TSoundWrp* vSound);
    // Loops and one-shots as they are now; walks use these so that sounds ending meanwhile
    // cannot disturb them.
    std::vector<TSoundWrp*> Loops();
    std::vector<TSoundWrp*> AllPlayingOrPaused();

    tStringHash<TSoundWrp*> m_loopingSounds{false, 20};
    std::vector<TSoundWrp*> m_oneShotSounds;
    tStringHash<std::unique_ptr<TLevelSounds>> m_preLoadedSounds{false, 20};

    std::unordered_map<const TSoundWrp*, std::unique_ptr<TSoundWrp>> m_Owned;
    std::vector<std::unique_ptr<TSoundWrp>> m_Released;

    TCurrentLevelFile m_CurrentLevelFile;
    std::thread::id m_MainThread = std::this_thread::get_id();
    std::mutex m_HandOverLock;
    std::vector<THandOver> m_HandedOver;
    TLifeToken m_LifeToken;
};

// The level file's name without its folder ("data\levels\Farm.level" -> "Farm.level").
std::string LevelFileKey(std::string_view vLevelID);
