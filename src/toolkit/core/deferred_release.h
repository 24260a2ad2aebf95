#pragma once
// Objects destroyed while a walk is in progress (mouse dispatch, scene update, animation step,
// listener loop) are parked and reclaimed when the outermost walk ends, so the code that is
// walking never touches freed memory. Walks and parked objects belong to the thread that walks:
// safe to use from the loading thread.

#include <memory>
#include <vector>

class TWalkGuard {
  public:
    TWalkGuard();
    ~TWalkGuard();
    TWalkGuard(const TWalkGuard&) = delete;
    TWalkGuard& operator=(const TWalkGuard&) = delete;

    static bool IsWalking();
};

// Frees vObject now, or at the end of the current walk.
void ReleaseAfterWalk(std::shared_ptr<void> vObject);

template <class T>
void ReleaseAfterWalk(std::unique_ptr<T> vObject) {
    if (!vObject) return;
    if (!TWalkGuard::IsWalking()) return;  // freed here by the unique_ptr
    ReleaseAfterWalk(std::shared_ptr<void>(std::move(vObject)));
}
