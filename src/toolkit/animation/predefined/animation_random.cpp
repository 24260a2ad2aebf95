/*
 * Draws uniform [0, 1) numbers from an installed source when one is set, and otherwise from a
 * Mersenne Twister seeded once from random_device.
 */
#include "toolkit/animation/predefined/animation_random.h"

#include <random>
#include <utility>

namespace {
std::function<double()>& Source() {
    static std::function<double()> source;
    return source;
}
}  // namespace

double AnimationRandom() {
    if (Source()) return Source()();
    static std::mt19937 generator{std::random_device{}()};
    return std::uniform_real_distribution<double>(0.0, 1.0)(generator);
}

void SetAnimationRandomSource(std::function<double()> vSource) {
    Source() = std::move(vSource);
}
