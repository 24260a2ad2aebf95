// The level cache on generated screen sets: pictures decoded on the loading thread, missing
// and corrupt pictures, the byte budget with least-recently-used eviction, and a failing job
// that must not leave the game waiting.

#include "world/level_cache.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/archive/data_names.h"
#include "world/level_display.h"
#include "world/level_file.h"

namespace fs = std::filesystem;

namespace {

// Every test picture is 32 by 32 RGBA, so PICTURE_BYTES is 32 * 32 * 4 = 4096. The byte counts of
// the tests are multiples of this.
constexpr int SIDE = 32;
constexpr int64_t PICTURE_BYTES = SIDE * SIDE * 4;

// Writes a solid picture whose red channel is `shade`, so pictures differ from one another. A
// failed ASSERT returns from this function early.
void WritePng(const fs::path& path, uint8_t shade) {
    fs::create_directories(path.parent_path());
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, SIDE, SIDE, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(s, nullptr);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, shade, 10, 20, 255));
    ASSERT_EQ(IMG_SavePNG(s, path.c_str()), 0);
    SDL_FreeSurface(s);
}

// Points the application folder at a fresh temp folder and creates the cache. It installs hooks:
// isInGame is always true, and now returns a counter that rises on every call. waitingFrame
// records the peak decoded bytes and pauses 2 ms.
class LevelCache : public ::testing::Test {
  protected:
    void SetUp() override {
        m_Previous = lumora::ApplicationFolder();
        // The folder name comes from this fixture's address, so two live fixtures get different
        // folders.
        m_Root = fs::temp_directory_path() /
                 ("level-cache-" + std::to_string(reinterpret_cast<uintptr_t>(this)));
        fs::remove_all(m_Root);
        lumora::SetApplicationFolder(m_Root);
        CreateLevelCache();
        LevelCacheHooks().isInGame = [] { return true; };
        LevelCacheHooks().now = [this] { return ++m_Now; };
        LevelCacheHooks().waitingFrame = [this] {
            m_MaxBytes = std::max(m_MaxBytes, LevelCacheDecodedBytes());
            SDL_Delay(2);
        };
    }
    // Waits for the loading thread before clearing the cache, so the clear runs only once no job
    // is running. It then restores the hooks, the budget and the application folder that SetUp
    // changed.
    void TearDown() override {
        WaitForLoadingThread();
        clearLevelCache();
        levelDisplay.entry.reset();
        LevelCacheHooks() = {};
        SetLevelCacheBudget(DEFAULT_LEVEL_CACHE_BUDGET);
        lumora::SetApplicationFolder(m_Previous);
        fs::remove_all(m_Root);
    }
    // A screen set whose pool names `pictures` (data names under data\art); each listed
    // picture that is not "missing" or "corrupt" is written.
    std::string MakeScreenSet(const std::string& name, const std::vector<std::string>& pictures) {
        auto lvl = std::make_unique<TLevelCoreStuff>();
        lvl->nbVisuals = static_cast<int>(pictures.size());
        for (std::size_t v = 0; v < pictures.size(); ++v) {
            const std::string dataName = "data\\art\\" + pictures[v] + ".png";
            lvl->visual[v].key.key = pictures[v];
            lvl->visual[v].filename = dataName;
            const fs::path file = m_Root / "data" / "art" / (pictures[v] + ".png");
            if (pictures[v].starts_with("corrupt")) {
                fs::create_directories(file.parent_path());
                std::ofstream(file) << "not a picture";
            } else if (!pictures[v].starts_with("missing")) {
                WritePng(file, static_cast<uint8_t>(v * 40));
            }
        }
        const std::string dataName = "data\\levels\\" + name + ".level";
        fs::create_directories(m_Root / "data" / "levels");
        EXPECT_TRUE(WriteScreenSetFile(m_Root / "data" / "levels" / (name + ".level"), *lvl));
        return dataName;
    }
    // Records the peak once more after the job ends, since waitingFrame may not have run for the
    // last decode.
    void WaitIdle() {
        WaitForLoadingThread();
        m_MaxBytes = std::max(m_MaxBytes, LevelCacheDecodedBytes());
    }

    fs::path m_Root;
    fs::path m_Previous;
    // The clock starts at 1000 and each call of the now hook adds 1, which gives a strict order of
    // use.
    int64_t m_Now = 1000;
    // The largest decoded total seen by waitingFrame or WaitIdle.
    int64_t m_MaxBytes = 0;
};

TEST_F(LevelCache, MissingAndCorruptPicturesLeaveTheRestShown) {
    const std::string file = MakeScreenSet("a", {"good", "missing1", "corrupt1", "also_good"});
    ASSERT_TRUE(LoadLevelData(file));
    EXPECT_NE(LevelVisual(0), nullptr);
    EXPECT_EQ(LevelVisual(1), nullptr);
    EXPECT_EQ(LevelVisual(2), nullptr);
    ASSERT_NE(LevelVisual(3), nullptr);
    EXPECT_EQ(LevelVisual(3)->Width, SIDE);
    // Index 4 is past the four visuals of the pool.
    EXPECT_EQ(LevelVisual(4), nullptr);
    // Only "good" and "also_good" decode, so the total is 2 * 4096 = 8192 bytes.
    EXPECT_EQ(LevelCacheDecodedBytes(), 2 * PICTURE_BYTES);
}

TEST_F(LevelCache, AnUnreadableScreenSetLoadsWithoutPictures) {
    fs::create_directories(m_Root / "data" / "levels");
    std::ofstream(m_Root / "data" / "levels" / "broken.level") << "short";
    // Both a five-byte file and a file that does not exist still report success. They leave no
    // picture and no decoded bytes.
    EXPECT_TRUE(LoadLevelData("data\\levels\\broken.level"));
    EXPECT_EQ(LevelVisual(0), nullptr);
    EXPECT_TRUE(LoadLevelData("data\\levels\\absent.level"));
    EXPECT_EQ(LevelCacheDecodedBytes(), 0);
}

