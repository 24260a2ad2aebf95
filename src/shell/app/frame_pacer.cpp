#include "shell/app/frame_pacer.h"

#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <utility>

namespace {

int64_t MonotonicMicroseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1'000'000 + now.tv_nsec / 1'000;
}

// The scheduler's per-thread settings as sched_setattr takes them (not in the C library's
// headers).
struct TSchedulerAttributes {
    uint32_t size;
    uint32_t policy;
    uint64_t flags;
    int32_t nice;
    uint32_t priority;
    uint64_t runtime;  // for the normal policy: the time slice asked for, in nanoseconds
    uint64_t deadline;
    uint64_t period;
};

// A short slice gives a thread that wakes up an early deadline, so it preempts the running task
// instead of waiting its turn. Kernels that do not know the request ignore or refuse it; either
// way pacing still works, only less tightly on a busy machine.
void AskForShortTimeSlices() {
    thread_local bool asked = false;
    if (asked) return;
    asked = true;
    TSchedulerAttributes attributes{};
    attributes.size = sizeof attributes;
    attributes.policy = SCHED_OTHER;
    attributes.runtime = 300'000;
    syscall(SYS_sched_setattr, 0, &attributes, 0u);
}

void SleepUntilMicroseconds(int64_t deadline) {
    AskForShortTimeSlices();
    const timespec until{static_cast<time_t>(deadline / 1'000'000),
                         static_cast<long>(deadline % 1'000'000) * 1'000};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

}  // namespace

TFramePacer::TFramePacer(TClock clock, TSleepUntil sleepUntil)
    : m_Clock(std::move(clock)), m_SleepUntil(std::move(sleepUntil)) {}

TFramePacer::TFramePacer() : TFramePacer(MonotonicMicroseconds, SleepUntilMicroseconds) {}

void TFramePacer::SetPeriod(int64_t microseconds) {
    m_Period = microseconds > 0 ? microseconds : 0;
    m_NextStart = -1;
    m_PreviousStart = -1;
}

void TFramePacer::Wait() {
    if (m_Period <= 0) return;
    int64_t now = m_Clock();
    if (m_NextStart >= 0 && now < m_NextStart) {
        m_SleepUntil(m_NextStart);
        now = m_Clock();
    }
    if (m_NextStart < 0 || now - m_NextStart > LATE_TOLERANCE) {
        m_NextStart = now + m_Period;
    } else {
        m_NextStart += m_Period;
    }
    Record(now);
}

void TFramePacer::Record(int64_t frameStart) {
    if (m_PreviousStart >= 0) {
        const int64_t interval = frameStart - m_PreviousStart;
        const int64_t deviation = std::llabs(interval - m_Period);
        ++m_Intervals;
        m_IntervalSum += interval;
        m_DeviationSum += deviation;
        if (deviation > m_WorstDeviation) m_WorstDeviation = deviation;
    }
    m_PreviousStart = frameStart;
}

TFramePacer::TStats TFramePacer::Stats() const {
    TStats stats;
    stats.Frames = m_Intervals;
    if (m_Intervals == 0) return stats;
    stats.MeanIntervalMs = static_cast<double>(m_IntervalSum) / static_cast<double>(m_Intervals) / 1000.0;
    stats.MeanDeviationMs = static_cast<double>(m_DeviationSum) / static_cast<double>(m_Intervals) / 1000.0;
    stats.WorstDeviationMs = static_cast<double>(m_WorstDeviation) / 1000.0;
    return stats;
}

void TFramePacer::ResetStats() {
    m_Intervals = m_IntervalSum = m_DeviationSum = m_WorstDeviation = 0;
    m_PreviousStart = -1;
}

std::string TFramePacer::Describe() const {
    const TStats stats = Stats();
    char text[200];
    std::snprintf(text, sizeof text,
                  "%lld frames at %.3f ms: mean interval %.3f ms, mean deviation %.3f ms, worst %.3f ms",
                  static_cast<long long>(stats.Frames), static_cast<double>(m_Period) / 1000.0,
                  stats.MeanIntervalMs, stats.MeanDeviationMs, stats.WorstDeviationMs);
    return text;
}

int64_t RefreshPeriodMicroseconds(int refreshHz) {
    constexpr int fallbackHz = 60;
    const int hz = refreshHz > 0 ? refreshHz : fallbackHz;
    return (1000000 + hz / 2) / hz;
}
