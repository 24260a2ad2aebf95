// The particle system: definition files, emission over time, stages, shapes, start-up
// pre-simulation, rendering as one batch, and who owns running emitters.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "tests/toolkit/particle_test_support.h"
#include "toolkit/animation/animation_engine.h"
#include "toolkit/particles/emitter_shapes.h"
#include "toolkit/particles/particle_emitter_group.h"
#include "toolkit/particles/particle_engine.h"
#include "toolkit/particles/particle_file.h"
#include "toolkit/particles/particle_json.h"
#include "toolkit/particles/particle_random.h"
#include "toolkit/scene/base_scene_node.h"

using namespace particle_test;

namespace {

// Each test gets its own fixture, so it starts with a fresh engine and no templates. SetUp
// installs that engine as the global one, and TearDown removes it again before the member is
// destroyed.
class Particles : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fixed seed makes every random draw (lifetimes, velocities, positions in a shape) the
        // same on every run, so the counts and positions checked below repeat.
        SeedParticleRandom(1234);
        SetParticleEngine(&engine);
    }
    void TearDown() override { SetParticleEngine(nullptr); }

    // Loads raw emitters as templates of the engine.
    void Load(const std::vector<TRawEmitter>& emitters) {
        // ASSERT_TRUE inside a void helper ends only this helper on failure. The calling test goes
        // on, so the tests after a failed Load may report further failures.
        ASSERT_TRUE(engine.DecodeEmitters(RawFile(emitters), "test.dat", false));
    }
    // A running copy with a 4 x 4 sprite so that it draws.
    std::shared_ptr<TParticleEmitter> Running(const std::string& type, const std::string& id) {
        // A type that is not loaded gives a null pointer. The sprite set-up below is then skipped,
        // and the caller gets null instead of a crash here.
        auto emitter = engine.CreateEmitter(id, type, true);
        if (emitter) {
            ReserveSprite(4, 4, emitter->m_Sprite);
            // Every alpha byte is set to 255 so the sprite is opaque and the emitter has something
            // to draw.
            std::fill(emitter->m_Sprite.AlphaData.begin(), emitter->m_Sprite.AlphaData.end(), 255);
        }
        return emitter;
    }

    // Declared after the methods but built before SetUp runs. It lives for exactly one test.
    TParticleEngine engine;
};

// --- definition files ------------------------------------------------------------------------

TEST_F(Particles, IndependentlyWrittenFileLoadsAndWritesBackTheSameBytes) {
    TRawEmitter ring;
    ring.type = "Ring";
    // Shape type 1 makes WriteEmitter write a circle record: outer radius 30, inner radius 10,
    // centre (5, 5, 0).
    ring.shapeType = 1;
    ring.sprite = "data\\particles\\dot.png";
    // Aggregate initialisation fills the fields in declaration order: minTTL 500, maxTTL 700,
    // minVelocity 10, maxVelocity 20. The rest keep their defaults.
    ring.stages = {TRawStage{}, TRawStage{500, 700, 10, 20}, TRawStage{}};
    TRawEmitter curve;
    curve.type = "Curve";
    curve.shapeType = 4;
    std::vector<TRawEmitter> all{ring, curve};
    // Shapes 1 and 4 are covered by ring and curve, so with these four every case of
    // WriteEmitter's shape switch is decoded and encoded again.
    for (int shape : {0, 2, 3, 5}) {
        TRawEmitter e;
        e.type = "Shape" + std::to_string(shape);
        e.shapeType = shape;
        all.push_back(e);
    }
    const std::vector<uint8_t> bytes = RawFile(all);

    TParticleFileContents contents;
    std::string error;
    // The error text is streamed into the failure message only when the result is not None.
    ASSERT_EQ(DecodeParticleFile(bytes, contents, error), TParticleFileError::None) << error;
    ASSERT_EQ(contents.m_Emitters.size(), all.size());
    const TParticleEmitter& e = *contents.m_Emitters[0];
    EXPECT_EQ(e.m_EmitterType, "Ring");
    EXPECT_EQ(e.m_SpritePath, "data\\particles\\dot.png");
    EXPECT_EQ(e.m_NumMaxParticles, 100);
    // The U8(1) that WriteEmitter writes right after the sprite name is read as additive blending.
    EXPECT_TRUE(e.m_AdditiveBlend);
    EXPECT_TRUE(e.m_Position.Equals(10, 20, 0));
    EXPECT_FLOAT_EQ(e.m_OutputArc, 15);
    EXPECT_FLOAT_EQ(e.m_GravityAcceleration, 9.5f);
    EXPECT_EQ(e.m_NumStages, 3);
    EXPECT_FLOAT_EQ(e.m_Stages[1].m_MinTimeToLive, 500);
    EXPECT_FLOAT_EQ(e.m_Stages[1].m_MaxVelocity, 20);
    // WriteStage writes the colour pairs as red 1/1, blue 0.5/0.5, green 0.25/0.25. Stage 0
    // therefore has blue 0.5 and green 0.25.
    EXPECT_FLOAT_EQ(e.m_Stages[0].m_MinBlueTint, 0.5f);
    EXPECT_FLOAT_EQ(e.m_Stages[0].m_MaxGreenTint, 0.25f);
    EXPECT_TRUE(e.m_Stages[0].m_ProportionalColorChange);
    // dynamic_cast yields null unless the decoder built the circle class. This checks the concrete
    // shape as well as its fields.
    const auto* circle = dynamic_cast<const TCircleEmitterShape*>(e.m_EmitterShape.get());
    ASSERT_NE(circle, nullptr);
    EXPECT_FLOAT_EQ(circle->m_OuterRadius, 30);
    EXPECT_TRUE(circle->m_Center.Equals(5, 5, 0));
    const auto* bezier =
        dynamic_cast<const TBezierEmitterShape*>(contents.m_Emitters[1]->m_EmitterShape.get());
    ASSERT_NE(bezier, nullptr);
    // The Bezier record written for shape 4 has a node count of 2, followed by two points.
    EXPECT_EQ(bezier->m_BezierFunction.m_Nodes.size(), 2u);

    // Re-encoding must reproduce every byte the independent writer produced. Any dropped,
    // reordered or mis-sized field shows up here.
    EXPECT_EQ(EncodeParticleFile(contents), bytes);
}

