// The INI forms of vectors and Bezier curves: any text decodes to at most MAX_BEZIER_NODES
// nodes, the curve can be evaluated, and what is encoded decodes to the same bits.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/ini.h"
#include "toolkit/animation/bezier_ini.h"
#include "toolkit/math/vec3_ini.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

// The same bits, except that a NaN only has to stay a NaN (its payload has no text form).
bool SameBits(const TVec3& a, const TVec3& b) {
    const float left[] = {a.m_X, a.m_Y, a.m_Z};
    const float right[] = {b.m_X, b.m_Y, b.m_Z};
    for (int i = 0; i < 3; ++i) {
        if (std::isnan(left[i]) && std::isnan(right[i])) continue;
        if (std::memcmp(&left[i], &right[i], sizeof(float)) != 0) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const TIniFile ini = TIniFile::FromText(std::string(reinterpret_cast<const char*>(data), size));
    const auto sections = ini.ReadSections();
    const std::string section = sections.empty() ? "Path" : sections.front();

    const TVec3 vector = DecodeVec3(ini, section, "Offset", 1, 2, 3);
    TIniFile vectorOut;
    EncodeVec3(vector, vectorOut, "V", "Offset");
    Check(SameBits(DecodeVec3(TIniFile::FromText(vectorOut.ToText()), "V", "Offset", 0, 0, 0),
                   vector));

    const auto curve = DecodeBezier(ini, section, "");
    Check(curve != nullptr && curve->m_Nodes.size() <= MAX_BEZIER_NODES);
    TVec3 at;
    for (float t : {0.0f, 0.5f, 1.0f}) curve->Run(at, t);
    TIniFile curveOut;
    EncodeBezier(*curve, curveOut, "Path", "Curve");
    const auto reread = DecodeBezier(TIniFile::FromText(curveOut.ToText()), "Path", "Curve");
    Check(reread->m_Nodes.size() == curve->m_Nodes.size());
    for (size_t i = 0; i < curve->m_Nodes.size(); ++i)
        Check(SameBits(reread->m_Nodes[i], curve->m_Nodes[i]));
    return 0;
}
