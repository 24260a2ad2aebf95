#pragma once
// The animation engine: the list of running animations (followed, not owned: an animation lives
// as long as its owners keep it), stepped once per frame, and a queue of
// start and stop requests applied at the start of the next step, so that animations may be
// started and stopped from anywhere, including their own Run and their listeners. Starting and
// stopping may happen on the loading thread (the queue takes a lock); stepping is main-thread.

#include <memory>

class TBaseAnimation;

enum TAnimationQueueType { TAddAnimation = 0, TRemoveAnimation = 1 };

void InitializeAnimationEngine();
void AddAnimation(std::shared_ptr<TBaseAnimation> vBaseAnimation);
void RemoveAnimation(std::shared_ptr<TBaseAnimation> vBaseAnimation);
// Applies the queue, then steps every running animation that is not paused.
void UpdateAnimationEngine(float vElaspedTime);
// Stops everything, letting stop listeners start and stop others, for a bounded number of
// rounds; whatever still runs after that is dropped with a warning.
void PrepDestroyAnimationEngine();
void UnInitializeAnimationEngine();

// For tests and the diagnostic overlay.
int GetRunningAnimationCount();
int GetQueuedAnimationRequestCount();

// Rounds PrepDestroyAnimationEngine tries before giving up on animations that keep restarting.
inline constexpr int MAX_SHUTDOWN_ROUNDS = 64;