// name labels the case in the trace. reason is a fragment that must appear somewhere in the log
// after the file is refused.
struct THostileCase {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* reason;
};

// Each file breaks exactly one rule, so its refusal can be tied to the expected reason.
std::vector<THostileCase> HostileFiles() {
    std::vector<THostileCase> cases;
    const std::vector<uint8_t> good = RawFile({TRawEmitter{}});
    // Dropping the last 5 bytes cuts into the final stage's flags, so the last record no longer
    // fits.
    cases.push_back({"truncated", {good.begin(), good.end() - 5}, "does not fit in the"});
    // Padding after the records gets past the count check to the rule under test.
    auto padded = [](std::vector<uint8_t> bytes) {
        bytes.insert(bytes.end(), 600, 0);
        return bytes;
    };
    // Only the four bytes of version 5, with no emitter count after them.
    cases.push_back({"no count", {5, 0, 0, 0}, "too short"});
    {
        TRawFile f;
        // A count of a million with no records behind it must be refused by value. Reading on
        // would only end at the end of the data.
        f.I32(5).I32(1000000);
        cases.push_back({"emitter count", f.bytes, "emitter count 1000000"});
    }
    {
        TRawFile f;
        // A count of -1 must be refused by its sign and reported as -1.
        f.I32(5).I32(-1);
        cases.push_back({"negative count", f.bytes, "emitter count -1"});
    }
    TRawEmitter pool;
    // The pool size alone is out of range. Every other field is a valid default.
    pool.pool = 2000000000;
    cases.push_back({"pool size", RawFile({pool}), "pool size 2000000000"});
    TRawEmitter oneStage;
    // One stage is fewer than the two the format needs. The padding keeps a length check from
    // firing first.
    oneStage.stages.resize(1);
    cases.push_back({"one stage", padded(RawFile({oneStage})), "stage count 1"});
    {
        // Each stage is 48 floats (192 bytes) plus 19 flag bytes, 211 in all. The 4 bytes before
        // the two stages are their count.
        std::vector<uint8_t> bytes = RawFile({TRawEmitter{}});
        // The stage count sits just before the two 211-byte stages.
        const size_t at = bytes.size() - 2 * 211 - 4;
        // The count is 2 in little-endian order. Writing 0xff, 0xff, 0 over its low three bytes
        // gives 0xffff = 65535, since the top byte is already 0.
        bytes[at] = 0xff;
        bytes[at + 1] = 0xff;
        bytes[at + 2] = 0;
        cases.push_back({"stage count", bytes, "stage count 65535"});
    }
    TRawEmitter shape;
    // Type 9 falls to the default case, so nothing follows the type. Padding supplies the bytes a
    // reader would look for next.
    shape.shapeType = 9;
    cases.push_back({"shape type", padded(RawFile({shape})), "unknown shape type 9"});
    {
        TRawEmitter bezier;
        bezier.shapeType = 4;
        // The 584 fixed bytes are two 256-byte names plus 72 bytes of numbers and flags. The 8
        // before them are the file's version and count.
        std::vector<uint8_t> bytes = RawFile({bezier});
        // Node count of the Bezier record: after the 584 fixed bytes, the type and the radius.
        bytes[8 + 584 + 4 + 4] = 71;
        // Only the low byte changes: 2 becomes 71, with the other three bytes still 0.
        cases.push_back({"Bezier nodes", bytes, "nodes count 71"});
    }
    {
        TRawEmitter nan;
        // A NaN rate passes every length and count check, so only a finiteness check can refuse
        // it.
        nan.rate = std::nanf("");
        cases.push_back({"not a number", RawFile({nan}), "particlesPerSecond is not a finite"});
    }
    return cases;
}

