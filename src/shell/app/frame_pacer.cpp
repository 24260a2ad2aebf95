#include "shell/app/frame_pacer.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <utility>

TFramePacer::TFramePacer(TClock clock, TSleep sleep)
    : m_Clock(std::move(clock)), m_Sleep(std::move(sleep)) {}

TFramePacer::TFramePacer()
    : TFramePacer(
          [] {
              using namespace std::chrono;
              return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
          },
          [](int64_t microseconds) {
              std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
          }) {}

void TFramePacer::SetPeriod(int64_t microseconds) {
    m_Period = microseconds > 0 ? microseconds : 0;
    m_NextStart = -1;
    m_PreviousStart = -1;
}

void TFramePacer::Wait() {
    if (m_Period <= 0) return;
    int64_t now = m_Clock();
    if (m_NextStart >= 0 && now < m_NextStart) {
        m_Sleep(m_NextStart - now);
        now = m_Clock();
    }
    // On time (or early wake-up): keep the grid, so small oversleeps do not accumulate.
    // Late by a whole period or more: start a new grid from now.
    if (m_NextStart < 0 || now - m_NextStart >= m_Period) {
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
