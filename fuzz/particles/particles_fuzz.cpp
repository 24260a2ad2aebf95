// Reads arbitrary bytes as a particle definition file. Whatever is accepted must write back to
// bytes that read again and write the same, and its emitters must start, run and stop without
// faults however strange their numbers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "toolkit/particles/particle_emitter.h"
#include "toolkit/particles/particle_file.h"
#include "toolkit/particles/particle_random.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TParticleFileContents contents;
    std::string error;
    if (DecodeParticleFile(std::span(data, size), contents, error) != TParticleFileError::None)
        return 0;

    const std::vector<uint8_t> written = EncodeParticleFile(contents);
    TParticleFileContents again;
    if (DecodeParticleFile(written, again, error) != TParticleFileError::None) std::abort();
    if (EncodeParticleFile(again) != written) std::abort();

    SeedParticleRandom(size);
    for (const auto& base : contents.m_Emitters) {
        auto emitter = base->Clone();
        emitter->StartEmitter();
        for (int step = 0; step < 8; ++step) emitter->Update(step * 40.0f);
        if (emitter->m_NumActiveParticles < 0 ||
            emitter->m_NumActiveParticles > emitter->m_NumMaxParticles)
            std::abort();
        emitter->StopEmitter();
    }
    return 0;
}