TEST_F(Particles, HostileFilesAreRefusedWithTheFileNamed) {
    for (const THostileCase& c : HostileFiles()) {
        SCOPED_TRACE(c.name);
        // A fresh engine per case means the zero-template check below reflects that case alone.
        TParticleEngine fresh;
        EXPECT_FALSE(fresh.DecodeEmitters(c.bytes, "data\\particles\\bad.dat", false));
        EXPECT_EQ(fresh.m_BaseEmitters.getCount(), 0);
        // LogHas searches every line in the logger's excerpt. The refusal must quote the exact
        // path given to DecodeEmitters.
        EXPECT_TRUE(LogHas("Particle File \"data\\particles\\bad.dat\" refused"));
        // The newest log line is printed on failure to show what was said instead.
        EXPECT_TRUE(LogHas(c.reason)) << LastLogLine();
    }
}

TEST_F(Particles, OtherVersionsLoadNothing) {
    // Apart from the version field of 4, the contents are a valid default emitter.
    EXPECT_FALSE(engine.DecodeEmitters(RawFile({TRawEmitter{}}, 4), "old.dat", false));
    EXPECT_TRUE(LogHas("Error Decoding Emitter: Invalid Particle Format 4"));
    EXPECT_EQ(engine.m_BaseEmitters.getCount(), 0);
}

TEST_F(Particles, DuplicateTypeReplacesTheTemplate) {
    TRawEmitter second;
    second.pool = 7;
    // Load asserts success, so a duplicate type is logged without failing the file. The later
    // record, with pool 7, is the one kept.
    Load({TRawEmitter{}, second});
    EXPECT_TRUE(LogHas("Error Decoding Emitter: Duplicate Emitter Type \"Sparkle\""));
    EXPECT_EQ((*engine.m_BaseEmitters.getValue("Sparkle"))->m_NumMaxParticles, 7);
}

// --- emission --------------------------------------------------------------------------------

TEST_F(Particles, SteadyRateBirthsOnePerStepAndCreditStaysBounded) {
    TRawEmitter e;
    e.pool = 3;
    // Stage 1 lasts 100 s, so no particle dies during the test and the pool of 3 only fills.
    e.stages = {TRawStage{}, TRawStage{100000, 100000}};
    Load({e});
    auto emitter = Running("Sparkle", "a");
    emitter->StartEmitter();
    // At 10 per second, each 100 ms step earns exactly one birth: 1, 2, then 3 active particles.
    for (int step = 1; step <= 3; ++step) {
        emitter->Update(100);
        EXPECT_EQ(emitter->m_NumActiveParticles, step);
    }
    // With every slot taken no birth can happen. The unspent credit must still be capped at
    // PARTICLE_MAX_CREDIT over 50 more steps.
    for (int step = 0; step < 50; ++step) {
        emitter->Update(100);
        EXPECT_EQ(emitter->m_NumActiveParticles, 3);
        EXPECT_LE(emitter->m_ElaspedTimeLeft, PARTICLE_MAX_CREDIT);
    }
}

TEST_F(Particles, RateOfZeroEmitsNothing) {
    TRawEmitter e;
    e.rate = 0;
    Load({e});
    auto emitter = Running("Sparkle", "a");
    emitter->StartEmitter();
    emitter->Update(1000);
    EXPECT_EQ(emitter->m_NumActiveParticles, 0);
    // With no rate the credit must still be a number after a 1000 ms step.
    EXPECT_FALSE(std::isnan(emitter->m_ElaspedTimeLeft));
}

