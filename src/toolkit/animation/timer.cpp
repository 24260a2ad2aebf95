#include "toolkit/animation/timer.h"

#include "base/clock.h"

void TTimer::Update() {
    Update(FRAME_ELAPSED_TIME);
}

void TTimer::Update(float vElapsedTime) {
    elapsedTime += vElapsedTime;
    // A timer of no length is done at its first update instead of dividing by zero.
    coef = seconds > 0 ? elapsedTime / (seconds * 1000) : 1.0f;
}

TTimer* TTimerManager::AddTimer(float duration) {
    timerList.push_back(std::make_unique<TTimer>(duration));
    return timerList.back().get();
}

void TTimerManager::Update() {
    for (auto& timer : timerList) timer->Update();
}
