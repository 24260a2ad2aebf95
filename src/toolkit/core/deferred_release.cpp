#include "toolkit/core/deferred_release.h"

namespace {
// Per thread: a walk is always on one thread, and an object released on the loading thread
// while the main thread walks is not the main thread's walk's business.
thread_local int walkDepth = 0;
std::vector<std::shared_ptr<void>>& Parked() {
    thread_local std::vector<std::shared_ptr<void>> parked;
    return parked;
}
}  // namespace

TWalkGuard::TWalkGuard() {
    ++walkDepth;
}

TWalkGuard::~TWalkGuard() {
    if (--walkDepth > 0) return;
    // Freeing may start another walk that parks more objects; drain until nothing is left.
    while (!Parked().empty()) {
        auto batch = std::move(Parked());
        Parked().clear();
        ++walkDepth;
        batch.clear();
        --walkDepth;
    }
}

bool TWalkGuard::IsWalking() {
    return walkDepth > 0;
}

void ReleaseAfterWalk(std::shared_ptr<void> vObject) {
    if (!vObject) return;
    if (walkDepth == 0) return;
    Parked().push_back(std::move(vObject));
}