TEST_F(Particles, NonLoopingEmitterPausesThenStopsAndTellsItsListener) {
    InitializeAnimationEngine();
    TRawEmitter e;
    e.looping = 0;
    e.duration = 1000;
    e.stages = {TRawStage{}, TRawStage{300, 300}};
    Load({e});
    auto emitter = Running("Sparkle", "a");
    // owner is handed to the callback together with the lambda. It stays alive for the whole test.
    auto owner = std::make_shared<int>(0);
    int stops = 0;
    emitter->SetOnStopEmitterCallBackFunction(
        TBaseAnimationListenerCallBack(owner, [&stops] { ++stops; }));
    emitter->StartEmitter();
    // Nine steps make 900 ms, short of the 1000 ms duration. The tenth reaches it, and the emitter
    // pauses but keeps running while its particles live.
    for (int step = 0; step < 9; ++step) emitter->Update(100);
    EXPECT_FALSE(emitter->m_IsPaused);
    emitter->Update(100);
    EXPECT_TRUE(emitter->m_IsPaused);
    EXPECT_TRUE(emitter->m_IsRunning);
    while (emitter->m_IsRunning) emitter->Update(100);
    // The stop callback is not called during Update. It goes through the animation engine, which
    // needs two updates to deliver it.
    EXPECT_EQ(stops, 0);
    UpdateAnimationEngine(0);  // the carrier is queued
    UpdateAnimationEngine(0);  // and runs
    EXPECT_EQ(stops, 1);
    UnInitializeAnimationEngine();
}

TEST_F(Particles, ParticleDiesOnTheFirstStepAfterItsLastStage) {
    TRawEmitter e;
    e.stages = {TRawStage{}, TRawStage{500, 500}};
    Load({e});
    auto emitter = Running("Sparkle", "a");
    emitter->StartEmitter();
    emitter->Update(100);  // born, and stepped once
    emitter->PauseEmitter();
    // Four more steps bring the particle's age to 500 ms, the full stage length, and it is still
    // alive. The next step, at 600 ms, removes it.
    for (int step = 0; step < 4; ++step) emitter->Update(100);
    EXPECT_EQ(emitter->m_NumActiveParticles, 1);
    emitter->Update(100);
    EXPECT_EQ(emitter->m_NumActiveParticles, 0);
}

// Particles born at different times into phases of different lengths, some of no length: on
// every step each particle whose phase has run out moves on, so none is ever more than one step
// past its time, and each stage is reached in turn.
TEST_F(Particles, EveryPhaseEndsOnTheFirstStepAfterItsTime) {
    // Steps of 16 ms, a mixed cycle that includes a 0 ms step, and 250 ms steps longer than most
    // stages.
    const std::vector<std::vector<float>> stepCycles = {{16}, {5, 100, 0, 33}, {250}};
    for (const std::vector<float>& steps : stepCycles) {
        TRawEmitter e;
        e.pool = 40;
        e.rate = 50;
        // Stage 2 has length 0, and the others have random lengths from 10 to 900 ms. A particle
        // lives at most 400 + 0 + 300 + 900 = 1600 ms.
        e.stages = {TRawStage{}, TRawStage{50, 400}, TRawStage{0, 0}, TRawStage{10, 300},
                    TRawStage{200, 900}};
        Load({e});
        auto emitter = Running("Sparkle", "a");
        emitter->StartEmitter();
        const TParticlePool& pool = emitter->m_Particles;
        std::vector<int> stages(pool.Size(), 0);
        int died = 0;
        for (int step = 0; step < 400; ++step) {
            const float ms = steps[static_cast<size_t>(step) % steps.size()];
            // Pausing at step 200 stops births. Even the shortest cycle leaves 200 × 16 = 3200 ms
            // for every particle to end.
            if (step == 200) emitter->PauseEmitter();
            std::vector<bool> wasActive(pool.Size());
            // Activity is sampled before the step so that a death can be counted when a slot goes
            // inactive.
            for (size_t i = 0; i < pool.Size(); ++i) wasActive[i] = pool.IsActive(i);
            emitter->Update(ms);
            for (size_t i = 0; i < pool.Size(); ++i) {
                if (!pool.IsActive(i)) {
                    died += wasActive[i];
                    // Resetting to 0 lets a reused slot start its new life at any stage without
                    // failing the order check.
                    stages[i] = 0;
                    continue;
                }
                const int stage = pool.m_Looks[i].m_StageIndex;
                // A time left below -ms would mean the particle missed a whole step at the end of
                // its phase.
                EXPECT_GE(pool.TimeToLive(i), -ms) << "slot " << i << " at step " << step;
                // From one step to the next, a particle may stay in its stage or move one stage
                // on. Freshly born slots, with a recorded stage of 0, are exempt.
                EXPECT_TRUE(stage == stages[i] || stage == stages[i] + 1 || stages[i] == 0)
                    << "slot " << i << " skipped from stage " << stages[i] << " to " << stage;
                stages[i] = stage;
            }
        }
        // More than 40 deaths in a pool of 40 shows that slots were freed and reused.
        EXPECT_GT(died, 40) << "with steps of " << steps[0] << " ms";
        EXPECT_FALSE(emitter->m_IsRunning) << "every particle has ended";
    }
}

