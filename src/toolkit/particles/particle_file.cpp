/*
 * Reads and writes the binary particle definition file: a version, an emitter count, then one
 * record per emitter. A record holds the emitter's fixed fields, a shape type with that shape's
 * fields, and a stage count with the stages. A reading visitor and a writing visitor walk the same
 * VisitFields lists, so the field order is defined in one place. Decoding checks each count
 * against the bytes left before allocating. It stops at the first failure with a message naming
 * the record and the field.
 */
#include "toolkit/particles/particle_file.h"

#include <cmath>
#include <string_view>

#include "toolkit/animation/bezier.h"
#include "toolkit/core/byte_stream.h"
#include "toolkit/particles/emitter_shapes.h"
#include "toolkit/particles/particle_emitter.h"

namespace {

using lumora::TByteReader;
using lumora::TByteWriter;

// Reads fields until the first failure, which it remembers with the field's name.
class TBinaryFieldReader : public TParticleFieldVisitor {
  public:
    explicit TBinaryFieldReader(TByteReader& vReader) : m_Reader(vReader) {}

    // Only the first error is kept. After it, every visit is a no-op, so the rest of a record can
    // be walked without reading further.
    bool Failed() const { return !m_Error.empty(); }
    const std::string& Error() const { return m_Error; }
    void Fail(std::string vWhat) {
        if (m_Error.empty()) m_Error = std::move(vWhat);
    }

    void Name(const char* vKey, std::string& vValue) override {
        if (!Failed() && !m_Reader.ReadName(vValue)) Short(vKey);
    }
    void Int(const char* vKey, int32_t& vValue) override {
        if (!Failed() && !m_Reader.ReadI32(vValue)) Short(vKey);
    }
    void Float(const char* vKey, float& vValue) override {
        if (Failed()) return;
        // The return passes Short's void result straight through.
        if (!m_Reader.ReadF32(vValue)) return Short(vKey);
        // Not-a-number or infinite values would spread into every particle.
        if (!std::isfinite(vValue)) Fail(std::string("field ") + vKey + " is not a finite number");
    }
    void Bool(const char* vKey, bool& vValue) override {
        uint8_t byte = 0;
        if (Failed()) return;
        if (!m_Reader.ReadU8(byte)) return Short(vKey);
        // Any non-zero byte reads as true, and the writer only ever writes 0 or 1.
        vValue = byte != 0;
    }
    void Vec(const char* vKey, TVec3& vValue) override {
        // All three components share one key, so a failure in any of them names the same field.
        Float(vKey, vValue.m_X);
        Float(vKey, vValue.m_Y);
        Float(vKey, vValue.m_Z);
    }
    void Points(const char* vKey, std::vector<TVec3>& vValue) override {
        int32_t count = 0;
        Int(vKey, count);
        if (Failed()) return;
        if (count < 0 || count > MAX_BEZIER_NODES)
            return Fail(std::string(vKey) + " count " + std::to_string(count) + " is outside 0.." +
                        std::to_string(MAX_BEZIER_NODES));
        // Each point takes three 4-byte floats, so a count of 10 needs 120 bytes left. The check
        // comes before assign, so a large count in a short file allocates nothing.
        if (static_cast<size_t>(count) * 12 > m_Reader.Remaining()) return Short(vKey);
        vValue.assign(static_cast<size_t>(count), TVec3());
        for (TVec3& point : vValue) Vec(vKey, point);
    }

  private:
    void Short(const char* vKey) { Fail(std::string("the file ends inside field ") + vKey); }

    TByteReader& m_Reader;
    std::string m_Error;
};

class TBinaryFieldWriter : public TParticleFieldVisitor {
  public:
    explicit TBinaryFieldWriter(TByteWriter& vWriter) : m_Writer(vWriter) {}

    // The keys are ignored because the binary format is purely positional.
    void Name(const char*, std::string& vValue) override { m_Writer.WriteName(vValue); }
    void Int(const char*, int32_t& vValue) override { m_Writer.WriteI32(vValue); }
    void Float(const char*, float& vValue) override { m_Writer.WriteF32(vValue); }
    void Bool(const char*, bool& vValue) override { m_Writer.WriteU8(vValue ? 1 : 0); }
    void Vec(const char*, TVec3& vValue) override {
        m_Writer.WriteF32(vValue.m_X);
        m_Writer.WriteF32(vValue.m_Y);
        m_Writer.WriteF32(vValue.m_Z);
    }
    void Points(const char*, std::vector<TVec3>& vValue) override {
        m_Writer.WriteI32(static_cast<int32_t>(vValue.size()));
        for (TVec3& point : vValue) Vec("", point);
    }

