/*
 * Converts particle definition contents to and from JSON text. Emitter, shape and stage fields are
 * walked with a visitor: TJsonWriter copies each field into a JSON object, and TJsonReader reads
 * each one back. EmitterToJson and EmitterFromJson handle the shape object and the stage list
 * themselves, since the field walks do not cover them. Reading throws TFault with a dotted path to
 * the offending key. ParticleFileFromJson turns that, or any JSON library error, into a false
 * result with empty contents. Names are Windows-1252 bytes in memory and UTF-8 in the JSON.
 */
#include "toolkit/particles/particle_json.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>

#include "base/text.h"
#include "toolkit/particles/emitter_shape.h"
#include "toolkit/particles/particle_emitter.h"

using Json = nlohmann::ordered_json;

namespace {

// A float as the double whose shortest text is the float's shortest text.
double ReadableNumber(float vValue) {
    char text[32];
    // to_chars with no format gives the shortest text that reads back to the same float. For
    // example 0.1f gives "0.1", and strtod of that text yields the double 0.1 rather than
    // 0.100000001490116…, so the JSON shows 0.1.
    const auto end = std::to_chars(text, text + sizeof text, vValue).ptr;
    *end = '\0';
    return std::strtod(text, nullptr);
}

// The only exception the reading code throws for a content fault. Its message is the path and the
// reason, and it becomes vError unchanged.
class TFault : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Name fields are held as Windows-1252 bytes; the JSON holds them as UTF-8.
std::string Utf8From1252(const std::string& vText) {
    return lumora::Windows1252ToUtf8(vText);
}

// UTF-8 text as Windows-1252 bytes; a character outside the code page is a fault.
std::string To1252(const std::string& vText, const std::string& vWhere) {
    std::string out;
    for (size_t i = 0; i < vText.size();) {
        const auto lead = static_cast<unsigned char>(vText[i]);
        // The lead byte gives the sequence length: below 0x80 one byte, 0xC0..0xDF two, 0xE0..0xEF
        // three, 0xF0 and up four. A byte in 0x80..0xBF cannot start a character and gives 0.
        const int length = lead < 0x80    ? 1
                           : lead >= 0xF0 ? 4
                           : lead >= 0xE0 ? 3
                           : lead >= 0xC0 ? 2
                                          : 0;
        // A stray continuation byte, or a sequence cut short by the end of the text, is refused.
        if (length == 0 || i + static_cast<size_t>(length) > vText.size())
            throw TFault(vWhere + ": text is not UTF-8");
        // The lead keeps its low bits and each following byte adds six more. For "é" (0xC3 0xA9):
        // 0xC3 & 0x1F = 3, then (3 << 6) | 0x29 = 0xE9.
        char32_t point = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; k < length; ++k)
            point = (point << 6) | (static_cast<unsigned char>(vText[i + k]) & 0x3F);
        i += static_cast<size_t>(length);
        bool found = false;
        // Each character is matched by trying all 256 bytes against CodePoint1252, so one
        // character costs up to 256 lookups.
        for (int byte = 0; byte < 256 && !found; ++byte) {
            if (lumora::CodePoint1252(static_cast<unsigned char>(byte)) == point) {
                out.push_back(static_cast<char>(byte));
                found = true;
            }
        }
        if (!found) throw TFault(vWhere + ": a character outside Windows-1252");
    }
    return out;
}

// Writes each visited field under its key in visiting order. Because ordered_json keeps insertion
// order, the dump lists fields in the same order as the field list.
class TJsonWriter : public TParticleFieldVisitor {
  public:
    Json object = Json::object();

