/*
 * Keeps decoded picture pools of screen sets in a shared list of entries keyed by file name, and
 * feeds them to the live display. addLevelCache and updateLevelCache add entries by reading only
 * each file's visual-pool header. One background loading thread then runs passes over a snapshot
 * of the list: it decodes pictures, keeps a byte budget by evicting the least recently used
 * entries, and drops entries marked for removal. LoadLevelData marks an entry urgent, waits for
 * that thread, uploads its pictures and makes it live. levelCacheCS guards the list and every
 * entry's flags; isRunningCS guards the thread's running flag and failure text.
 */
#include "world/level_cache.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <map>
#include <thread>

#include "base/clock.h"
#include "base/log.h"
#include "platform/archive/packer.h"
#include "world/level_codec.h"
#include "world/level_display.h"

namespace {

constexpr const char* ORIGIN = "LevelCache";
constexpr const char* THREAD_ORIGIN = "LoadingThread";

// State of the one loading thread: job holds the last launched job id, jobs maps other ids to
// their work, and a decodeThreads of 0 means the hardware's core count.
struct TLoadingThread {
    std::thread thread;
    std::mutex isRunningCS;
    std::condition_variable idle;
    bool isRunning = false;  // under isRunningCS
    std::atomic<int> job{0};
    std::string failure;  // under isRunningCS
    std::map<int, std::function<void()>> jobs;
    std::atomic<int> decodeThreads{0};

