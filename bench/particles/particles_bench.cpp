// Particles at game scale: 50 emitters of 500 live particles each, stepped and drawn through
// the software back end once per frame. Prints nanoseconds per particle for the update and for
// the drawing, heap allocations per frame once warmed up (the goal is none), and the update's
// ratio to its floor: the same motion written as a flat structure-of-arrays loop with no
// stages, shapes or pool (the least any particle system could cost). Times are the thread's
// processor time, the two sides' samples interleaved. Both sides start from the
// same particles and must end at the same places, or the run fails. A second set of emitters
// whose particles also fade and shrink shows the cost of the stages' property changes.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

#include "bench/support/allocation_counter.h"
#include "bench/support/interleaved.h"
#include "platform/render/renderer.h"
#include "platform/render/software_backend.h"
#include "toolkit/particles/emitter_shapes.h"
#include "toolkit/particles/particle_emitter.h"
#include "toolkit/particles/particle_random.h"

namespace {

constexpr int EMITTERS = 50;
constexpr int PARTICLES = 500;
constexpr int SAMPLES = 7;
constexpr int UPDATE_FRAMES = 40;  // per sample and side
constexpr int DRAW_FRAMES = 4;     // per sample
constexpr float FRAME_MS = 16;

// Processor time of this thread in seconds: other work on a busy machine does not count.
double Now() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Emitters whose particles live far longer than the run and whose properties do not change,
// so that the motion is velocity and gravity alone, the floor's motion.
std::shared_ptr<TParticleEmitter> MakeEmitter(int index, bool fading) {
    auto e = std::make_shared<TParticleEmitter>();
    e->m_EmitterType = "Bench";
    e->m_NumMaxParticles = PARTICLES;
    e->m_IsLooping = true;
    e->m_ParticlesPerSec = 100000;
    e->m_OutputArc = 180;
    e->m_GravityDirection = TVec3(0, 1, 0);
    e->m_GravityAcceleration = 20;
    e->m_Position = TVec3(static_cast<float>(100 + (index % 10) * 85),
                          static_cast<float>(150 + (index / 10) * 110), 0);
    auto circle = std::make_unique<TCircleEmitterShape>();
    circle->m_OuterRadius = 30;
    e->m_EmitterShape = std::move(circle);
    e->m_Stages.resize(2);
    for (TParticleStage& s : e->m_Stages) {
        s.m_MinTimeToLive = s.m_MaxTimeToLive = 1e9f;
        s.m_MinVelocity = 5;
        s.m_MaxVelocity = 40;
        s.m_MinScale = s.m_MaxScale = TVec3(0.5f, 0.5f, 1);
        s.m_MinAlpha = s.m_MaxAlpha = 0.8f;
    }
    if (fading) {
        e->m_Stages[1].m_MinAlpha = e->m_Stages[1].m_MaxAlpha = 0;
        e->m_Stages[1].m_MinScale = e->m_Stages[1].m_MaxScale = TVec3(0.1f, 0.1f, 1);
    }
    e->m_NumStages = 2;
    ReserveSprite(8, 8, e->m_Sprite);
    std::fill(e->m_Sprite.ColorData.begin(), e->m_Sprite.ColorData.end(), 220);
    std::fill(e->m_Sprite.AlphaData.begin(), e->m_Sprite.AlphaData.end(), 200);
    return e;
}

// The floor: positions and velocities in flat arrays, gravity and velocity only.
struct TFlatParticles {
    std::vector<float> px, py, vx, vy, gx, gy;

    void Step(float ms) {
        const float t = ms / 1000.0f;
        const size_t n = px.size();
        for (size_t i = 0; i < n; ++i) {
            vx[i] += gx[i] * t;
            vy[i] += gy[i] * t;
            px[i] += vx[i] * t;
            py[i] += vy[i] * t;
        }
    }
};

struct TSpread {
    double median, low, high;
};

TSpread Spread(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.front(), v.back()};
}

}  // namespace

