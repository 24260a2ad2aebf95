/*
 * Keeps emitter templates, keyed by type, that are read from the definition files listed in an
 * INI, and running copies of them keyed by id. Loading runs LoadAllDatFiles, then LoadDatFile,
 * then DecodeEmitters, which hands the bytes to DecodeParticleFile and stores each decoded
 * template. CreateEmitter clones a template, and AddEmitter also registers the clone. Every by-id
 * call looks the id up and does nothing when it is absent. A process-wide pointer, set by
 * SetParticleEngine and cleared by the destructor of the engine it names, gives the current engine
 * to code that has none at hand.
 */
#include "toolkit/particles/particle_engine.h"

#include <fstream>
#include <iterator>
#include <vector>

#include "base/ini.h"
#include "base/log.h"
#include "platform/archive/packer.h"
#include "toolkit/particles/particle_file.h"

namespace {

// Not owned. It is cleared only by the destructor of the engine it points at.
TParticleEngine* currentEngine = nullptr;

std::string Quoted(std::string_view vText) {
    return "\"" + std::string(vText) + "\"";
}

// The bytes of a content file, or false when it cannot be found or read.
bool ReadContent(const std::string& vFileName, std::vector<uint8_t>& vBytes) {
    // An empty path means the packer could not supply the file. A non-empty path is passed to
    // pck_EndFile after reading, whether or not the read succeeded.
    const std::string path = pck_LoadFile(vFileName);
    if (path.empty()) return false;
    std::ifstream in(path, std::ios::binary);
    vBytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Reading to the end sets eof and fail as a matter of course, so only bad counts as a read
    // error.
    const bool ok = !in.bad();
    pck_EndFile(path);
    return ok;
}

}  // namespace

TParticleEngine* GetParticleEngine() {
    return currentEngine;
}

void SetParticleEngine(TParticleEngine* vEngine) {
    currentEngine = vEngine;
}

TParticleEngine::TParticleEngine(bool vLoadDatFiles) {
    // The default leaves loading to an explicit LoadAllDatFiles call, which can then report
    // progress.
    if (vLoadDatFiles) LoadAllDatFiles();
}

TParticleEngine::~TParticleEngine() {
    // The global is cleared before the tables, so GetParticleEngine stops returning this engine.
    // Emitters still held by groups survive the clear.
    if (currentEngine == this) currentEngine = nullptr;
    ClearAllEmitters();
    ClearAllBaseEmitters();
}

// --- loading ---------------------------------------------------------------------------------

bool TParticleEngine::LoadAllDatFiles(const TLoadProgress& vProgress) {
    const std::string path = pck_LoadFile(PARTICLE_FILES_INI);
    if (path.empty()) {
        Log.LogWarning(std::string("No particle files list ") + PARTICLE_FILES_INI,
                       "LoadAllDatFiles");
        return false;
    }
    const TIniFile ini(path);
    pck_EndFile(path);
    bool allLoaded = true;
    // Sections "Particle File 0", "Particle File 1" and so on are read until the first missing
    // index, so a gap ends the list: with sections 0, 1 and 3, only 0 and 1 load. A failed file
    // does not stop the rest; it only makes the result false.
    for (int i = 0;; ++i) {
        const std::string section = "Particle File " + std::to_string(i);
        if (!ini.SectionExists(section)) break;
        // A section without FilePath yields an empty name, which LoadDatFile then fails and logs.
        const std::string file = ini.ReadString(section, "FilePath", "");
        if (!LoadDatFile(file, vProgress)) allLoaded = false;
    }
    return allLoaded;
}

bool TParticleEngine::LoadDatFile(const std::string& vFileName, const TLoadProgress& vProgress) {
    std::vector<uint8_t> bytes;
    if (!ReadContent(vFileName, bytes)) {
        Log.LogError("Error Loading Particle File: " + Quoted(vFileName) + " not found",
                     "LoadDatFile");
        return false;
    }
    return DecodeEmitters(bytes, vFileName, true, vProgress);
}

