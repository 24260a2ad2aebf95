/*
 * Writes a Bezier curve's node count and nodes as ini keys and reads them back, building each key
 * from the caller's identity prefix.
 */
#include "toolkit/animation/bezier_ini.h"

#include <algorithm>
#include <string>

#include "base/ini.h"
#include "toolkit/math/vec3_ini.h"

namespace {
// For identity "Ease" and index 2 this gives "EasePoint2".
std::string PointIdentity(std::string_view vIdentity, int vIndex) {
    return std::string(vIdentity) + "Point" + std::to_string(vIndex);
}
}  // namespace

void EncodeBezier(const TBezierFunction& vFunction, TIniFile& vIniFile, std::string_view vSection,
                  std::string_view vIdentity) {
    vIniFile.WriteInteger(vSection, std::string(vIdentity) + "NodeCount",
                          static_cast<long long>(vFunction.m_Nodes.size()));
    for (size_t i = 0; i < vFunction.m_Nodes.size(); ++i)
        EncodeVec3(vFunction.m_Nodes[i], vIniFile, vSection,
                   PointIdentity(vIdentity, static_cast<int>(i)));
}

std::unique_ptr<TBezierFunction> DecodeBezier(const TIniFile& vIniFile, std::string_view vSection,
                                              std::string_view vIdentity) {
    // A stored 500 becomes 70 and a stored -3 becomes 0, so a decoded curve never has more nodes
    // than Run uses.
    const long long stored =
        vIniFile.ReadInteger(vSection, std::string(vIdentity) + "NodeCount", 3);
    // A count from a file never makes us allocate or loop without bound.
    const int count = static_cast<int>(std::clamp<long long>(stored, 0, MAX_BEZIER_NODES));
    auto function = std::make_unique<TBezierFunction>();
    // Nodes are read in index order, so node i's keys must match what EncodeBezier wrote.
    for (int i = 0; i < count; ++i)
        function->AddNode(DecodeVec3(vIniFile, vSection, PointIdentity(vIdentity, i), 0, 0, 0));
    return function;
}