    void Name(const char* vKey, std::string& vValue) override {
        object[vKey] = Utf8From1252(vValue);
    }
    void Int(const char* vKey, int32_t& vValue) override { object[vKey] = vValue; }
    void Float(const char* vKey, float& vValue) override { object[vKey] = ReadableNumber(vValue); }
    void Bool(const char* vKey, bool& vValue) override { object[vKey] = vValue; }
    void Vec(const char* vKey, TVec3& vValue) override { object[vKey] = Point(vValue); }
    void Points(const char* vKey, std::vector<TVec3>& vValue) override {
        Json list = Json::array();
        for (const TVec3& p : vValue) list.push_back(Point(p));
        object[vKey] = list;
    }

  private:
    // A TVec3 is written as the three-element array [x, y, z].
    static Json Point(const TVec3& p) {
        return Json::array({ReadableNumber(p.m_X), ReadableNumber(p.m_Y), ReadableNumber(p.m_Z)});
    }
};

// Reads each visited field from a JSON object. A field whose key is absent keeps its current
// value. Every key asked for is recorded, so RefuseOthers can reject the rest. m_Where is the path
// prefix used in messages.
class TJsonReader : public TParticleFieldVisitor {
  public:
    // Only a reference to vObject is kept, so the JSON value must outlive the reader.
    TJsonReader(const Json& vObject, std::string vWhere)
        : m_Object(vObject), m_Where(std::move(vWhere)) {
        if (!m_Object.is_object()) throw TFault(m_Where + ": expected an object");
    }

    void Name(const char* vKey, std::string& vValue) override {
        if (const Json* v = Take(vKey)) {
            if (!v->is_string()) throw TFault(Where(vKey) + ": expected a text");
            vValue = To1252(v->get<std::string>(), Where(vKey));
            // The limit applies to the converted bytes. Each Windows-1252 character is one byte,
            // so this matches the 255 characters of a name record.
            if (vValue.size() > 255) throw TFault(Where(vKey) + ": longer than 255 characters");
        }
    }
    void Int(const char* vKey, int32_t& vValue) override {
        if (const Json* v = Take(vKey)) {
            if (!v->is_number_integer()) throw TFault(Where(vKey) + ": expected a whole number");
            // Reading into int64_t first means a value such as 3000000000 is refused instead of
            // wrapping to a negative int32.
            const auto wide = v->get<int64_t>();
            if (wide < INT32_MIN || wide > INT32_MAX) throw TFault(Where(vKey) + ": out of range");
            vValue = static_cast<int32_t>(wide);
        }
    }
    void Float(const char* vKey, float& vValue) override {
        if (const Json* v = Take(vKey)) vValue = Number(*v, Where(vKey));
    }
    void Bool(const char* vKey, bool& vValue) override {
        if (const Json* v = Take(vKey)) {
            if (!v->is_boolean()) throw TFault(Where(vKey) + ": expected true or false");
            vValue = v->get<bool>();
        }
    }
    void Vec(const char* vKey, TVec3& vValue) override {
        if (const Json* v = Take(vKey)) vValue = Point(*v, Where(vKey));
    }
    void Points(const char* vKey, std::vector<TVec3>& vValue) override {
        if (const Json* v = Take(vKey)) {
            if (!v->is_array()) throw TFault(Where(vKey) + ": expected a list of points");
            // A present list replaces the old points entirely; an empty list leaves none.
            vValue.clear();
            for (size_t i = 0; i < v->size(); ++i)
                vValue.push_back(Point((*v)[i], Where(vKey) + "[" + std::to_string(i) + "]"));
        }
    }

    // Keys that no field took.
    void RefuseOthers(const std::set<std::string>& vAlsoKnown) const {
        // Meant to run after the visit. Any key not taken by a field and not named in vAlsoKnown
        // throws. vAlsoKnown covers keys read outside the visitor, such as "type", "shape" and
        // "stages".
        for (const auto& [key, value] : m_Object.items())
            if (!m_Taken.count(key) && !vAlsoKnown.count(key))
                throw TFault(Where(key.c_str()) + ": unknown key");
    }
    std::string Where(const char* vKey) const {
        // An empty prefix gives the bare key, so top-level paths have no leading dot: "poolSize"
        // rather than ".poolSize".
        return m_Where.empty() ? vKey : m_Where + "." + vKey;
    }

