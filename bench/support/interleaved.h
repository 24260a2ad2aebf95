#pragma once
// Timing two sides of a comparison fairly: the samples alternate (ours, peer, ours, peer, ...)
// so that a change in machine load falls on both, and each side is summarised by its median and
// its spread rather than by its best run.

#include <algorithm>
#include <cstdio>
#include <functional>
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

inline void PrintComparison(const char* what, const TSamples& ours, const char* peerName,
                            const TSamples& peer) {
    std::printf("%-30s median %8.2f ms (%.2f-%.2f)   %-28s median %8.2f ms (%.2f-%.2f)   ratio %.2f\n",
                what, ours.Median(), ours.Min(), ours.Max(), peerName, peer.Median(), peer.Min(),
                peer.Max(), ours.Median() / peer.Median());
}

}  // namespace bench