int main() {
    auto backend = std::make_unique<TSoftwareBackend>(false);
    backend->ResizeScreen(1024, 768);
    InstallRenderBackend(std::move(backend), 1024, 768);
    SeedParticleRandom(42);

    std::vector<std::shared_ptr<TParticleEmitter>> emitters;
    for (int i = 0; i < EMITTERS; ++i) {
        emitters.push_back(MakeEmitter(i, false));
        emitters.back()->StartEmitter();
        emitters.back()->Update(FRAME_MS);  // fills the pool
    }
    long long live = 0;
    for (const auto& e : emitters) live += e->m_NumActiveParticles;
    if (live != EMITTERS * PARTICLES) {
        std::fprintf(stderr, "particles: pools not full (%lld live)\n", live);
        return 1;
    }

    TFlatParticles flat;
    for (const auto& e : emitters) {
        const TParticlePool& pool = e->m_Particles;
        for (size_t i = 0; i < pool.Size(); ++i) {
            flat.px.push_back(pool.X(i));
            flat.py.push_back(pool.Y(i));
            flat.vx.push_back(pool.VelocityX(i));
            flat.vy.push_back(pool.VelocityY(i));
            flat.gx.push_back(e->m_GravityDirection.m_X * e->m_GravityAcceleration);
            flat.gy.push_back(e->m_GravityDirection.m_Y * e->m_GravityAcceleration);
        }
    }

    // Warm up both sides and the drawing once, then count allocations from here on.
    for (const auto& e : emitters) e->Update(FRAME_MS);
    flat.Step(FRAME_MS);
    BeginRendering();
    for (const auto& e : emitters) e->Render();
    EndRendering();

    std::vector<std::shared_ptr<TParticleEmitter>> fading;
    for (int i = 0; i < EMITTERS; ++i) {
        fading.push_back(MakeEmitter(i, true));
        fading.back()->StartEmitter();
        fading.back()->Update(FRAME_MS);
    }

    std::vector<double> ours, floor, drawing, ourFading;
    ourFading.reserve(SAMPLES);
    ours.reserve(SAMPLES);
    floor.reserve(SAMPLES);
    drawing.reserve(SAMPLES);
    const long long allocationsBefore = bench::HeapAllocations();
    int framesCounted = 0;
    for (int sample = 0; sample < SAMPLES; ++sample) {
        const double t0 = Now();
        for (int frame = 0; frame < UPDATE_FRAMES; ++frame)
            for (const auto& e : emitters) e->Update(FRAME_MS);
        const double t1 = Now();
        for (int frame = 0; frame < UPDATE_FRAMES; ++frame) flat.Step(FRAME_MS);
        const double t2 = Now();
        for (int frame = 0; frame < DRAW_FRAMES; ++frame) {
            BeginRendering();
            ClearScreen(0, 0, 0);
            for (const auto& e : emitters) e->Render();
            EndRendering();
        }
        const double t3 = Now();
        for (int frame = 0; frame < UPDATE_FRAMES; ++frame)
            for (const auto& e : fading) e->Update(FRAME_MS);
        const double t4 = Now();
        framesCounted += 2 * UPDATE_FRAMES + DRAW_FRAMES;
        const double particles = static_cast<double>(live);
        ours.push_back((t1 - t0) * 1e9 / UPDATE_FRAMES / particles);
        floor.push_back((t2 - t1) * 1e9 / UPDATE_FRAMES / particles);
        drawing.push_back((t3 - t2) * 1e9 / DRAW_FRAMES / particles);
        ourFading.push_back((t4 - t3) * 1e9 / UPDATE_FRAMES / particles);
    }
    const double allocationsPerFrame =
        static_cast<double>(bench::HeapAllocations() - allocationsBefore) / framesCounted;

    // A deliberate fault: the floor's first particle ends a pixel off.
    if (bench::FaultRequested("particles")) flat.px[0] += 1;

    // Both sides moved the same particles by the same steps: they must agree.
    size_t index = 0;
    double worst = 0;
    for (const auto& e : emitters) {
        const TParticlePool& pool = e->m_Particles;
        for (size_t i = 0; i < pool.Size(); ++i, ++index)
            worst = std::max({worst, std::abs(double{pool.X(i)} - flat.px[index]),
                              std::abs(double{pool.Y(i)} - flat.py[index])});
    }
    const bool agreed = worst <= 1e-3;

    const TSpread u = Spread(ours), f = Spread(floor), d = Spread(drawing), g = Spread(ourFading);
    std::printf("particles: %d emitters x %d live particles, %d samples of %d frames\n", EMITTERS,
                PARTICLES, SAMPLES, UPDATE_FRAMES);
    std::printf("update (ours):        %6.2f ns per particle (spread %.2f .. %.2f)\n", u.median,
                u.low, u.high);
    std::printf("update (flat floor):  %6.2f ns per particle (spread %.2f .. %.2f)\n", f.median,
                f.low, f.high);
    std::printf("ratio ours/floor:     %6.2f (goal: at most 2)\n", u.median / f.median);
    std::printf(
        "update (ours, fading and shrinking): %6.2f ns per particle (spread %.2f .. %.2f)\n",
        g.median, g.low, g.high);
    std::printf("drawing (software):   %6.2f ns per particle (spread %.2f .. %.2f)\n", d.median,
                d.low, d.high);
    std::printf("heap allocations per frame (steady state): %.2f (goal: 0)\n", allocationsPerFrame);
    std::printf("check: %s: largest difference %.2g pixels\n",
                agreed ? "both sides agree" : "FAILED, the two sides disagree", worst);
    bench::TSamples oursMs, floorMs;
    oursMs.Values = ours;
    floorMs.Values = floor;
    const bench::TSamples ratios = bench::PairRatios(oursMs, floorMs);
    bench::PrintSummary("particles: update / flat floor", ratios, agreed, "<= 2",
                        ratios.Median() <= 2);

    emitters.clear();
    fading.clear();
    InstallRenderBackend(nullptr, 1024, 768);
    return agreed ? 0 : 1;
}