bool TParticleEngine::DecodeEmitters(std::span<const uint8_t> vData, const std::string& vFileName,
                                     bool vIsInGame, const TLoadProgress& vProgress) {
    TParticleFileContents contents;
    std::string error;
    // InvalidFormat means a version mismatch and carries no message, so the log reports the
    // version that was read. Refused comes with a reason in error.
    switch (DecodeParticleFile(vData, contents, error)) {
        case TParticleFileError::InvalidFormat:
            Log.LogError("Error Decoding Emitter: Invalid Particle Format " +
                             std::to_string(contents.m_Version),
                         "DecodeEmitters");
            return false;
        case TParticleFileError::Refused:
            Log.LogError(
                "Error Decoding Emitter: Particle File " + Quoted(vFileName) + " refused: " + error,
                "DecodeEmitters");
            return false;
        case TParticleFileError::None:
            break;
    }
    const int count = static_cast<int>(contents.m_Emitters.size());
    // An empty file reports (0, 0) once. Otherwise a call follows each template, so a file of 4
    // ends with (3, 4).
    if (count == 0 && vProgress) vProgress(0, 0);
    for (int i = 0; i < count; ++i) {
        std::shared_ptr<TParticleEmitter>& emitter = contents.m_Emitters[static_cast<size_t>(i)];
        // LoadDatFile always passes true. With false, sprites stay unloaded and shapes are not
        // initialised.
        if (vIsInGame) {
            // A sprite that fails to load is only warned about; the template is still stored and
            // can be cloned.
            if (!emitter->m_SpritePath.empty() && !emitter->LoadSpriteIntoMemory())
                Log.LogWarning("Particle sprite not loaded: " + emitter->m_SpritePath +
                                   " (emitter " + Quoted(emitter->m_EmitterType) + ")",
                               "DecodeEmitters");
            if (emitter->m_EmitterShape) emitter->m_EmitterShape->Init();
        }
        // The key is copied first, so it does not rely on the pointer that is moved into the
        // table.
        const std::string type = emitter->m_EmitterType;
        // A duplicate type is logged, but the later template replaces the earlier one and the file
        // still counts as loaded. The counter counts records, not distinct types.
        if (m_BaseEmitters.containsKey(type))
            Log.LogError("Error Decoding Emitter: Duplicate Emitter Type " + Quoted(type),
                         "DecodeEmitters");
        m_BaseEmitters.setValue(type, std::move(emitter));
        ++m_NumEmittersEncoded;
        if (vProgress) vProgress(i, count);
    }
    return true;
}

// --- running emitters ------------------------------------------------------------------------

std::shared_ptr<TParticleEmitter> TParticleEngine::CreateEmitter(const std::string& vEmitterID,
                                                                 const std::string& vEmitterType,
                                                                 bool vRAMOnly) {
    const std::shared_ptr<TParticleEmitter>* base = m_BaseEmitters.getValue(vEmitterType);
    if (base == nullptr || !*base) return nullptr;
    // The use count is raised on the template, not on the copy. With vRAMOnly the sprite is not
    // uploaded, and the copy is not registered anywhere.
    std::shared_ptr<TParticleEmitter> emitter = (*base)->Clone();
    (*base)->IncrementUseCount();
    if (!vRAMOnly) emitter->LoadImageIntoVRAM();
    emitter->m_EmitterID = vEmitterID;
    return emitter;
}

std::shared_ptr<TParticleEmitter> TParticleEngine::AddEmitter(const std::string& vEmitterID,
                                                              const std::string& vEmitterType,
                                                              bool vRAMOnly) {
    // The id is checked before cloning, so a taken id neither raises the template's use count nor
    // uploads a sprite.
    if (m_Emitters.containsKey(vEmitterID)) {
        Log.LogError("Error Adding Emitter: Emitter Name " + Quoted(vEmitterID) + " Already Taken",
                     "AddEmitter");
        return nullptr;
    }
    std::shared_ptr<TParticleEmitter> emitter = CreateEmitter(vEmitterID, vEmitterType, vRAMOnly);
    if (!emitter) {
        Log.LogError(
            "Error Adding Emitter: Base Emitter " + Quoted(vEmitterType) + " Does Not Exist",
            "AddEmitter");
        return nullptr;
    }
    m_Emitters.setValue(vEmitterID, emitter);
    return emitter;
}

bool TParticleEngine::AddEmitter(const std::string& vEmitterID,
                                 std::shared_ptr<TParticleEmitter> vEmitter) {
    if (!vEmitter) return false;
    if (m_Emitters.containsKey(vEmitterID)) {
        Log.LogError("Error Adding Emitter: Emitter Name " + Quoted(vEmitterID) + " Already Taken",
                     "AddEmitter");
        return false;
    }
    // The emitter's own id is overwritten, so ReleaseEmitter can later match it to this entry.
    vEmitter->m_EmitterID = vEmitterID;
    m_Emitters.setValue(vEmitterID, std::move(vEmitter));
    return true;
}

