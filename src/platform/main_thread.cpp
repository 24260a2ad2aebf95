/*
 * Keeps one process-wide record of the main thread's id and a locked list of tasks posted from
 * other threads, which the main thread drains in posting order.
 */
#include "platform/main_thread.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace {

struct TMainThreadQueue {
    std::mutex lock;
    std::vector<std::function<void()>> tasks;
    std::atomic<bool> marked{false};
    std::thread::id mainThread;
};

TMainThreadQueue& Q() {
    // A function-local static is built once, thread-safely, on first use from either thread.
    static TMainThreadQueue queue;
    return queue;
}

}  // namespace

void MarkMainThread() {
    auto& q = Q();
    std::lock_guard guard(q.lock);
    q.mainThread = std::this_thread::get_id();
    q.marked.store(true);
}

bool IsMainThread() {
    auto& q = Q();
    // Before MarkMainThread every thread counts as main, so tasks run at once on whoever posts
    // them.
    if (!q.marked.load()) return true;
    std::lock_guard guard(q.lock);
    return q.mainThread == std::this_thread::get_id();
}

void RunOnMainThread(std::function<void()> vTask) {
    if (!vTask) return;
    // On the main thread the task runs immediately, ahead of any tasks still queued.
    if (IsMainThread()) {
        vTask();
        return;
    }
    auto& q = Q();
    std::lock_guard guard(q.lock);
    q.tasks.push_back(std::move(vTask));
}

void RunMainThreadTasks() {
    auto& q = Q();
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard guard(q.lock);
        // The swap takes the whole batch and leaves the queue empty for new posts.
        batch.swap(q.tasks);
    }
    // Outside the lock: a task may post more (they run on the next call).
    for (auto& task : batch) task();
}

int GetPendingMainThreadTaskCount() {
    auto& q = Q();
    std::lock_guard guard(q.lock);
    return static_cast<int>(q.tasks.size());
}
