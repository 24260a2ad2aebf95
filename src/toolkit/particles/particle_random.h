#pragma once
// The uniform [0, 1) numbers that births and stage changes draw. The default generator is a
// small xorshift that can be re-seeded, so a test or a benchmark replays the same particles;
// a test may also install its own source.

#include <cstdint>
#include <functional>

double ParticleRandom();
// Restarts the default generator from a seed.
void SeedParticleRandom(uint64_t vSeed);
// An empty function restores the default generator.
void SetParticleRandomSource(std::function<double()> vSource);