  private:
    const Json* Take(const char* vKey) {
        m_Taken.insert(vKey);
        const auto it = m_Object.find(vKey);
        return it == m_Object.end() ? nullptr : &*it;
    }
    static float Number(const Json& v, const std::string& vWhere) {
        if (!v.is_number()) throw TFault(vWhere + ": expected a number");
        // The shortest text of the value reads back to the float it was written from.
        const std::string text = v.dump();
        float value = 0;
        // The dumped text is parsed straight to the nearest float, so "0.1" gives exactly 0.1f. A
        // value past float range, such as 1e39, reports an error and is refused.
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc() || !std::isfinite(value))
            throw TFault(vWhere + ": not a finite 32-bit number");
        (void)end;
        return value;
    }
    static TVec3 Point(const Json& v, const std::string& vWhere) {
        // All three coordinates report faults under the path of the point itself.
        if (!v.is_array() || v.size() != 3) throw TFault(vWhere + ": expected [x, y, z]");
        return TVec3(Number(v[0], vWhere), Number(v[1], vWhere), Number(v[2], vWhere));
    }

    const Json& m_Object;
    std::string m_Where;
    std::set<std::string> m_Taken;
};

// The shape object gets "type" first, then the shape's own fields. An emitter with no shape gets
// an empty object, which EmitterFromJson would refuse for lacking "type".
Json EmitterToJson(TParticleEmitter& vEmitter) {
    TJsonWriter writer;
    vEmitter.VisitFields(writer);
    TJsonWriter shape;
    if (vEmitter.m_EmitterShape) {
        shape.object["type"] = EmitterShapeName(vEmitter.m_EmitterShape->GetType());
        vEmitter.m_EmitterShape->VisitFields(shape);
    }
    writer.object["shape"] = shape.object;
    Json stages = Json::array();
    for (TParticleStage& stage : vEmitter.m_Stages) {
        TJsonWriter fields;
        VisitStageFields(stage, fields);
        stages.push_back(fields.object);
    }
    writer.object["stages"] = stages;
    return writer.object;
}

// Steps in order: emitter fields, then the shape, then the stages. Only at the end are unknown
// top-level keys refused, with "shape" and "stages" named as known because the visitor never takes
// them.
std::shared_ptr<TParticleEmitter> EmitterFromJson(const Json& vObject, const std::string& vWhere) {
    auto emitter = std::make_shared<TParticleEmitter>();
    TJsonReader reader(vObject, vWhere);
    emitter->VisitFields(reader);
    // Faults are reported under the key "poolSize", the name the emitter's field list gives
    // m_NumMaxParticles.
    if (emitter->m_NumMaxParticles < 0 || emitter->m_NumMaxParticles > MAX_PARTICLE_POOL_SIZE)
        throw TFault(reader.Where("poolSize") + ": outside 0.." +
                     std::to_string(MAX_PARTICLE_POOL_SIZE));

    const auto shape = vObject.find("shape");
    if (shape == vObject.end() || !shape->is_object() || !shape->contains("type") ||
        !(*shape)["type"].is_string())
        throw TFault(reader.Where("shape") + ": expected an object with a \"type\"");
    const int32_t type = EmitterShapeTypeFromName((*shape)["type"].get<std::string>());
    emitter->m_EmitterShape = CreateEmitterShape(type);
    // A type name for which CreateEmitterShape makes no shape is refused, and the message lists
    // the accepted names.
    if (!emitter->m_EmitterShape)
        throw TFault(reader.Where("shape.type") +
                     ": unknown shape (point, circle, line, rectangle, bezier, image)");
    TJsonReader shapeReader(*shape, reader.Where("shape"));
    emitter->m_EmitterShape->VisitFields(shapeReader);
    // "type" was read before the visit, so it is named as known here.
    shapeReader.RefuseOthers({"type"});

    const auto stages = vObject.find("stages");
    // At least two stages are required: stage 0, the birth, and one phase target. More than
    // MAX_PARTICLE_STAGES is refused.
    if (stages == vObject.end() || !stages->is_array() || stages->size() < 2 ||
        stages->size() > static_cast<size_t>(MAX_PARTICLE_STAGES))
        throw TFault(reader.Where("stages") + ": expected a list of 2.." +
                     std::to_string(MAX_PARTICLE_STAGES) + " stages (stage 0 is the birth)");
    for (size_t i = 0; i < stages->size(); ++i) {
        // Each stage starts from TParticleStage defaults, so omitted keys give 1 for scale, alpha,
        // tints and lightness, and 0 or false for the rest.
        TParticleStage stage;
        TJsonReader stageReader((*stages)[i],
                                reader.Where("stages") + "[" + std::to_string(i) + "]");
        VisitStageFields(stage, stageReader);
        stageReader.RefuseOthers({});
        emitter->m_Stages.push_back(stage);
    }
    // m_NumStages is kept equal to the length of the stage list.
    emitter->m_NumStages = static_cast<int32_t>(emitter->m_Stages.size());
    reader.RefuseOthers({"shape", "stages"});
    return emitter;
}

}  // namespace

