#include "toolkit/particles/particle_random.h"

#include <chrono>
#include <utility>

namespace {

std::function<double()>& Source() {
    static std::function<double()> source;
    return source;
}

uint64_t& State() {
    static uint64_t state =
        static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) | 1u;
    return state;
}

// xorshift64*: cheap enough for thousands of births a frame, good enough for sparkles.
uint64_t NextBits() {
    uint64_t& x = State();
    x ^= x >> 12;
    x ^= x << 25;
    x ^= x >> 27;
    return x * 0x2545F4914F6CDD1DULL;
}

}  // namespace

double ParticleRandom() {
    if (Source()) return Source()();
    // 53 random bits make a double in [0, 1).
    return static_cast<double>(NextBits() >> 11) * (1.0 / 9007199254740992.0);
}

void SeedParticleRandom(uint64_t vSeed) {
    // Zero would stay zero for ever; spread the seed so that nearby seeds differ at once.
    State() = (vSeed ^ 0x9E3779B97F4A7C15ULL) | 1u;
}

void SetParticleRandomSource(std::function<double()> vSource) {
    Source() = std::move(vSource);
}
