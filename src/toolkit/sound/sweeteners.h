#pragma once
// Ambient sweeteners: occasional one-shot effects picked at random, by weight, for the screen
// set and location the player is in, spaced by a random delay. Read once from
// "data\Sweetners.ini"; afterwards only the timer moves (main thread).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/collections/string_hash.h"

class TIniFile;

struct TSoundSweetnerItem {
    std::string m_FilePath;
    float m_Weight = 1;
    int m_ScreenID = -1;  // location within the screen set; -1 for any
};

struct TSoundSweetnersLocation {
    int m_ID = 0;
    std::vector<TSoundSweetnerItem> m_SweetnerSounds;
    float m_TotalWeight = 0;
};

// Draws a real in [0, 1).
using TSweetnerRandom = std::function<double()>;

struct TSoundSweetnersSceneSet {
    std::string m_Name;
    float m_TotalWeight = 0;
    std::vector<TSoundSweetnerItem> m_SweetnerSounds;
    std::vector<TSoundSweetnersLocation> m_LocationSweetnerSounds;

    // The item to play at location vLocation, or null when there is none.
    const TSoundSweetnerItem* GetRandomSweenter(int vLocation,
                                                const TSweetnerRandom& vRandom) const;
    const TSoundSweetnersLocation* FindLocation(int vLocation) const;
};

// Where the player is: the current screen set's name and location.
struct TSweetnerPlace {
    std::string ScreenSet;
    int Location = -1;
};

struct TSweetnerHooks {
    std::function<TSweetnerPlace()> CurrentPlace;
    std::function<void(const std::string& vFilePath)> Play;  // a one-shot at volume 1
    TSweetnerRandom Random;                                  // a fresh generator when empty
};

inline constexpr float SWEETNER_MIN_DELAY = 5000;
inline constexpr float SWEETNER_MAX_DELAY = 10000;

class TSoundSweetnersManager {
  public:
    tStringHash<std::unique_ptr<TSoundSweetnersSceneSet>> m_SceneSetSweetners{false, 20};
    float m_TimeLeft = 0;
    float m_MinDelay = SWEETNER_MIN_DELAY;
    float m_MaxDelay = SWEETNER_MAX_DELAY;

    explicit TSoundSweetnersManager(TSweetnerHooks vHooks);

    // Logs, reads "data\Sweetners.ini" through the archive (a missing file gives the default
    // delays and no sweeteners) for the given screen sets, and starts the timer.
    void Create(const std::vector<std::string>& vScreenSetNames);
    // The same from an INI already read. Bad values are logged and read as their defaults.
    void Read(const TIniFile& vIni, const std::vector<std::string>& vScreenSetNames);

    // Counts down by the frame's milliseconds; plays one and restarts the timer at 0.
    void Update(float vElapsed);
    void ResetTimer();
    void PlaySweetner();

  private:
    void ReadScreenSet(const TIniFile& vIni, const std::string& vName);

    TSweetnerHooks m_Hooks;
};