TEST_F(Particles, StartPreSimulatesInStepsOf33) {
    TRawEmitter e;
    e.startDuration = 100;
    e.rate = 1000;
    e.stages = {TRawStage{}, TRawStage{10000, 10000}};
    Load({e});
    auto emitter = Running("Sparkle", "a");
    emitter->StartEmitter();
    float oldest = 10000;
    const TParticlePool& pool = emitter->m_Particles;
    for (size_t i = 0; i < pool.Size(); ++i)
        if (pool.IsActive(i)) oldest = std::min(oldest, pool.TimeToLive(i));
    // Covering 100 ms in 33 ms steps takes four steps (132 ms), so the oldest particle has 10000 −
    // 132 = 9868 ms left.
    EXPECT_FLOAT_EQ(oldest, 10000 - 4 * 33);
}

TEST_F(Particles, StagesInterpolateAndZeroLengthSnaps) {
    TRawEmitter e;
    // Stage 1 spreads as minTTL and maxTTL 1000, zero velocity, alpha 0 and scale 2. Stage 0 keeps
    // alpha 1 and scale 1, and stage 2 lasts 0 ms.
    e.stages = {TRawStage{}, TRawStage{1000, 1000, 0, 0, 0, 0, 2, 2}, TRawStage{0, 0}};
    e.stages[2].minAlpha = e.stages[2].maxAlpha = 0.25f;
    Load({e});
    auto emitter = Running("Sparkle", "a");
    emitter->StartEmitter();
    emitter->PauseEmitter();
    emitter->m_IsPaused = false;
    emitter->Update(100);  // one birth
    emitter->PauseEmitter();
    // The birth step plus four more makes 500 ms of the 1000 ms stage. Halfway, alpha goes from 1
    // toward 0 to reach 0.5, and scale goes from 1 toward 2 to reach 1.5.
    for (int step = 0; step < 4; ++step) emitter->Update(100);
    const TParticlePool& pool = emitter->m_Particles;
    const TParticle& p = pool.m_Looks[0];
    ASSERT_TRUE(pool.IsActive(0));
    EXPECT_NEAR(p.m_Alpha, 0.5f, 1e-5);
    EXPECT_NEAR(p.m_Scale.m_X, 1.5f, 1e-5);
    // Five more steps reach 1000 ms, the end of stage 1. The next step, at 1100 ms, enters stage
    // 2.
    for (int step = 0; step < 5; ++step) emitter->Update(100);
    emitter->Update(100);  // into stage 2, whose length is 0: its targets at once
    ASSERT_TRUE(pool.IsActive(0));
    EXPECT_EQ(p.m_StageIndex, 2);
    EXPECT_FLOAT_EQ(p.m_Alpha, 0.25f);
    // A stage of zero length must not leave a NaN in the particle's position.
    EXPECT_FALSE(std::isnan(pool.X(0)));
}

// --- shapes ----------------------------------------------------------------------------------

TEST_F(Particles, EachShapeBirthsInsideItsArea) {
    const TVec3 origin(100, 200, 0);
    const TVec3 one(1, 1, 1);
    TCircleEmitterShape circle;
    circle.m_OuterRadius = 30;
    circle.m_InnerRadius = 10;
    circle.m_Center.SetVec(5, 5, 0);
    TLineEmitterShape line;
    line.m_Point1.SetVec(-10, 0, 0);
    line.m_Point2.SetVec(10, 0, 0);
    TRectangleEmitterShape frame;
    frame.m_OuterMin.SetVec(-20, -10, 0);
    frame.m_OuterMax.SetVec(20, 10, 0);
    frame.m_InnerMin.SetVec(-15, -5, 0);
    frame.m_InnerMax.SetVec(15, 5, 0);
    TBezierEmitterShape curve;
    curve.m_BezierFunction.AddNode(TVec3(0, 0, 0));
    curve.m_BezierFunction.AddNode(TVec3(40, 0, 0));
    TImageEmitterShape picture;
    uint8_t rgb[3 * 4 * 2];
    std::fill(std::begin(rgb), std::end(rgb), 255);
    // Byte 18 is the first channel of pixel 6. With 4 pixels per row, that is column 2 of row 1.
    rgb[3 * 6] = 0;  // one dark pixel: column 2, row 1
    picture.SetImageData(rgb, 4, 2);
    picture.m_Scale.SetVec(2, 2, 1);
    TPointEmitterShape point;
    point.m_Point.SetVec(3, 4, 0);

    for (int i = 0; i < 500; ++i) {
        // The centre offset is removed so the distance is measured from the ring's centre. It must
        // fall between 10 and 30, with a small tolerance.
        const TVec3 c = circle.GetParticlePosition(origin, one).Sub(origin).Sub(5, 5, 0);
        EXPECT_GE(c.GetLength(), 10 - 1e-3);
        EXPECT_LE(c.GetLength(), 30 + 1e-3);
        const TVec3 l = line.GetParticlePosition(origin, one).Sub(origin);
        EXPECT_TRUE(l.m_Y == 0 && l.m_X >= -10 && l.m_X <= 10);
        const TVec3 r = frame.GetParticlePosition(origin, one).Sub(origin);
        EXPECT_TRUE(std::abs(r.m_X) <= 20 && std::abs(r.m_Y) <= 10);
        // A point strictly inside the inner rectangle would be in the hole of the frame.
        EXPECT_FALSE(std::abs(r.m_X) < 15 && std::abs(r.m_Y) < 5) << r.m_X << "," << r.m_Y;
        const TVec3 b = curve.GetParticlePosition(origin, one).Sub(origin);
        EXPECT_TRUE(b.m_Y == 0 && b.m_X >= 0 && b.m_X <= 40);
        const TVec3 p = picture.GetParticlePosition(origin, one).Sub(origin);
        // At scale 2, column 2 and row 1 cover x from 4 to 6 and y from 2 to 4.
        EXPECT_TRUE(p.m_X >= 4 && p.m_X <= 6 && p.m_Y >= 2 && p.m_Y <= 4) << p.m_X << "," << p.m_Y;
        // A point shape always gives the origin plus its offset: (100 + 3, 200 + 4).
        EXPECT_TRUE(point.GetParticlePosition(origin, one).Equals(103, 204, 0));
    }
    TImageEmitterShape missing;
    // An image shape with no data falls back to the origin itself.
    EXPECT_TRUE(missing.GetParticlePosition(origin, one).Equals(origin));
}