TEST_F(LevelCache, TwoRequestsMakeOneEntry) {
    const std::string file = MakeScreenSet("a", {"p"});
    addLevelCache(file, false);
    addLevelCache(file, false);
    // The same name added twice makes one entry, and loading it afterwards does not add another.
    EXPECT_EQ(LevelCacheCount(), 1u);
    ASSERT_TRUE(LoadLevelData(file));
    EXPECT_EQ(LevelCacheCount(), 1u);
}

TEST_F(LevelCache, NeverHoldsMoreThanItsBudgetAndDropsTheLeastRecentlyUsed) {
    std::vector<std::string> files;
    for (const char* name : {"live", "b", "c", "d"}) {
        files.push_back(MakeScreenSet(name, {std::string(name) + "0", std::string(name) + "1"}));
    }
    // Room for the live screen set and one more.
    SetLevelCacheBudget(4 * PICTURE_BYTES + PICTURE_BYTES / 2);
    ASSERT_TRUE(LoadLevelData(files[0]));
    updateLevelCache({files[1]});
    WaitIdle();
    EXPECT_NE(FindLevelCacheEntry(files[1]), nullptr);
    updateLevelCache({files[2]});
    WaitIdle();
    updateLevelCache({files[3]});
    WaitIdle();
    // The peak seen at every waiting frame and after every job never passed the budget.
    EXPECT_LE(m_MaxBytes, GetLevelCacheBudget());
    EXPECT_NE(FindLevelCacheEntry(files[0]), nullptr) << "the live screen set stays";
    EXPECT_EQ(FindLevelCacheEntry(files[1]), nullptr) << "the oldest other one goes first";
    EXPECT_EQ(FindLevelCacheEntry(files[2]), nullptr);
    ASSERT_NE(FindLevelCacheEntry(files[3]), nullptr);
    // Going there: it is in memory already; the one left behind is kept for a quick return.
    ASSERT_TRUE(LoadLevelData(files[3]));
    EXPECT_NE(LevelVisual(1), nullptr);
    EXPECT_LE(LevelCacheDecodedBytes(), GetLevelCacheBudget());
}

TEST_F(LevelCache, AFailingJobIsReportedAndNothingWaitsForEver) {
    const std::string file = MakeScreenSet("a", {"p"});
    // Every decode throws, so the job fails partway through.
    LevelCacheHooks().beforeDecode = [](const std::string&) {
        throw std::runtime_error("disk on fire");
    };
    // The failure comes back as false, and the thread is already stopped, so the caller does not
    // wait.
    EXPECT_FALSE(LoadLevelData(file));
    EXPECT_FALSE(isLoadingThreadRunning());
    // The next attempt without the fault loads it.
    LevelCacheHooks().beforeDecode = nullptr;
    EXPECT_TRUE(LoadLevelData(file));
    EXPECT_NE(LevelVisual(0), nullptr);
}

// The job spins until `release` is set and then throws. That keeps the thread busy while a second
// launch is tried.
TEST_F(LevelCache, OneJobAtATimeAndFailuresReachTheMainThread) {
    std::atomic<bool> release{false};
    SetLoadingJob(LOADING_JOB_GAME_LOADED, [&release] {
        while (!release) SDL_Delay(1);
        throw std::runtime_error("cannot read the saved screen set");
    });
    ASSERT_TRUE(LaunchLoadingThread(LOADING_JOB_GAME_LOADED));
    EXPECT_TRUE(isLoadingThreadRunning());
    // A second launch is refused while a job runs, and the running job stays the one reported.
    EXPECT_FALSE(LaunchLoadingThread(LOADING_JOB_BGLOADINGLEVELS));
    EXPECT_EQ(LoadingThreadJob(), LOADING_JOB_GAME_LOADED);
    release = true;
    WaitForLoadingThread();
    EXPECT_FALSE(isLoadingThreadRunning());
    // The failure text is handed over once. Taking it again gives an empty string.
    EXPECT_NE(TakeLoadingThreadFailure().find("cannot read"), std::string::npos);
    EXPECT_EQ(TakeLoadingThreadFailure(), "");
    // Clears the job so the throwing lambda does not stay set after this test.
    SetLoadingJob(LOADING_JOB_GAME_LOADED, nullptr);
}

TEST_F(LevelCache, DecodingOnSeveralThreadsGivesTheSamePictures) {
    std::vector<TLevelVisual> names(6);
    for (int v = 0; v < 6; ++v) {
        const std::string base = "pic" + std::to_string(v);
        WritePng(m_Root / "data" / "art" / (base + ".png"), static_cast<uint8_t>(v * 30));
        names[v].filename = "data\\art\\" + base + ".png";
    }
    // Picture 4 is marked load-on-demand and is left undecoded. Five pictures decode, 5 * 4096 =
    // 20480 bytes, and picture 4 has no pixels in both runs.
    names[4].isMainLayerVisualToLoadOnDemand = true;
    std::vector<TSprite> one, four;
    EXPECT_EQ(DecodeVisualPool(names, one, 1), 5 * PICTURE_BYTES);
    EXPECT_EQ(DecodeVisualPool(names, four, 4), 5 * PICTURE_BYTES);
    for (int v = 0; v < 6; ++v) {
        // One thread and four threads must give the same pixels for every slot.
        EXPECT_EQ(one[v].ColorData, four[v].ColorData) << v;
        EXPECT_EQ(one[v].HasPixels(), v != 4) << v;
    }
}

}  // namespace