  private:
    TByteWriter& m_Writer;
};

std::string Quoted(std::string_view vText) {
    return "\"" + std::string(vText) + "\"";
}

// One emitter record; false with vError set when it breaks a rule.
bool DecodeEmitter(TByteReader& vReader, TParticleEmitter& vEmitter, std::string& vError) {
    // The order is fixed fields, pool size check, shape type, shape fields, stage count and
    // stages. It must match EncodeEmitter exactly.
    TBinaryFieldReader fields(vReader);
    vEmitter.VisitFields(fields);
    // Each check runs only while nothing has failed, so the reported error is always the first
    // one.
    if (!fields.Failed() &&
        (vEmitter.m_NumMaxParticles < 0 || vEmitter.m_NumMaxParticles > MAX_PARTICLE_POOL_SIZE))
        fields.Fail("pool size " + std::to_string(vEmitter.m_NumMaxParticles) + " is outside 0.." +
                    std::to_string(MAX_PARTICLE_POOL_SIZE));
    int32_t shapeType = 0;
    fields.Int("shapeType", shapeType);
    if (!fields.Failed()) {
        // The shape record's size depends on its type, so an unknown type must stop decoding.
        vEmitter.m_EmitterShape = CreateEmitterShape(shapeType);
        // Without knowing the shape, the size of its record and so the rest is unknown.
        if (!vEmitter.m_EmitterShape)
            fields.Fail("unknown shape type " + std::to_string(shapeType));
        else
            vEmitter.m_EmitterShape->VisitFields(fields);
    }
    int32_t stageCount = 0;
    fields.Int("stageCount", stageCount);
    // A valid record needs at least two stages and no more than MAX_PARTICLE_STAGES.
    if (!fields.Failed() && (stageCount < 2 || stageCount > MAX_PARTICLE_STAGES))
        fields.Fail("stage count " + std::to_string(stageCount) + " is outside 2.." +
                    std::to_string(MAX_PARTICLE_STAGES));
    // PARTICLE_STAGE_FILE_SIZE bytes per stage are checked before the vector is sized, so no
    // allocation rests on a count the file cannot hold.
    if (!fields.Failed() &&
        static_cast<size_t>(stageCount) * PARTICLE_STAGE_FILE_SIZE > vReader.Remaining())
        fields.Fail("the file ends inside the " + std::to_string(stageCount) + " stages");
    if (!fields.Failed()) {
        vEmitter.m_Stages.assign(static_cast<size_t>(stageCount), TParticleStage());
        for (TParticleStage& stage : vEmitter.m_Stages) VisitStageFields(stage, fields);
        // m_NumStages is set only after every stage has been read, so on success it equals
        // m_Stages.size().
        vEmitter.m_NumStages = stageCount;
    }
    if (fields.Failed())
        vError = "emitter " + Quoted(vEmitter.m_EmitterType) + ": " + fields.Error();
    return !fields.Failed();
}

void EncodeEmitter(TByteWriter& vWriter, TParticleEmitter& vEmitter) {
    TBinaryFieldWriter fields(vWriter);
    vEmitter.VisitFields(fields);
    if (vEmitter.m_EmitterShape) {
        // An emitter without a shape is written as a default point shape, since the record has no
        // way to say that there is no shape.
        vWriter.WriteI32(vEmitter.m_EmitterShape->GetType());
        vEmitter.m_EmitterShape->VisitFields(fields);
    } else {
        TPointEmitterShape origin;
        vWriter.WriteI32(origin.GetType());
        origin.VisitFields(fields);
    }
    // The count comes from the vector, so it always matches the stages written after it.
    vWriter.WriteI32(static_cast<int32_t>(vEmitter.m_Stages.size()));
    for (TParticleStage& stage : vEmitter.m_Stages) VisitStageFields(stage, fields);
}

}  // namespace

TParticleFileError DecodeParticleFile(std::span<const uint8_t> vData,
                                      TParticleFileContents& vContents, std::string& vError) {
    // The contents are reset first. On any failure, m_Emitters stays empty while m_Version may
    // already hold what was read, which the caller logs for InvalidFormat.
    vContents = TParticleFileContents();
    TByteReader reader(vData);
    if (!reader.ReadI32(vContents.m_Version)) {
        vError = "the file is too short for a version";
        return TParticleFileError::Refused;
    }
    if (vContents.m_Version != PARTICLE_FILE_VERSION) return TParticleFileError::InvalidFormat;
    int32_t count = 0;
    if (!reader.ReadI32(count)) {
        vError = "the file is too short for an emitter count";
        return TParticleFileError::Refused;
    }
    // Each record needs at least MIN_EMITTER_RECORD_SIZE bytes. Were that 100, 250 bytes left
    // would allow at most 2 records. This bounds reserve before any record is read.
    if (count < 0 || static_cast<size_t>(count) > reader.Remaining() / MIN_EMITTER_RECORD_SIZE) {
        vError = "emitter count " + std::to_string(count) + " does not fit in the " +
                 std::to_string(reader.Remaining()) + " bytes left";
        return TParticleFileError::Refused;
    }
    // Records build up in a local vector that is moved out only when every record decodes, so a
    // refused file adds no templates.
    std::vector<std::shared_ptr<TParticleEmitter>> emitters;
    emitters.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        auto emitter = std::make_shared<TParticleEmitter>();
        if (!DecodeEmitter(reader, *emitter, vError)) {
            // The message reads like "record 3, emitter "Smoke": the file ends inside field …".
            vError = "record " + std::to_string(i) + ", " + vError;
            return TParticleFileError::Refused;
        }
        emitters.push_back(std::move(emitter));
    }
    vContents.m_Emitters = std::move(emitters);
    return TParticleFileError::None;
}

std::vector<uint8_t> EncodeParticleFile(const TParticleFileContents& vContents) {
    TByteWriter writer;
    writer.WriteI32(vContents.m_Version);
    int32_t count = 0;
    // Null entries are skipped both here and below, so the count matches the records actually
    // written.
    for (const auto& emitter : vContents.m_Emitters) count += emitter ? 1 : 0;
    writer.WriteI32(count);
    for (const auto& emitter : vContents.m_Emitters)
        if (emitter) EncodeEmitter(writer, *emitter);
    return writer.Take();
}