// Null emitter pointers are skipped, so the JSON may list fewer emitters than the contents hold.
// dump(2) indents by two spaces, and a final newline ends the text.
std::string ParticleFileToJson(const TParticleFileContents& vContents) {
    Json root = Json::object();
    root["version"] = vContents.m_Version;
    Json emitters = Json::array();
    for (const auto& emitter : vContents.m_Emitters)
        if (emitter) emitters.push_back(EmitterToJson(*emitter));
    root["emitters"] = emitters;
    return root.dump(2) + "\n";
}

bool ParticleFileFromJson(std::string_view vJson, TParticleFileContents& vContents,
                          std::string& vError) {
    // Contents are reset here and again on failure, so a false result leaves empty contents with
    // no partial emitter list.
    vContents = TParticleFileContents();
    try {
        // The last two arguments make parse throw on malformed input and accept comments in the
        // text.
        const Json root = Json::parse(vJson, nullptr, true, true);
        if (!root.is_object()) throw TFault("expected an object with \"emitters\"");
        for (const auto& [key, value] : root.items())
            if (key != "version" && key != "emitters") throw TFault(key + ": unknown key");
        if (root.contains("version")) {
            // "version" may be left out. Either way the contents keep their default
            // PARTICLE_FILE_VERSION.
            if (!root["version"].is_number_integer() || root["version"] != PARTICLE_FILE_VERSION)
                throw TFault("version: only " + std::to_string(PARTICLE_FILE_VERSION) +
                             " is written");
        }
        const auto emitters = root.find("emitters");
        if (emitters == root.end() || !emitters->is_array())
            throw TFault("emitters: expected a list");
        std::set<std::string> types;
        for (size_t i = 0; i < emitters->size(); ++i) {
            const std::string where = "emitters[" + std::to_string(i) + "]";
            auto emitter = EmitterFromJson((*emitters)[i], where);
            // Emitter type names must be unique across the file. The check compares the stored
            // Windows-1252 bytes; the message converts the name back to UTF-8.
            if (!types.insert(emitter->m_EmitterType).second)
                throw TFault(where + ".type: \"" + Utf8From1252(emitter->m_EmitterType) +
                             "\" is already used by an earlier emitter");
            vContents.m_Emitters.push_back(std::move(emitter));
        }
        return true;
    } catch (const TFault& fault) {
        vError = fault.what();
    } catch (const Json::exception& error) {
        // Syntax errors and wrong-type accesses raised by the JSON library land here.
        vError = std::string("not valid JSON: ") + error.what();
    }
    vContents = TParticleFileContents();
    return false;
}
