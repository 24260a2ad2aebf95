#pragma once
// The frame clock: how long the last frame took, the accumulated game time, and the helpers that
// scale per-second quantities to the frame. Every time-based value of the game derives from it.
// The tick source can be replaced (tests, simulated time) and a fixed step can be imposed so that
// headless runs advance exactly the same amount every frame.

#include <cstdint>
#include <memory>

// Milliseconds the current frame advances game logic; 0 while the window is inactive, at most 500.
extern float FRAME_ELAPSED_TIME;

// Where milliseconds come from and how the thread sleeps.
class TTickSource {
  public:
    virtual ~TTickSource() = default;
    virtual uint64_t Ticks() = 0;
    virtual void Delay(uint32_t milliseconds) = 0;
};

// A clock that only moves when told to: sleeping advances it by the time slept.
class TManualTickSource : public TTickSource {
  public:
    explicit TManualTickSource(uint64_t start = 0) : m_Now(start) {}
    uint64_t Ticks() override { return m_Now; }
    void Delay(uint32_t milliseconds) override { m_Now += milliseconds; }
    void Advance(uint64_t milliseconds) { m_Now += milliseconds; }
    void Set(uint64_t now) { m_Now = now; }

  private:
    uint64_t m_Now;
};

// Replaces the tick source; nullptr restores the system clock (SDL ticks and SDL_Delay).
void SetTickSource(std::shared_ptr<TTickSource> vSource);

// With a step above 0 the clock is simulated: every CalcFrameDuration advances it by exactly that
// many milliseconds, GetTicks reports the simulated time and the frame limiter never sleeps.
// 0 returns to real time.
void SetFixedFrameStep(uint32_t vMilliseconds);
uint32_t GetFixedFrameStep();

// Brings the clock back to its start-of-process state (sChrono 1.0, factor 1.0, no duration).
void ResetFrameClock();

// Milliseconds since the multimedia library started, 64-bit so it never wraps.
uint64_t GetTicks();
// Sleeps through the tick source, so simulated clocks advance instead.
void DelayTicks(uint32_t vMilliseconds);

// Measures the frame: ticks since the previous measurement, at most 500.
int CalcFrameDuration();
// Adds the last frame's duration times the factor to the game time.
void UpdateChrono(float TimeFactor);
float GetChrono();
int getFrameDuration();
// `value` scaled to the frame: duration (clamped to 1..1000 in place) x value x factor / 10000.
float TimedValue(float value);
int GetFPS();
// Sleeps until the frame has lasted at least 1000 / FPS milliseconds since the last measurement.
void LimitFrames(float FPS);
// Keeps a slow operation's stall out of the next frame's duration.
void ResetFrameRate();
