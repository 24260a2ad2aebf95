#pragma once
// The level cache: one entry per screen-set file holding its decoded pictures, filled by the
// one background loading thread, and the waiting frame shown while the player waits for an
// entry. The thread also runs the one-off jobs of the screen flow (start-up, a saved game's
// screen set, creating a profile), which their owners install with SetLoadingJob.
//
// Used from both threads. The loading thread reads files and decodes pixels into entries that
// are not live and not yet loaded; it touches no device, script, node tree or shared registry.
// The list of entries and every entry's flags are guarded by one lock (levelCacheCS); the
// thread works on a snapshot of shared pointers, so the main thread may append or drop entries
// while it runs. Uploads, script compilation and everything the player sees happen on the main
// thread in LoadLevelData. The least recently used entries are dropped when the decoded bytes
// would exceed the budget (and, as before, when the process uses half the physical memory).

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/render/sprite.h"
#include "world/level_records.h"

// Jobs of the loading thread (the screen-flow numbers of the screens they lead to).
inline constexpr int LOADING_JOB_GAMESTART = 100;
inline constexpr int LOADING_JOB_GAME_LOADED = 106;
inline constexpr int LOADING_JOB_CREATEPROFILE = 110;
inline constexpr int LOADING_JOB_BGLOADINGLEVELS = 2000;

// Default budget of decoded picture bytes (about fourteen full-screen screen sets of 12
// pictures); the setting "LevelCacheMegabytes" of GameSettings.ini replaces it.
inline constexpr int64_t DEFAULT_LEVEL_CACHE_BUDGET = int64_t{512} * 1024 * 1024;

struct TLevelDisplayStuff {
    int64_t loadChrono = 0;     // ms of the last use; drives eviction
    std::string levelFilename;  // the key
    // Flags below are read and written under levelCacheCS.
    bool loaded = false;        // the pictures are decoded into memory
    bool loading = false;       // the thread is decoding them now
    bool loadedInVRAM = false;  // uploaded: this is the live entry
    bool mustBeRemoved = false;
    bool urgent = false;  // the player waits for it: decode on every core
    int nbVisuals = 0;
    std::vector<TLevelVisual> visualFilenames;
    // Touched by the thread only while `loading`; by the main thread only once `loaded`.
    std::vector<TSprite> visual;
    int64_t decodedBytes = 0;
};

std::mutex& levelCacheCS();

// --- The cache (main thread) ---------------------------------------------------------------

void CreateLevelCache();
// The entry for a screen-set file, made (unloaded) when there is none. Starts the cache job
// when asked and the game runs.
std::shared_ptr<TLevelDisplayStuff> addLevelCache(const std::string& fileName,
                                                  bool mustLaunchLoadingThread);
void removeLevelFromCache(const std::string& fileName);
void clearLevelCache();
void ClearLevelData();
// Makes the current screen set's entry live: waits (painting the waiting frame) until its
// pictures are decoded, uploads them and compiles the item scripts. False (logged) when the
// wait was given up because the loading thread failed or stopped without loading it.
bool LoadLevelData(const std::string& path);
// Queues the screen sets adjacent to the current location (`adjacentFiles`) and enforces the
// memory rules.
void updateLevelCache(const std::vector<std::string>& adjacentFiles);

// Entries in the cache, the decoded bytes they hold, and the budget.
std::size_t LevelCacheCount();
int64_t LevelCacheDecodedBytes();
void SetLevelCacheBudget(int64_t bytes);
int64_t GetLevelCacheBudget();
// Entry lookup (tests, the waiting frame's debug text).
std::shared_ptr<TLevelDisplayStuff> FindLevelCacheEntry(const std::string& fileName);

// --- The loading thread --------------------------------------------------------------------

// Installs the work of a one-off job (start-up, saved game, profile creation).
void SetLoadingJob(int job, std::function<void()> work);
// Starts the thread for a job. False (logged "THREAD ALREADY RUNNING, EXITING") while it runs.
bool LaunchLoadingThread(int job);
bool isLoadingThreadRunning();
int LoadingThreadJob();
// Blocks until the thread is idle.
void WaitForLoadingThread();
// The text of the last job's failure, taken once by the main thread ("" when none).
std::string TakeLoadingThreadFailure();
// Threads used to decode one screen set's pictures while the player waits (all cores).
void SetDecodeThreadCount(int threads);
int GetDecodeThreadCount();

// --- Hooks for the world above and for tests ------------------------------------------------

struct TLevelCacheHooks {
    // Whether the game is running (the cache job is not started before).
    std::function<bool()> isInGame;
    // One frame of the waiting screen; the default paints the spinner (see waiting_frame.h).
    std::function<void()> waitingFrame;
    // Milliseconds now (eviction order). Default: the frame clock's ticks.
    std::function<int64_t()> now;
    // Process resident bytes and physical memory (the half-of-memory rule).
    std::function<int64_t()> residentBytes;
    std::function<int64_t()> physicalBytes;
    // Main thread, after the pictures of the live entry are uploaded: compile the scripts,
    // load close-ups and the like.
    std::function<void(const std::string& path)> afterLevelDataLoaded;
    // Loading thread, before an entry's pictures are decoded (tests make the job fail here).
    std::function<void(const std::string& file)> beforeDecode;
};
TLevelCacheHooks& LevelCacheHooks();

// Decodes pictures into `visual` (same size as `names`) on `threads` threads; a picture that
// is missing or corrupt is logged and left empty. On-demand pictures are skipped. Returns the
// decoded bytes. Exposed for the benchmark.
int64_t DecodeVisualPool(const std::vector<TLevelVisual>& names, std::vector<TSprite>& visual,
                         int threads);