// --- rendering -------------------------------------------------------------------------------

class ParticlesDrawn : public Particles {
  protected:
    void SetUp() override {
        Particles::SetUp();
        // The recorder is installed as the back end at 1024 × 768. Every batch drawn in these
        // tests lands in batches.
        InstallRenderBackend(std::make_unique<TBatchRecorder>(&batches), 1024, 768);
    }
    void TearDown() override {
        // The back end is removed before the base TearDown clears the engine.
        InstallRenderBackend(nullptr, 1024, 768);
        Particles::TearDown();
    }
    template <class Draw>
    void Frame(Draw draw) {
        // Batches are cleared before each frame, so a test sees only what that frame drew.
        batches.clear();
        BeginRendering();
        draw();
        EndRendering();
    }
    std::vector<TRecordedBatch> batches;
};

TEST_F(ParticlesDrawn, OneBatchPerEmitterInScreenCoordinates) {
    TRawEmitter e;
    e.stages = {TRawStage{}, TRawStage{100000, 100000}};
    Load({e});
    auto emitter = Running("Sparkle", "a");
    // Zero gravity keeps the particles from drifting off the emitter's position.
    emitter->m_GravityAcceleration = 0;
    emitter->m_Position.SetVec(512, 384, 0);
    emitter->m_ItemAlpha = 0.5f;
    emitter->StartEmitter();
    for (int step = 0; step < 3; ++step) emitter->Update(100);
    Frame([&] { emitter->Render(); });
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_TRUE(batches[0].additive);
    // Three 100 ms steps at 10 per second give three particles.
    EXPECT_EQ(batches[0].corners.size(), 3u * 2 * 3);  // three particles, two triangles each
    // Velocity 0: every particle sits at the emitter, its first corner at (512, 384).
    EXPECT_FLOAT_EQ(batches[0].corners[0].x, 0.5f);
    // Positions are divided by the screen size: 512 / 1024 = 0.5 and 384 / 768 = 0.5.
    EXPECT_FLOAT_EQ(batches[0].corners[0].y, 0.5f);
    // Stage alpha 1 times the emitter's item alpha 0.5.
    EXPECT_FLOAT_EQ(batches[0].corners[0].alpha, 0.5f);
    // The values are truncated, not rounded: 0.25 × 255 = 63.75 gives 63, and 0.5 × 255 = 127.5
    // gives 127.
    EXPECT_EQ(batches[0].tints[0].g, 63);  // green 0.25 and blue 0.5 of stage 0, x 255
    EXPECT_EQ(batches[0].tints[0].b, 127);
    emitter->StopEmitter();
    Frame([&] { emitter->Render(); });
    // A stopped emitter begins no batch at all, not even an empty one.
    EXPECT_TRUE(batches.empty());
}

