#pragma once
// Timing two sides of a comparison fairly: the samples alternate (ours, peer, ours, peer, ...)
// so that a change in machine load falls on both, and each side is summarised by its median and
// its spread rather than by its best run.
//
// Every benchmark ends with one "summary:" line per comparison (median ratio, spread of the
// per-sample ratios, whether both sides' results were checked equal, the goal), which
// scripts/bench gathers into its table. LUMORA_BENCH_FAULT=<benchmark> makes that benchmark
// corrupt one side's result on purpose, to show that its check catches it.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace bench {

struct TSamples {
    std::vector<double> Values;  // milliseconds
    double Median() const {
        std::vector<double> sorted = Values;
        std::sort(sorted.begin(), sorted.end());
        const size_t n = sorted.size();
        if (n == 0) return 0;
        return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    }
    double Min() const { return Values.empty() ? 0 : *std::min_element(Values.begin(), Values.end()); }
    double Max() const { return Values.empty() ? 0 : *std::max_element(Values.begin(), Values.end()); }
};

// Each side returns the milliseconds of the part it times, so that preparation and clean-up can
// stay outside the measurement.
inline void Interleave(int samples, const std::function<double()>& ours,
                       const std::function<double()>& peer, TSamples& oursOut, TSamples& peerOut) {
    for (int i = 0; i < samples; ++i) {
        oursOut.Values.push_back(ours());
        peerOut.Values.push_back(peer());
    }
}

// The ratio of each interleaved pair (ours[i] / peer[i]): its spread says how far one sample
// pair may stray, which the two sides' own spreads do not.
inline TSamples PairRatios(const TSamples& ours, const TSamples& peer) {
    TSamples ratios;
    const size_t n = std::min(ours.Values.size(), peer.Values.size());
    for (size_t i = 0; i < n; ++i) {
        if (peer.Values[i] > 0) ratios.Values.push_back(ours.Values[i] / peer.Values[i]);
    }
    return ratios;
}

inline void PrintComparison(const char* what, const TSamples& ours, const char* peerName,
                            const TSamples& peer) {
    std::printf("%-30s median %8.3f ms (%.3f-%.3f)   %-28s median %8.3f ms (%.3f-%.3f)   ratio %.2f\n",
                what, ours.Median(), ours.Min(), ours.Max(), peerName, peer.Median(), peer.Min(),
                peer.Max(), ours.Median() / peer.Median());
}

// Whether LUMORA_BENCH_FAULT names this benchmark (a comma-separated list, or "all").
inline bool FaultRequested(const char* benchmark) {
    const char* value = std::getenv("LUMORA_BENCH_FAULT");
    if (value == nullptr) return false;
    const std::string list = std::string(",") + value + ",";
    return list.find(std::string(",") + benchmark + ",") != std::string::npos ||
           list.find(",all,") != std::string::npos;
}

// The line scripts/bench gathers: `ratio` is the median of the per-pair ratios named in `what`
// (the spread their range); `goal` says which way it must go, e.g. "<= 4" or ">= 2", or is
// nullptr where there is none; `checked` whether both sides' results were compared and agreed.
inline void PrintSummary(const char* what, const TSamples& ratios, bool checked, const char* goal,
                         bool goalMet) {
    std::printf("summary: %s | ratio %.2f | spread %.2f-%.2f | check %s | goal %s%s\n", what,
                ratios.Median(), ratios.Min(), ratios.Max(), checked ? "passed" : "FAILED",
                goal != nullptr ? goal : "none", goal != nullptr ? (goalMet ? " met" : " NOT met") : "");
}

}  // namespace bench