    // Joins at static destruction, so a job still running at exit is waited for; destroying a
    // joinable std::thread would terminate the process.
    ~TLoadingThread() {
        if (thread.joinable()) thread.join();
    }
};

TLoadingThread& T() {
    static TLoadingThread module;
    return module;
}

struct TCache {
    std::vector<std::shared_ptr<TLevelDisplayStuff>> entries;  // under levelCacheCS
    std::atomic<int64_t> decodedBytes{0};
    std::atomic<int64_t> budget{DEFAULT_LEVEL_CACHE_BUDGET};
};

TCache& C() {
    static TCache cache;
    return cache;
}

int64_t Now() {
    const auto& hook = LevelCacheHooks().now;
    return hook ? hook() : static_cast<int64_t>(GetTicks());
}

// With no hook installed the game counts as not running, so addLevelCache and updateLevelCache
// never start the loading thread.
bool InGame() {
    const auto& hook = LevelCacheHooks().isInGame;
    return hook && hook();
}

const char* Flag(bool value) {
    return value ? "TRUE" : "FALSE";
}

std::string Number(int64_t value) {
    return std::to_string(value);
}

int64_t SpriteBytes(const TSprite& sprite) {
    return static_cast<int64_t>(sprite.ColorData.size() + sprite.AlphaData.size());
}

// The picture pool named by a screen-set file; empty (logged) when it cannot be read.
std::vector<TLevelVisual> ReadVisualPool(const std::string& fileName) {
    std::vector<TLevelVisual> visuals;
    const std::string path = pck_LoadFile(fileName);
    std::ifstream in(path, std::ios::binary);
    if (path.empty() || !in) {
        Log.LogError("Level cache: cannot open screen set " + fileName, ORIGIN);
        return visuals;
    }
    // Only the header up to LEVEL_VISUAL_POOL_END is read; gcount shrinks the buffer for a shorter
    // file, so the decoder sees only bytes that were read.
    std::vector<uint8_t> head(LEVEL_VISUAL_POOL_END);
    in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    try {
        DecodeLevelVisuals(head, visuals);
    } catch (const std::exception& error) {
        Log.LogError("Level cache: screen set " + fileName + " refused: " + error.what(), ORIGIN);
        // A refused file leaves an empty pool, so its entry has nothing to decode and still
        // becomes loaded.
        visuals.clear();
    }
    return visuals;
}

// Releases an entry's pixels (its textures too, when it was live).
void ReleasePictures(TLevelDisplayStuff& entry) {
    // The caller holds levelCacheCS. The entry's bytes leave the cache total here, and zeroing
    // them means a second release subtracts nothing.
    for (TSprite& sprite : entry.visual) DisposeSpriteDetailed(sprite, true, true);
    C().decodedBytes -= entry.decodedBytes;
    entry.decodedBytes = 0;
    entry.loaded = false;
    entry.loadedInVRAM = false;
}

std::vector<std::shared_ptr<TLevelDisplayStuff>> Snapshot() {
    // The copy lets the thread walk the list without the lock while it decodes; entries added
    // later wait for the next pass.
    std::lock_guard lock(levelCacheCS());
    return C().entries;
}

void EraseEntry(const std::shared_ptr<TLevelDisplayStuff>& entry) {
    auto& list = C().entries;
    list.erase(std::remove(list.begin(), list.end(), entry), list.end());
}

// Drops least recently used entries (never the live one, one being loaded or one the player
// waits for) until `incoming` more bytes fit in the budget. Under levelCacheCS.
bool MakeRoom(int64_t incoming, const TLevelDisplayStuff* keep) {
    auto& cache = C();
    // Example: with a budget of 100, 80 decoded and 30 incoming exceed it, so the oldest eligible
    // entry, say of 25 bytes, goes and 55 plus 30 fits. Unloaded and loading entries are skipped
    // because the total holds none of their bytes, and with no candidate left the function returns
    // false.
    while (cache.decodedBytes + incoming > cache.budget) {
        std::shared_ptr<TLevelDisplayStuff> victim;
        for (const auto& entry : cache.entries) {
            if (entry.get() == keep || !entry->loaded || entry->loadedInVRAM || entry->loading ||
                entry->urgent) {
                continue;
            }
            if (!victim || entry->loadChrono < victim->loadChrono) victim = entry;
        }
        if (!victim) return false;
        Log.LogStatus("Level cache: evicting " + victim->levelFilename, ORIGIN);
        ReleasePictures(*victim);
        EraseEntry(victim);
    }
    return true;
}

int CoreCount() {
    const int configured = T().decodeThreads.load();
    if (configured > 0) return configured;
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

// One entry, decoded on the thread and attached under the lock if it fits.
void LoadEntry(const std::shared_ptr<TLevelDisplayStuff>& entry, int j, int n) {
    bool urgent = false;
    {
        std::lock_guard lock(levelCacheCS());
        // Loaded entries and those marked for removal are skipped. Setting loading makes removal
        // and eviction defer to this thread instead of freeing pictures under it.
        if (entry->loaded || entry->mustBeRemoved) return;
        entry->loading = true;
        // Read once here to choose the decoder count; the fit check below rereads the flag, since
        // LoadLevelData may set it during the decode.
        urgent = entry->urgent;
    }
    Log.LogStatus("THREAD : level in cache #" + Number(j) + ":" + entry->levelFilename,
                  THREAD_ORIGIN);
    Log.LogStatus("THREAD : Loading " + entry->levelFilename, THREAD_ORIGIN);
    (void)n;
    if (LevelCacheHooks().beforeDecode) {
        // A failure here must leave the entry loadable again by a later job.
        struct TUnmark {
            const std::shared_ptr<TLevelDisplayStuff>& entry;
            bool done = false;
            // Clears loading only when beforeDecode threw; on success done is set and loading
            // stays on through the decode.
            ~TUnmark() {
                if (done) return;
                std::lock_guard lock(levelCacheCS());
                entry->loading = false;
            }
        } unmark{entry};
        LevelCacheHooks().beforeDecode(entry->levelFilename);
        unmark.done = true;
    }
    // In the background one decoder is enough and leaves the cores to the game.
    const int64_t bytes =
        DecodeVisualPool(entry->visualFilenames, entry->visual, urgent ? CoreCount() : 1);
    // The decode ran without the lock; from here the flags, the budget total and the list change
    // together.
    std::lock_guard lock(levelCacheCS());
    entry->loading = false;
    entry->decodedBytes = bytes;
    // MakeRoom excludes this entry, whose bytes join the total only below, so only other entries
    // are evicted.
    const bool fits = MakeRoom(bytes, entry.get());
    if (!fits && !entry->urgent) {
        Log.LogWarning("Level cache: " + entry->levelFilename +
                           " does not fit in the cache budget and is dropped",
                       THREAD_ORIGIN);
        for (TSprite& sprite : entry->visual) DisposeSpriteDetailed(sprite, true, false);
        entry->decodedBytes = 0;
        // An erased entry no longer counts in PassDone, so it does not hold up the pass.
        EraseEntry(entry);
        return;
    }
    if (!fits) {
        Log.LogWarning("Level cache: " + entry->levelFilename +
                           " alone exceeds the cache budget; kept because it is needed now",
                       THREAD_ORIGIN);
    }
    // An urgent entry that does not fit is still counted, so the total can stay above the budget
    // until later evictions.
    C().decodedBytes += bytes;
    entry->loaded = true;
    Log.LogStatus("THREAD : Level " + entry->levelFilename + " Loaded", THREAD_ORIGIN);
}

void RemoveMarked(const std::shared_ptr<TLevelDisplayStuff>& entry) {
    std::lock_guard lock(levelCacheCS());
    if (!entry->mustBeRemoved || entry->loadedInVRAM) return;
    Log.LogStatus("THREAD : removing " + entry->levelFilename, THREAD_ORIGIN);
    ReleasePictures(*entry);
    entry->mustBeRemoved = false;
    EraseEntry(entry);
    Log.LogStatus("THREAD : level removed", THREAD_ORIGIN);
}

bool PassDone() {
    std::lock_guard lock(levelCacheCS());
    for (const auto& entry : C().entries) {
        // A pass is complete only when every entry is loaded and none awaits removal; an entry
        // added or marked during the pass makes the job loop.
        if (!entry->loaded || entry->mustBeRemoved) return false;
    }
    return true;
}

void CacheJob() {
    Log.LogStatus("THREAD : starting loading cache levels", THREAD_ORIGIN);
    for (int pass = 0;; ++pass) {
        const auto entries = Snapshot();
        const int n = static_cast<int>(entries.size());
        for (int j = 0; j < n; ++j) {
            RemoveMarked(entries[j]);
            LoadEntry(entries[j], j, n);
        }
        if (PassDone()) break;
        // An entry that cannot load (an unreadable file has no pictures, so it still loads)
        // never stops the pass; a second pass picks up entries added meanwhile.
        Log.LogStatus("THREAD : BG LOADING THREAD LOOPING !", THREAD_ORIGIN);
        if (pass > 1000) {
            throw std::runtime_error("the cache job does not converge");
        }
    }
}

void ThreadBody(int job) {
    auto& t = T();
    Log.LogStatus("**** Loading Threaded Launched " + Number(job), THREAD_ORIGIN);
    // While the thread decodes a file it extracted, the main thread's own requests must not
    // delete it: extracts stay until the job is over, then go.
    pck_SetAutoDelete(false);
    // Whatever happens in the job, the flag is cleared and the main thread told.
    struct TClearRunning {
        ~TClearRunning() {
            pck_SetAutoDelete(true);
            pck_PurgeFiles();
            auto& thread = T();
            {
                std::lock_guard lock(thread.isRunningCS);
                thread.isRunning = false;
            }
            thread.idle.notify_all();
            Log.LogStatus("***** Loading Threaded Finished", THREAD_ORIGIN);
        }
    } clearRunning;
    std::string failure;
    try {
        if (job == LOADING_JOB_BGLOADINGLEVELS) {
            CacheJob();
        } else {
            auto found = t.jobs.find(job);
            if (found != t.jobs.end() && found->second) found->second();
        }
    } catch (const std::exception& error) {
        failure = error.what();
    } catch (...) {
        failure = "unknown failure";
    }
    // The failure is stored before clearRunning's destructor clears isRunning at scope exit. A
    // caller that finds the thread stopped, as LoadLevelData does, therefore already sees why.
    if (!failure.empty()) {
        Log.LogError("THREAD : job " + Number(job) + " failed: " + failure, THREAD_ORIGIN);
        std::lock_guard lock(t.isRunningCS);
        t.failure = "job " + Number(job) + " failed: " + failure;
    }
}

void StartCacheJobIfIdle(const char* reason) {
    // LaunchLoadingThread checks the flag again under its own lock, so a thread starting in
    // between only makes that launch log an error and return false.
    if (isLoadingThreadRunning()) {
        Log.LogStatus("Cannot Start Thread: Thread Running (but it should not matter)", ORIGIN);
        return;
    }
    Log.LogStatus(reason, ORIGIN);
    LaunchLoadingThread(LOADING_JOB_BGLOADINGLEVELS);
}

int64_t ResidentBytes() {
    const auto& hook = LevelCacheHooks().residentBytes;
    if (hook) return hook();
    // The second field of statm is the resident page count, so 50000 pages of 4096 bytes give
    // 204800000 bytes. An unreadable file leaves 0, which keeps the process under the threshold.
    std::ifstream statm("/proc/self/statm");
    int64_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

int64_t PhysicalBytes() {
    const auto& hook = LevelCacheHooks().physicalBytes;
    if (hook) return hook();
    return static_cast<int64_t>(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGESIZE);
}

// The old rule: when the process holds half the machine, drop the least recently used entry.
void EvictForProcessMemory() {
    // Example: with 8 GiB of physical memory the rule acts from 4 GiB resident. At most one entry
    // goes per call.
    if (ResidentBytes() < PhysicalBytes() / 2) return;
    std::lock_guard lock(levelCacheCS());
    std::shared_ptr<TLevelDisplayStuff> victim;
    for (const auto& entry : C().entries) {
        // Unlike MakeRoom, this also picks entries not yet loaded, which are simply dropped from
        // the list.
        if (entry->loadedInVRAM || entry->mustBeRemoved || entry->urgent) continue;
        if (!victim || entry->loadChrono < victim->loadChrono) victim = entry;
    }
    if (!victim) return;
    if (victim->loading) {
        // The loading thread holds its pictures now; RemoveMarked drops the entry on a later pass.
        victim->mustBeRemoved = true;
        return;
    }
    ReleasePictures(*victim);
    EraseEntry(victim);
}

}  // namespace

// std::mutex is not recursive, so functions here release it before calling one that locks it, as
// clearLevelCache does before CreateLevelCache.
std::mutex& levelCacheCS() {
    static std::mutex mutex;
    return mutex;
}

TLevelCacheHooks& LevelCacheHooks() {
    static TLevelCacheHooks hooks;
    return hooks;
}

int64_t DecodeVisualPool(const std::vector<TLevelVisual>& names, std::vector<TSprite>& visual,
                         int threads) {
    // Sizing first keeps one sprite per name at the same index, so a visual id indexes both
    // vectors.
    visual.resize(names.size());
    std::atomic<std::size_t> next{0};
    std::atomic<int64_t> bytes{0};
    const auto work = [&] {
        // Each worker claims the next index from the shared counter, so every name is decoded by
        // exactly one thread, whatever the thread count.
        for (std::size_t v = next++; v < names.size(); v = next++) {
            const TLevelVisual& name = names[v];
            // Load-on-demand main layers, sprites that already have pixels and names without a
            // file are skipped. A second call fills only what is missing, and the result counts
            // only pictures decoded in this call.
            if (name.isMainLayerVisualToLoadOnDemand || visual[v].HasPixels()) continue;
            const std::string file = name.filename.Str();
            if (file.empty()) continue;
            if (!LoadSpriteWithoutRefreshing(file, {}, visual[v])) {
                Log.LogError("Level cache: picture missing or corrupt: " + file, THREAD_ORIGIN);
                continue;
            }
            bytes += SpriteBytes(visual[v]);
        }
    };
    // The worker count lies between 1 and the number of names: 8 threads for 3 names give 3
    // workers, two spawned plus the calling thread.
    const int count = std::clamp(threads, 1, std::max(1, static_cast<int>(names.size())));
    std::vector<std::thread> pool;
    for (int i = 1; i < count; ++i) pool.emplace_back(work);
    work();
    for (std::thread& thread : pool) thread.join();
    return bytes;
}

void CreateLevelCache() {
    std::lock_guard lock(levelCacheCS());
    C().entries.clear();
    C().decodedBytes = 0;
    // The live display gets a fresh, empty entry marked loaded and kept outside the list, so no
    // eviction touches it and LevelVisual finds no pictures.
    levelDisplay.entry = std::make_shared<TLevelDisplayStuff>();
    levelDisplay.entry->loaded = true;
}

std::shared_ptr<TLevelDisplayStuff> addLevelCache(const std::string& fileName,
                                                  bool mustLaunchLoadingThread) {
    Log.LogStatus("Check For Level In Cache:" + fileName, ORIGIN);
    std::shared_ptr<TLevelDisplayStuff> entry = FindLevelCacheEntry(fileName);
    if (entry) {
        Log.LogStatus("found in cache list", ORIGIN);
        bool loaded;
        {
            std::lock_guard lock(levelCacheCS());
            // A hit counts as a use for the recency order and cancels a pending removal.
            entry->loadChrono = Now();
            entry->mustBeRemoved = false;
            loaded = entry->loaded;
        }
        if (loaded) {
            Log.LogStatus("It is in cache and loaded,exiting addLevelCache()", ORIGIN);
        } else if (InGame() && mustLaunchLoadingThread) {
            Log.LogStatus("Level In Cache, not Loaded", ORIGIN);
            StartCacheJobIfIdle("Launch loading Thread: All Level Cache");
        } else {
            Log.LogStatus(std::string("Cannot Start Thread: isInGame=") + Flag(InGame()) +
                              " mustLaunchLoadingThread=" + Flag(mustLaunchLoadingThread),
                          ORIGIN);
        }
        return entry;
    }
    Log.LogStatus("Level Not In Cache", ORIGIN);
    entry = std::make_shared<TLevelDisplayStuff>();
    entry->levelFilename = fileName;
    if (!fileName.empty()) {
        // The header is read outside the lock, before the entry joins the list; an empty file name
        // gives an entry with no visuals.
        entry->visualFilenames = ReadVisualPool(fileName);
        entry->nbVisuals = static_cast<int>(entry->visualFilenames.size());
        Log.LogStatus("Create Visuals", ORIGIN);
    }
    Log.LogStatus("Add level to cache list", ORIGIN);
    {
        std::lock_guard lock(levelCacheCS());
        entry->loadChrono = Now();
        C().entries.push_back(entry);
    }
    if (InGame() && mustLaunchLoadingThread && !isLoadingThreadRunning()) {
        Log.LogStatus("Launch loading thread", ORIGIN);
        LaunchLoadingThread(LOADING_JOB_BGLOADINGLEVELS);
    }
    return entry;
}

void removeLevelFromCache(const std::string& fileName) {
    Log.LogStatus("Removing level from cache", ORIGIN);
    if (fileName.empty()) return;
    std::shared_ptr<TLevelDisplayStuff> entry = FindLevelCacheEntry(fileName);
    if (!entry) return;
    std::lock_guard lock(levelCacheCS());
    if (entry == levelDisplay.entry) {
        Log.LogStatus("Purging CURRENT levelDisplay", ORIGIN);
        // The pixels stay for a quick return; only the textures go.
        for (TSprite& sprite : entry->visual) DisposeSpriteDetailed(sprite, false, true);
        // Clearing loadedInVRAM makes the entry evictable again while it stays in the list.
        entry->loadedInVRAM = false;
        return;
    }
    Log.LogStatus("Purging other levelDisplay", ORIGIN);
    if (entry->loading) {
        // The thread finishes it and then drops it.
        entry->mustBeRemoved = true;
        return;
    }
    ReleasePictures(*entry);
    EraseEntry(entry);
}

void clearLevelCache() {
    Log.LogStatus("Clear Level Cache Called", ORIGIN);
    // The thread must stop before pictures are released under it. CreateLevelCache takes
    // levelCacheCS itself, hence the separate block below.
    WaitForLoadingThread();
    Log.LogStatus("Clear Level Cache Finish Wait", ORIGIN);
    {
        std::lock_guard lock(levelCacheCS());
        for (const auto& entry : C().entries) ReleasePictures(*entry);
    }
    CreateLevelCache();
}

void ClearLevelData() {
    if (levelDisplay.entry) removeLevelFromCache(levelDisplay.entry->levelFilename);
}

void updateLevelCache(const std::vector<std::string>& adjacentFiles) {
    Log.LogStatus("Update Level Cache Called", ORIGIN);
    for (const std::string& file : adjacentFiles) {
        // Memory is checked before each add, so a long list can evict between additions; the
        // thread is launched once at the end rather than per file.
        EvictForProcessMemory();
        addLevelCache(file, false);
    }
    if (InGame() && !isLoadingThreadRunning()) LaunchLoadingThread(LOADING_JOB_BGLOADINGLEVELS);
}

bool LoadLevelData(const std::string& path) {
    Log.LogStatus("Clear Level Data", "LoadLevel");
    ClearLevelData();
    Log.LogStatus("AddLevel Cache", "LoadLevel");
    std::shared_ptr<TLevelDisplayStuff> entry = addLevelCache(path, true);
    {
        std::lock_guard lock(levelCacheCS());
        // Urgent spares the entry from both kinds of eviction and keeps it even over budget. A
        // decode of it that starts after this point uses CoreCount() threads.
        entry->urgent = true;
        entry->mustBeRemoved = false;
    }
    Log.LogStatus("Start Wait For Background Load", "LoadLevel");
    (void)TakeLoadingThreadFailure();
    for (;;) {
        {
            std::lock_guard lock(levelCacheCS());
            if (entry->loaded) break;
        }
        if (!isLoadingThreadRunning()) {
            // The thread ended without loading it: a failure, or the entry was added after its
            // last pass. Start it again once; a second failure gives up instead of waiting for
            // ever.
            const std::string failure = TakeLoadingThreadFailure();
            if (!failure.empty()) {
                Log.LogError("Level data not loaded, loading thread failed: " + failure,
                             "LoadLevel");
                std::lock_guard lock(levelCacheCS());
                entry->urgent = false;
                return false;
            }
            Log.LogStatus("Launch loading Thread: LoadLevelData", "LoadLevel");
            LaunchLoadingThread(LOADING_JOB_BGLOADINGLEVELS);
        }
        if (GetFixedFrameStep() > 0) {
            // Simulated time: the number of waiting frames would follow the loading thread's
            // real speed and shift every later frame of a scripted run, so none is shown.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } else if (LevelCacheHooks().waitingFrame) {
            LevelCacheHooks().waitingFrame();
        } else {
            DelayTicks(5);
        }
        std::lock_guard lock(levelCacheCS());
        // Checked each round: an entry erased from the list is never visited by a later pass, so
        // the wait ends with false instead of looping.
        if (std::find(C().entries.begin(), C().entries.end(), entry) == C().entries.end()) {
            Log.LogError("Level data not loaded: " + path + " left the cache", "LoadLevel");
            return false;
        }
    }
    Log.LogStatus("End Wait Loop", "LoadLevel");
    Log.LogStatus("Refresh Sprite Data " + path + " nmb Visuals = " + Number(entry->nbVisuals),
                  "LoadLevel");
    // Done without the lock: LoadEntry skips loaded entries, so the thread no longer writes these
    // sprites.
    for (TSprite& sprite : entry->visual) {
        if (sprite.HasPixels()) RefreshSpriteData(sprite);
    }
    {
        std::lock_guard lock(levelCacheCS());
        entry->urgent = false;
        entry->loadChrono = Now();
        // Marking it in VRAM shields it from eviction and from RemoveMarked until
        // removeLevelFromCache drops its textures.
        entry->loadedInVRAM = true;
    }
    levelDisplay.entry = entry;
    if (LevelCacheHooks().afterLevelDataLoaded) LevelCacheHooks().afterLevelDataLoaded(path);
    Log.LogStatus("Level data loaded", "LoadLevel");
    return true;
}

std::size_t LevelCacheCount() {
    std::lock_guard lock(levelCacheCS());
    return C().entries.size();
}

int64_t LevelCacheDecodedBytes() {
    return C().decodedBytes.load();
}

void SetLevelCacheBudget(int64_t bytes) {
    C().budget = bytes > 0 ? bytes : DEFAULT_LEVEL_CACHE_BUDGET;
}

int64_t GetLevelCacheBudget() {
    return C().budget.load();
}

std::shared_ptr<TLevelDisplayStuff> FindLevelCacheEntry(const std::string& fileName) {
    std::lock_guard lock(levelCacheCS());
    for (const auto& entry : C().entries) {
        if (entry->levelFilename == fileName) return entry;
    }
    return nullptr;
}

// LOADING_JOB_BGLOADINGLEVELS is handled by ThreadBody before the map is searched, so work
// registered under that id never runs.
void SetLoadingJob(int job, std::function<void()> work) {
    T().jobs[job] = std::move(work);
}

bool LaunchLoadingThread(int job) {
    auto& t = T();
    {
        std::lock_guard lock(t.isRunningCS);
        if (t.isRunning) {
            Log.LogError("THREAD ALREADY RUNNING, EXITING", "LaunchLoadingThread");
            return false;
        }
        // Set before the thread exists, so a second launch in between fails instead of starting a
        // second thread.
        t.isRunning = true;
    }
    // The previous thread has cleared its flag but may not have returned yet, and assigning to a
    // joinable std::thread would call std::terminate.
    if (t.thread.joinable()) t.thread.join();
    t.job = job;
    t.thread = std::thread(ThreadBody, job);
    return true;
}

bool isLoadingThreadRunning() {
    auto& t = T();
    std::lock_guard lock(t.isRunningCS);
    return t.isRunning;
}

int LoadingThreadJob() {
    return T().job.load();
}

void WaitForLoadingThread() {
    auto& t = T();
    std::unique_lock lock(t.isRunningCS);
    t.idle.wait(lock, [&t] { return !t.isRunning; });
}

std::string TakeLoadingThreadFailure() {
    auto& t = T();
    std::lock_guard lock(t.isRunningCS);
    return std::exchange(t.failure, {});
}

void SetDecodeThreadCount(int threads) {
    T().decodeThreads = threads;
}

int GetDecodeThreadCount() {
    return CoreCount();
}

TSprite* LevelVisual(int visualID) {
    const std::shared_ptr<TLevelDisplayStuff>& entry = levelDisplay.entry;
    if (!entry || visualID < 0 || visualID >= static_cast<int>(entry->visual.size())) {
        return nullptr;
    }
    // The live entry is loaded and the thread never writes a loaded entry's pictures.
    TSprite& sprite = entry->visual[static_cast<std::size_t>(visualID)];
    // Null also for a load-on-demand, missing or undecoded picture, besides an id outside the
    // pool.
    return sprite.HasPixels() ? &sprite : nullptr;
}