TEST_F(ParticlesDrawn, GroupFollowsItsNodeAndItsAlpha) {
    TRawEmitter e;
    e.stages = {TRawStage{}, TRawStage{100000, 100000}};
    Load({e});
    auto node = std::make_unique<TBaseSceneNode>();
    node->m_Transform.m_Position.SetVec(100, 50, 0);
    node->m_Transform.m_Alpha = 0.25f;
    auto group = std::make_unique<TParticleEmitterGroup>(Running("Sparkle", "g"), true, true);
    group->m_EmitterPositionOffset.SetVec(10, 0, 0);
    // The raw pointer is kept because the unique_ptr is moved into the node on the next line.
    TParticleEmitterGroup* raw = group.get();
    node->AddParticleEmitterGroup(std::move(group), true);
    raw->m_ParticleEmitters[0]->m_GravityAcceleration = 0;
    // One 100 ms update at 10 per second gives a single particle.
    node->UpdateAsRoot(100);
    Frame([&] { node->Render(); });
    ASSERT_EQ(batches.size(), 1u);
    // Node position 100 plus group offset 10 gives 110, over the 1024-pixel screen width.
    EXPECT_FLOAT_EQ(batches[0].corners[0].x, 110.0f / 1024);
    EXPECT_FLOAT_EQ(batches[0].corners[0].y, 50.0f / 768);
    // The node's alpha of 0.25 reaches the drawn corners.
    EXPECT_FLOAT_EQ(batches[0].corners[0].alpha, 0.25f);
}

// --- ownership -------------------------------------------------------------------------------

TEST_F(Particles, AddEmitterRefusesTakenIdsAndUnknownTypes) {
    Load({TRawEmitter{}});
    EXPECT_NE(engine.AddEmitter("one", "Sparkle"), nullptr);
    EXPECT_EQ(engine.AddEmitter("one", "Sparkle"), nullptr);
    EXPECT_TRUE(LogHas("Error Adding Emitter: Emitter Name \"one\" Already Taken"));
    EXPECT_EQ(engine.AddEmitter("two", "Nothing"), nullptr);
    EXPECT_TRUE(LogHas("Error Adding Emitter: Base Emitter \"Nothing\" Does Not Exist"));
    // Only the successful add is counted. Refused adds leave the template's use count at 1.
    EXPECT_EQ((*engine.m_BaseEmitters.getValue("Sparkle"))->m_UseCount, 1);
    // The test passes if nothing fails here.
    engine.StartEmitter("nobody");  // unknown ids are ignored
}

TEST_F(Particles, DeletedIdStaysAliveInTheGroupThatShowsIt) {
    Load({TRawEmitter{}});
    std::shared_ptr<TParticleEmitter> emitter = engine.AddEmitter("shown", "Sparkle", true);
    std::weak_ptr<TParticleEmitter> watch = emitter;
    // The group now holds the only other reference, so it alone keeps the emitter alive after the
    // id is deleted.
    auto group = std::make_unique<TParticleEmitterGroup>(std::move(emitter), false, false);
    group->StartGroup();
    engine.DeleteEmitter("shown");
    EXPECT_FALSE(engine.HasEmitter("shown"));
    ASSERT_FALSE(watch.expired());
    EXPECT_FALSE(watch.lock()->m_IsRunning);
    group->Update(TVec3(), 0, TVec3(1, 1, 1), 100);  // still safe to step
    // A script reuses the id; the group's clean-up leaves the newcomer alone.
    auto newcomer = engine.AddEmitter("shown", "Sparkle", true);
    group.reset();
    // Dropping the group released the last reference to the deleted emitter.
    EXPECT_TRUE(watch.expired());
    // The id's entry still points at the newcomer, not at the old emitter.
    EXPECT_EQ(engine.GetEmitter("shown"), newcomer);
}

TEST_F(Particles, ClonesAreIndependentAndCleanUpOnlyThemselves) {
    Load({TRawEmitter{}});
    TParticleEmitterGroup group(engine.AddEmitter("fire", "Sparkle", true), false, false);
    group.StartGroup();
    // After 300 ms at 10 per second, the original has 3 particles.
    group.Update(TVec3(), 0, TVec3(1, 1, 1), 300);
    auto first = std::make_unique<TParticleEmitterGroup>(group);
    auto second = std::make_unique<TParticleEmitterGroup>(group);
    // Each copy asks for the id "fire Clone". The second request finds it taken.
    EXPECT_TRUE(LogHas("Emitter Name \"fire Clone\" Already Taken"));
    ASSERT_EQ(engine.GetEmitter("fire Clone"), first->m_ParticleEmitters[0]);
    // A copy is made stopped with an empty pool of its own.
    TParticleEmitter& copy = *first->m_ParticleEmitters[0];
    EXPECT_FALSE(copy.m_IsRunning);
    EXPECT_EQ(copy.m_NumActiveParticles, 0);
    copy.StartEmitter();
    // 500 ms gives the copy 5 particles, while the original stays at 3.
    copy.Update(500);
    EXPECT_EQ(group.m_ParticleEmitters[0]->m_NumActiveParticles, 3);
    EXPECT_EQ(copy.m_NumActiveParticles, 5);
    second.reset();
    // Dropping second leaves the id registered, because the entry belongs to first.
    EXPECT_TRUE(engine.HasEmitter("fire Clone"));
    first.reset();
    // Only the clone's id goes when first is destroyed. The original's id stays.
    EXPECT_FALSE(engine.HasEmitter("fire Clone"));
    EXPECT_TRUE(engine.HasEmitter("fire"));
}

