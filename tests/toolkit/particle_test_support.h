#pragma once
// Shared fixtures of the particle tests: an independent writer of definition files that
// follows the published layout byte by byte, a recording back end that keeps every batch, and
// a log probe.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/log.h"
#include "platform/render/null_backend.h"
#include "platform/render/render_backend.h"
#include "platform/render/renderer.h"

namespace particle_test {

// Little-endian bytes, written field by field without the engine's own writer.
class TRawFile {
  public:
    std::vector<uint8_t> bytes;

    TRawFile& I32(int32_t v) {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(u >> (8 * i)));
        return *this;
    }
    TRawFile& F32(float v) {
        int32_t i;
        std::memcpy(&i, &v, 4);
        return I32(i);
    }
    TRawFile& F3(float x, float y, float z) { return F32(x).F32(y).F32(z); }
    TRawFile& U8(uint8_t v) {
        bytes.push_back(v);
        return *this;
    }
    TRawFile& Name(const std::string& s) {
        bytes.push_back(static_cast<uint8_t>(s.size()));
        bytes.insert(bytes.end(), s.begin(), s.end());
        bytes.insert(bytes.end(), 255 - s.size(), 0);
        return *this;
    }
};

// The values a stage record holds in the tests: most fields fixed, a few chosen per stage.
struct TRawStage {
    float minTTL = 1000, maxTTL = 1000;
    float minVelocity = 0, maxVelocity = 0;
    float minAlpha = 1, maxAlpha = 1;
    float minScale = 1, maxScale = 1;
    uint8_t keepAlpha = 0;
};

inline void WriteStage(TRawFile& f, const TRawStage& s) {
    f.F32(s.minTTL).F32(s.maxTTL).F32(s.minVelocity).F32(s.maxVelocity);
    f.F32(0).F32(0);                                    // velocity direction change
    f.F32(0).F32(0);                                    // acceleration direction
    f.F32(0).F32(0);                                    // acceleration
    f.F3(0, 0, 0).F3(0, 0, 0).F3(0, 0, 0).F3(0, 0, 0);  // anchor, pivot
    f.F32(0).F32(0);                                    // rotation
    f.F3(s.minScale, s.minScale, 1).F3(s.maxScale, s.maxScale, 1);
    f.U8(0);                                                    // proportional scale
    f.F3(0, 0, 0).F3(0, 0, 0);                                  // shear
    f.F32(0).F32(0).F32(s.minAlpha).F32(s.maxAlpha);            // before-shear rotation, alpha
    f.F32(1).F32(1).F32(0.5f).F32(0.5f).F32(0.25f).F32(0.25f);  // red, blue, green
    f.U8(1);                                                    // proportional colour
    f.F32(1).F32(1);                                            // lightness
    for (int flag = 0; flag < 17; ++flag) f.U8(flag == 13 ? s.keepAlpha : 0);
}

struct TRawEmitter {
    std::string type = "Sparkle";
    int32_t pool = 100;
    float startDuration = 0;
    std::string sprite;
    float rate = 10;
    uint8_t looping = 1;
    float duration = 0;
    int32_t shapeType = 0;  // a point at (0, 0)
    std::vector<TRawStage> stages{TRawStage{}, TRawStage{}};
};

inline void WriteEmitter(TRawFile& f, const TRawEmitter& e) {
    f.Name(e.type).I32(e.pool).F32(e.startDuration).Name(e.sprite).U8(1);
    f.F3(10, 20, 0).F32(0).F3(0, -1, 0).F32(15);  // position, output angle and direction, arc
    f.F32(180).F3(0, 1, 0).F32(9.5f);             // gravity
    f.F32(e.duration).U8(e.looping).F32(e.rate).U8(0).U8(0);
    f.I32(e.shapeType);
    switch (e.shapeType) {
        case 0:
            f.F3(0, 0, 0);
            break;
        case 1:
            f.F32(30).F32(10).F3(5, 5, 0);
            break;
        case 2:
            f.F3(-10, 0, 0).F3(10, 0, 0).F32(2);
            break;
        case 3:
            f.F3(-20, -10, 0).F3(20, 10, 0).F3(-15, -5, 0).F3(15, 5, 0).F32(0);
            break;
        case 4:
            f.F32(0).I32(2).F3(0, 0, 0).F3(40, 0, 0).F32(0);
            break;
        case 5:
            f.Name("").F3(0, 0, 0).F3(1, 1, 1).F32(0);
            break;
        default:
            break;
    }
    f.I32(static_cast<int32_t>(e.stages.size()));
    for (const TRawStage& s : e.stages) WriteStage(f, s);
}

inline std::vector<uint8_t> RawFile(const std::vector<TRawEmitter>& emitters, int32_t version = 5) {
    TRawFile f;
    f.I32(version).I32(static_cast<int32_t>(emitters.size()));
    for (const auto& e : emitters) WriteEmitter(f, e);
    return f.bytes;
}

inline bool LogHas(const std::string& text) {
    const TLogger::Excerpt excerpt = Log.GetExcerpt();
    for (const auto& line : excerpt.BottomLine)
        if (line.find(text) != std::string::npos) return true;
    for (const auto& line : excerpt.TopLine)
        if (line.find(text) != std::string::npos) return true;
    return false;
}

// The most recent line, for failure messages.
inline std::string LastLogLine() {
    const TLogger::Excerpt excerpt = Log.GetExcerpt();
    if (excerpt.NumberOfLines > TLogger::TOP_LINES) return excerpt.BottomLine.back();
    return excerpt.TopLineCount > 0 ? excerpt.TopLine[excerpt.TopLineCount - 1] : "";
}

struct TRecordedBatch {
    const TSprite* sprite = nullptr;
    bool additive = false;
    std::vector<TTriangleVertex> corners;  // three per triangle
    std::vector<TTint> tints;              // one per triangle
};

// Keeps every batch it is asked to draw.
class TBatchRecorder : public TNullBackend {
  public:
    std::vector<TRecordedBatch>* batches;

    explicit TBatchRecorder(std::vector<TRecordedBatch>* vBatches) : batches(vBatches) {}
    void BeginBatch(TSprite& sprite, bool doAdditive) override {
        batches->push_back({&sprite, doAdditive, {}, {}});
    }
    void AddBatchTriangle(const TTriangleVertex (&v)[3], TTint tint) override {
        batches->back().corners.insert(batches->back().corners.end(), v, v + 3);
        batches->back().tints.push_back(tint);
    }
    void EndBatch() override {}
};

}  // namespace particle_test
