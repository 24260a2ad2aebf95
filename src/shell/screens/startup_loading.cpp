// The start-up job of the loading thread.

#include "shell/screens/startup_loading.h"

#include <atomic>
#include <chrono>
#include <exception>
#include <string>
#include <thread>

#include "platform/render/sprite.h"
#include "base/log.h"
#include "shell/screens/screens.h"

namespace {

// A single instance owns the loading thread. `target` is kept only for GetStartupLoadingTarget;
// the thread receives its own copy.
struct TStartupLoading {
    std::function<void()> job;
    std::thread thread;
    std::atomic<bool> running{false};
    std::atomic<bool> abort{false};
    int target = SCREEN_GAMESTART;

    // Runs at static destruction. Setting abort first ends the splash wait, so the join returns
    // once the job is done; destroying a joinable std::thread would call std::terminate.
    ~TStartupLoading() {
        abort.store(true);
        if (thread.joinable()) thread.join();
    }
};

TStartupLoading& L() {
    static TStartupLoading module;
    return module;
}

bool SplashShown() {
    return OrvaneLogoTimer.load() >= SPLASH_SCREEN_DURATION &&
           OrvaneStudiosLogoTimer.load() >= SPLASH_SCREEN_DURATION;
}

// Both catch clauses make sure the thread always reaches the 100 percent mark and clears
// `running`, even when the job fails.
void ThreadBody(int target) {
    auto& l = L();
    Log.LogStatus("**** Loading Threaded Launched " + std::to_string(target), "LoadingThread");
    try {
        if (l.job) l.job();
    } catch (const std::exception& error) {
        Log.LogError(std::string("THREAD : start-up loading failed:") + error.what(),
                     "LoadingThread");
    } catch (...) {
        Log.LogError("THREAD : start-up loading failed", "LoadingThread");
    }
    GameLoadingPercent.store(100);
    // The splash always runs its full time, however fast the loading was.
    while (!SplashShown() && !l.abort.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The finished flag is stored before `running` is cleared, so anyone seeing `running` false
    // also sees the splash marked finished.
    m_SplashScreenFinishedRendering.store(true);
    l.running.store(false);
    Log.LogStatus("***** Loading Threaded Finished", "LoadingThread");
}

}  // namespace

void SetStartupLoadingJob(std::function<void()> job) {
    L().job = std::move(job);
}

void LaunchStartupLoadingThread(int targetScreen) {
    auto& l = L();
    // A second launch while the thread is running is refused, not queued.
    if (l.running.load()) {
        Log.LogError("THREAD ALREADY RUNNING, EXITING", "LaunchLoadingThread");
        return;
    }
    // Assigning to a joinable std::thread would call std::terminate, so a finished earlier thread
    // is joined first.
    if (l.thread.joinable()) l.thread.join();
    l.target = targetScreen;
    l.abort.store(false);
    StartThreadSafeGfx();
    GameLoadingPercent.store(0);
    GameLoadingAlpha = 0;
    m_SplashScreenFinishedRendering.store(false);
    // `running` is set before the thread exists, so IsStartupLoadingRunning is true at once and a
    // repeated launch is refused.
    l.running.store(true);
    l.thread = std::thread(ThreadBody, targetScreen);
    currentScreen = SCREEN_LOADING;
}

bool IsStartupLoadingRunning() {
    return L().running.load();
}

int GetStartupLoadingTarget() {
    return L().target;
}

void StopWaitingForSplash() {
    L().abort.store(true);
}

void WaitForStartupLoadingThread() {
    auto& l = L();
    l.abort.store(true);
    if (l.thread.joinable()) l.thread.join();
}