TEST_F(Particles, NodeCopyClonesItsGroups) {
    Load({TRawEmitter{}});
    TBaseSceneNode node;
    node.AddParticleEmitterGroup(std::make_unique<TParticleEmitterGroup>(
                                     engine.AddEmitter("n", "Sparkle", true), false, false),
                                 true);
    {
        // The copied node gets its own emitter under the id "n Clone". It is released when the
        // copy leaves this scope.
        std::unique_ptr<TBaseSceneNode> copy = node.Clone();
        EXPECT_TRUE(engine.HasEmitter("n Clone"));
    }
    EXPECT_FALSE(engine.HasEmitter("n Clone"));
    EXPECT_TRUE(engine.HasEmitter("n"));
}

// --- JSON form -------------------------------------------------------------------------------

TEST(ParticleJson, DumpThenBuildGivesTheSameBytes) {
    TRawEmitter ring;
    ring.type = "Anneau d\xe9j\xe0";  // Windows-1252 text goes through UTF-8 and back
    ring.shapeType = 1;
    // 0.1 has no exact float value. The JSON must still print it as 0.1.
    ring.rate = 0.1f;
    // 20.3f checks that a non-round velocity also survives the text form unchanged.
    ring.stages = {TRawStage{}, TRawStage{500, 700, 10, 20.3f}, TRawStage{}};
    std::vector<TRawEmitter> all{ring};
    for (int shape : {0, 2, 3, 4, 5}) {
        TRawEmitter e;
        e.type = "Shape" + std::to_string(shape);
        e.shapeType = shape;
        all.push_back(e);
    }
    const std::vector<uint8_t> bytes = RawFile(all);
    TParticleFileContents contents;
    std::string error;
    ASSERT_EQ(DecodeParticleFile(bytes, contents, error), TParticleFileError::None) << error;
    const std::string json = ParticleFileToJson(contents);
    // The shortest text that reads back as the same float is expected, not a long decimal
    // expansion.
    EXPECT_NE(json.find("\"particlesPerSecond\": 0.1,"), std::string::npos);
    // The type must appear in the JSON as UTF-8 bytes.
    EXPECT_NE(json.find("Anneau d\xc3\xa9j\xc3\xa0"), std::string::npos);

    TParticleFileContents built;
    ASSERT_TRUE(ParticleFileFromJson(json, built, error)) << error;
    // Building from the dumped JSON must encode to the very bytes that were read.
    EXPECT_EQ(EncodeParticleFile(built), bytes);
}

TEST(ParticleJson, MistakesAreNamedByTheirPlace) {
    // A stage that sets one field and leaves the rest at their defaults.
    const std::string stage = R"({"minTimeToLive": 100})";
    const struct {
        std::string json;
        const char* says;
    } cases[] = {
        {"[1]", "expected an object"},
        {"{\"emitters\": [{\"type\": \"a\", \"shape\": {\"type\": \"point\"}, \"stages\": [" +
             stage + "," + stage + "], \"colour\": 1}]}",
         "emitters[0].colour: unknown key"},
        {"{\"emitters\": [{\"shape\": {\"type\": \"blob\"}, \"stages\": []}]}",
         "emitters[0].shape.type: unknown shape"},
        {"{\"emitters\": [{\"shape\": {\"type\": \"point\"}, \"stages\": [" + stage + "]}]}",
         "emitters[0].stages: expected a list of 2..64"},
        {"{\"emitters\": [{\"shape\": {\"type\": \"point\"}, \"stages\": [" + stage +
             ", {\"minAlpha\": \"high\"}]}]}",
         "emitters[0].stages[1].minAlpha: expected a number"},
        {"{\"emitters\": [{\"poolSize\": 1e6, \"shape\": {\"type\": \"point\"}}]}",
         "emitters[0].poolSize: expected a whole number"},
        {"{\"emitters\": [{\"shape\": {\"type\": \"bezier\", \"nodes\": [[1, 2]]}}]}",
         "emitters[0].shape.nodes[0]: expected [x, y, z]"},
        {"{\"emitters\": [", "not valid JSON"},
    };
    // Each case must fail, quote its path in the error, and leave no emitters behind.
    for (const auto& c : cases) {
        TParticleFileContents contents;
        std::string error;
        EXPECT_FALSE(ParticleFileFromJson(c.json, contents, error)) << c.json;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_TRUE(contents.m_Emitters.empty());
    }
}

}  // namespace