// The raw pointer lives only as long as the table or another holder keeps the emitter.
TParticleEmitter* TParticleEngine::Find(std::string_view vEmitterID) const {
    const std::shared_ptr<TParticleEmitter>* found = m_Emitters.getValue(vEmitterID);
    return found ? found->get() : nullptr;
}

bool TParticleEngine::HasEmitter(std::string_view vEmitterID) const {
    return Find(vEmitterID) != nullptr;
}

std::shared_ptr<TParticleEmitter> TParticleEngine::GetEmitter(std::string_view vEmitterID) const {
    const std::shared_ptr<TParticleEmitter>* found = m_Emitters.getValue(vEmitterID);
    return found ? *found : nullptr;
}

void TParticleEngine::DeleteEmitter(std::string_view vEmitterID) {
    // The entry is removed first and the emitter then stopped. A group that still holds it keeps a
    // stopped emitter.
    std::shared_ptr<TParticleEmitter> emitter = m_Emitters.remove(vEmitterID);
    if (emitter) emitter->StopEmitter();
}

void TParticleEngine::ReleaseEmitter(const TParticleEmitter& vEmitter) {
    // This compares addresses, not ids. If a group's clone failed to register because another
    // emitter held the same id, Find returns that other emitter, and nothing is removed.
    if (Find(vEmitter.m_EmitterID) == &vEmitter) m_Emitters.remove(vEmitter.m_EmitterID);
}

void TParticleEngine::StartEmitter(std::string_view vEmitterID) {
    if (TParticleEmitter* e = Find(vEmitterID)) e->StartEmitter();
}

void TParticleEngine::StopEmitter(std::string_view vEmitterID) {
    if (TParticleEmitter* e = Find(vEmitterID)) e->StopEmitter();
}

void TParticleEngine::PauseEmitter(std::string_view vEmitterID) {
    if (TParticleEmitter* e = Find(vEmitterID)) e->PauseEmitter();
}

void TParticleEngine::SetEmitterPosition(std::string_view vEmitterID, float vXPos, float vYPos) {
    if (TParticleEmitter* e = Find(vEmitterID)) e->m_Position.SetVec(vXPos, vYPos, 0);
}

void TParticleEngine::SetEmitterRotation(std::string_view vEmitterID, float vRotation) {
    if (TParticleEmitter* e = Find(vEmitterID)) e->m_Rotation = vRotation;
}

void TParticleEngine::SetEmitterTransitionOffsetPosition(std::string_view vEmitterID, float vXPos,
                                                         float vYPos) {
    if (TParticleEmitter* e = Find(vEmitterID))
        e->m_EmitterPositionTransitionOffset.SetVec(vXPos, vYPos, 0);
}

void TParticleEngine::SetEmitterItemScale(std::string_view vEmitterID, float vXScale,
                                          float vYScale) {
    if (TParticleEmitter* e = Find(vEmitterID)) e->SetItemScale(vXScale, vYScale, 1);
}

void TParticleEngine::SetEmitterItemAlpha(std::string_view vEmitterID, float vAlpha) {
    if (TParticleEmitter* e = Find(vEmitterID)) e->m_ItemAlpha = vAlpha;
}

void TParticleEngine::UpdateEmitter(std::string_view vEmitterID, float vElaspedTime) {
    if (TParticleEmitter* e = Find(vEmitterID)) e->Update(vElaspedTime);
}

void TParticleEngine::Render(std::string_view vEmitterID) {
    if (TParticleEmitter* e = Find(vEmitterID)) e->Render();
}

void TParticleEngine::ClearAllEmitters() {
    // Only the table's references are dropped; templates are untouched, and emitters held by
    // groups live on.
    m_Emitters.clear();
}

void TParticleEngine::ClearAllBaseEmitters() {
    m_BaseEmitters.clear();
}

int TParticleEngine::GetNumActiveParticles() const {
    // Only registered emitters count; copies from CreateEmitter and clones refused a taken id are
    // left out.
    int total = 0;
    m_Emitters.forEach([&total](const std::string&, const std::shared_ptr<TParticleEmitter>& e) {
        if (e) total += e->m_NumActiveParticles;
    });
    return total;
}
