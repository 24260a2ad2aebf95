// Writes the seed inputs of the particle fuzz target into the folder named on the command line:
// one well-formed file per emitter shape, a file of several emitters with three stages, and an
// empty file.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "toolkit/particles/emitter_shapes.h"
#include "toolkit/particles/particle_emitter.h"
#include "toolkit/particles/particle_file.h"

namespace {

// Any existing file of that name is overwritten. The bytes come from EncodeParticleFile, so the
// seeds are in the same format the fuzz target decodes.
void Save(const std::filesystem::path& folder, const std::string& name,
          const TParticleFileContents& contents) {
    const std::vector<uint8_t> bytes = EncodeParticleFile(contents);
    std::ofstream out(folder / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Builds one looping emitter with fixed counts and timings. Its type name carries the shape
// number, so shape 2 becomes "Seed2".
std::shared_ptr<TParticleEmitter> Emitter(int32_t shapeType, int stages) {
    auto e = std::make_shared<TParticleEmitter>();
    e->m_EmitterType = "Seed" + std::to_string(shapeType);
    e->m_NumMaxParticles = 50;
    e->m_ParticlesPerSec = 40;
    e->m_IsLooping = true;
    e->m_StartDuration = 100;
    e->m_EmitterShape = CreateEmitterShape(shapeType);
    // A bezier shape gets three nodes, (0,0,0), (50,-40,0) and (100,0,0); other shapes skip this.
    if (auto* bezier = dynamic_cast<TBezierEmitterShape*>(e->m_EmitterShape.get())) {
        bezier->m_BezierFunction.AddNode(TVec3(0, 0, 0));
        bezier->m_BezierFunction.AddNode(TVec3(50, -40, 0));
        bezier->m_BezierFunction.AddNode(TVec3(100, 0, 0));
    }
    if (auto* circle = dynamic_cast<TCircleEmitterShape*>(e->m_EmitterShape.get()))
        circle->m_OuterRadius = 20;
    // Stages are sized first, then each one gets the same lifetime and velocity ranges.
    e->m_Stages.resize(static_cast<size_t>(stages));
    for (size_t i = 0; i < e->m_Stages.size(); ++i) {
        e->m_Stages[i].m_MinTimeToLive = 200;
        e->m_Stages[i].m_MaxTimeToLive = 400;
        e->m_Stages[i].m_MinVelocity = 10;
        e->m_Stages[i].m_MaxVelocity = 60;
        // Only the last stage has a minimum alpha of 0. With 3 stages, stages 0 and 1 get 1.0 and
        // stage 2 gets 0.0.
        e->m_Stages[i].m_MinAlpha = i + 1 == e->m_Stages.size() ? 0.0f : 1.0f;
    }
    // The stage count is stored alongside the vector and matches its size.
    e->m_NumStages = stages;
    return e;
}

}  // namespace

int main(int argc, char** argv) {
    // Any argument count other than one folder exits with status 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_particles_seeds FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    // Missing parent folders are created too, and a folder that already exists is accepted.
    std::filesystem::create_directories(folder);
    // Walks every shape value from SHAPE_POINT through SHAPE_IMAGE inclusive, writing one file
    // each, named "shape_" plus the shape's name plus ".dat".
    for (int32_t shape = SHAPE_POINT; shape <= SHAPE_IMAGE; ++shape) {
        TParticleFileContents one;
        one.m_Emitters.push_back(Emitter(shape, 2));
        Save(folder, std::string("shape_") + EmitterShapeName(TEmitterShapeType(shape)) + ".dat",
             one);
    }
    TParticleFileContents several;
    for (int32_t shape : {SHAPE_CIRCLE, SHAPE_RECTANGLE, SHAPE_LINE})
        several.m_Emitters.push_back(Emitter(shape, 3));
    Save(folder, "three_emitters.dat", several);
    // Even no emitters goes through the encoder, so "empty.dat" holds whatever it writes for an
    // empty list, which need not be zero bytes.
    Save(folder, "empty.dat", TParticleFileContents());
    return 0;
}
