#pragma once
// Stage timers that menus and bars poll themselves: progress over a duration in seconds,
// advanced by the frame clock. Not part of the animation engine.

#include <memory>
#include <vector>

class TTimer {
  public:
    float seconds = 0;
    float elapsedTime = 0;  // ms
    float coef = 0;

    explicit TTimer(float duration) : seconds(duration) {}
    float Duration() const { return seconds; }

    // Adds the frame's elapsed time (FRAME_ELAPSED_TIME).
    void Update();
    // Adds vElapsedTime milliseconds.
    void Update(float vElapsedTime);
    // Not clamped: passes 1 when the last frame overshoots.
    float getProgress() const { return coef; }
    bool IsFinished() const { return coef >= 1; }
    void Reset() {
        coef = 0;
        elapsedTime = 0;
    }
};

class TTimerManager {
  public:
    std::vector<std::unique_ptr<TTimer>> timerList;

    // The manager keeps the timer; the caller only reads it.
    TTimer* AddTimer(float duration);
    // Every timer in list order, with the frame's elapsed time.
    void Update();
};
