#pragma once
// The particle engine: the emitter templates read from the definition files, by type, and the
// running emitters that level scripts and cutscenes address, by id. Running emitters are shared
// with the emitter groups of scene nodes: deleting an id stops the emitter and forgets it, and a
// group that still shows it keeps it alive until the group lets go.
//
// One engine lives for the whole run (the game engine owns it); GetParticleEngine reaches it
// from code that has no game engine at hand. Templates are loaded on the loading thread; every
// other call is main thread only.

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "toolkit/collections/string_hash.h"
#include "toolkit/core/weak_ref.h"
#include "toolkit/particles/particle_emitter.h"

inline constexpr const char* PARTICLE_FILES_INI = "data\\particles\\ParticleFiles.ini";

class TParticleEngine {
  public:
    using TEmitterTable = tStringHash<std::shared_ptr<TParticleEmitter>>;
    // Called after each template of a file is read: (index from 0, emitter count); (0, 0) for
    // an empty file. The loading screen turns it into its percentage.
    using TLoadProgress = std::function<void(int vIndex, int vCount)>;

    TEmitterTable m_BaseEmitters{true, 500};
    TEmitterTable m_Emitters{true, 500};
    int m_NumEmittersEncoded = 0;

    explicit TParticleEngine(bool vLoadDatFiles = false);
    ~TParticleEngine();
    TParticleEngine(const TParticleEngine&) = delete;
    TParticleEngine& operator=(const TParticleEngine&) = delete;

    // Every file listed in PARTICLE_FILES_INI; false when a listed file was missing or refused.
    bool LoadAllDatFiles(const TLoadProgress& vProgress = {});
    // One definition file by data name; false (logged with the name) when missing or refused.
    bool LoadDatFile(const std::string& vFileName, const TLoadProgress& vProgress = {});
    // Templates from the bytes of a definition file. In game, their pictures are loaded into
    // memory (not uploaded) and image shapes read their pictures.
    bool DecodeEmitters(std::span<const uint8_t> vData, const std::string& vFileName,
                        bool vIsInGame, const TLoadProgress& vProgress = {});

    // A running copy of a template, not registered; null when the type is unknown (not logged).
    std::shared_ptr<TParticleEmitter> CreateEmitter(const std::string& vEmitterID,
                                                    const std::string& vEmitterType,
                                                    bool vRAMOnly = false);
    // The same, registered under the id; null (logged) for a taken id or an unknown type.
    std::shared_ptr<TParticleEmitter> AddEmitter(const std::string& vEmitterID,
                                                 const std::string& vEmitterType,
                                                 bool vRAMOnly = false);
    // Registers an existing emitter; false (logged) when the id is taken.
    bool AddEmitter(const std::string& vEmitterID, std::shared_ptr<TParticleEmitter> vEmitter);

    // By id; an unknown id is ignored.
    bool HasEmitter(std::string_view vEmitterID) const;
    std::shared_ptr<TParticleEmitter> GetEmitter(std::string_view vEmitterID) const;
    // Stops the emitter and forgets the id.
    void DeleteEmitter(std::string_view vEmitterID);
    // Forgets the id only while it still names this very emitter (a group's clean-up).
    void ReleaseEmitter(const TParticleEmitter& vEmitter);
    void StartEmitter(std::string_view vEmitterID);
    void StopEmitter(std::string_view vEmitterID);
    void PauseEmitter(std::string_view vEmitterID);
    void SetEmitterPosition(std::string_view vEmitterID, float vXPos, float vYPos);
    void SetEmitterRotation(std::string_view vEmitterID, float vRotation);
    void SetEmitterTransitionOffsetPosition(std::string_view vEmitterID, float vXPos, float vYPos);
    void SetEmitterItemScale(std::string_view vEmitterID, float vXScale, float vYScale);
    void SetEmitterItemAlpha(std::string_view vEmitterID, float vAlpha);
    void UpdateEmitter(std::string_view vEmitterID, float vElaspedTime);
    void Render(std::string_view vEmitterID);

    void ClearAllEmitters();
    void ClearAllBaseEmitters();
    // Live particles over every registered emitter.
    int GetNumActiveParticles() const;

    const TLifeToken& GetLifeToken() const { return m_LifeToken; }

  private:
    TParticleEmitter* Find(std::string_view vEmitterID) const;

    TLifeToken m_LifeToken;
};

// The engine of the run, or null before it is made and after it is gone.
TParticleEngine* GetParticleEngine();
void SetParticleEngine(TParticleEngine* vEngine);
