/*
 * Frame timing, read either from a replaceable tick source or from a simulated clock that moves by
 * a fixed step each frame. CalcFrameDuration measures the milliseconds since the previous
 * measurement into FrameDuration, capped at 500, and stores the new reference tick in FPSChrono.
 * UpdateChrono and TimedValue then use that duration, scaled by a time factor, so they should
 * follow CalcFrameDuration each frame. LimitFrames waits against the same FPSChrono, and
 * ResetFrameClock puts all shared state back to its start values.
 */
#include "base/clock.h"

#include <SDL2/SDL_timer.h>

#include <algorithm>
#include <cmath>

float FRAME_ELAPSED_TIME = 0.0f;

namespace {

class TSystemTickSource : public TTickSource {
  public:
    uint64_t Ticks() override { return SDL_GetTicks64(); }
    void Delay(uint32_t milliseconds) override { SDL_Delay(milliseconds); }
};

constexpr int MAX_FRAME_DURATION = 500;

std::shared_ptr<TTickSource> g_TickSource = std::make_shared<TSystemTickSource>();
// Zero means ticks come from the tick source; any other value is the simulated milliseconds per
// frame.
uint32_t g_FixedStep = 0;
uint64_t g_SimulatedTicks = 0;

int FrameDuration = 0;
// Tick at the last measurement; durations and frame waits count from here.
uint64_t FPSChrono = 0;
float sChrono = 1.0f;
float sTimeFactor = 1.0f;

}  // namespace

void SetTickSource(std::shared_ptr<TTickSource> vSource) {
    // Passing null restores the system tick source.
    g_TickSource = vSource ? std::move(vSource) : std::make_shared<TSystemTickSource>();
}

void SetFixedFrameStep(uint32_t vMilliseconds) {
    // When the simulated clock is switched on, it starts at the last measured tick. With FPSChrono
    // at 12000 and a step of 16, the next frame measures 16 ms rather than a jump.
    if (vMilliseconds > 0 && g_FixedStep == 0) g_SimulatedTicks = FPSChrono;
    g_FixedStep = vMilliseconds;
}

uint32_t GetFixedFrameStep() {
    return g_FixedStep;
}

void ResetFrameClock() {
    FrameDuration = 0;
    FPSChrono = GetTicks();
    sChrono = 1.0f;
    sTimeFactor = 1.0f;
    FRAME_ELAPSED_TIME = 0.0f;
}

uint64_t GetTicks() {
    return g_FixedStep > 0 ? g_SimulatedTicks : g_TickSource->Ticks();
}

void DelayTicks(uint32_t vMilliseconds) {
    // A simulated clock has no wall time to wait for.
    if (g_FixedStep > 0) return;
    g_TickSource->Delay(vMilliseconds);
}

int CalcFrameDuration() {
    if (g_FixedStep > 0) g_SimulatedTicks += g_FixedStep;
    uint64_t now = GetTicks();
    // A tick source that went backwards counts as an empty frame, not a huge one.
    uint64_t elapsed = now >= FPSChrono ? now - FPSChrono : 0;
    // Long stalls are capped: a 2000 ms pause counts as 500.
    FrameDuration = static_cast<int>(std::min<uint64_t>(elapsed, MAX_FRAME_DURATION));
    FPSChrono = GetTicks();
    return FrameDuration;
}

void UpdateChrono(float TimeFactor) {
    sTimeFactor = TimeFactor;
    float next = sChrono + static_cast<float>(FrameDuration) * TimeFactor;
    // If scaling gives a non-finite sum, for example with an infinite factor, the frame is added
    // unscaled.
    sChrono = std::isfinite(next) ? next : sChrono + static_cast<float>(FrameDuration);
}

float GetChrono() {
    return sChrono;
}

int getFrameDuration() {
    return FrameDuration;
}

float TimedValue(float value) {
    // This clamps FrameDuration itself, so a 0 ms frame reads as 1 afterwards. For example, 20 ms,
    // a value of 50 and a factor of 1 give 20*50/10000 = 0.1.
    FrameDuration = std::clamp(FrameDuration, 1, 1000);
    float result = static_cast<float>(FrameDuration) * value * sTimeFactor / 10000.0f;
    return std::isfinite(result) ? result : value;
}

int GetFPS() {
    if (FrameDuration <= 0) return 1;
    // A 20 ms frame gives 50 and a 500 ms frame gives 2.
    return static_cast<int>(std::trunc(1.0 / (FrameDuration / 1000.0)));
}

void LimitFrames(float FPS) {
    if (g_FixedStep > 0) return;
    // The small addend keeps FPS 0 from dividing by zero; the huge result is then capped to 1000
    // ms.
    double target = 1000.0 / (static_cast<double>(FPS) + 0.000001);
    // A rate near 0 would wait for days; no frame is held longer than a second.
    if (!std::isfinite(target) || target > 1000.0) target = 1000.0;
    // There is always a 10 ms wait first, then polling in 5 ms steps until target ms have passed
    // since FPSChrono. At 50 FPS the target is about 20 ms.
    g_TickSource->Delay(10);
    auto sinceMeasure = [] {
        uint64_t now = g_TickSource->Ticks();
        return static_cast<double>(now >= FPSChrono ? now - FPSChrono : 0);
    };
    while (sinceMeasure() < target) g_TickSource->Delay(5);
}

void ResetFrameRate() {
    // Two paced frames at 50 FPS leave FrameDuration at a measured, paced value. With a fixed
    // step, each pass just advances by one step.
    for (int i = 0; i < 2; ++i) {
        LimitFrames(50);
        UpdateChrono(1.0f);
        CalcFrameDuration();
    }
}
