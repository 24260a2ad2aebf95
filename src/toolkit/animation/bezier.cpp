/*
 * Evaluates Bezier curves in Bernstein form from a factorial table and writes and reads their
 * binary form. It also builds the four ease curves as cubic curves pinned at (0, 0) and (1, 1).
 */
#include "toolkit/animation/bezier.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "toolkit/core/byte_stream.h"

namespace {
// 0! .. 69!, computed once.
const std::array<double, MAX_BEZIER_NODES>& FACTORIAL_ARRAY() {
    // Built on first use; 69! is near 1.7e98, well within double range.
    static const auto table = [] {
        std::array<double, MAX_BEZIER_NODES> values{};
        values[0] = 1;
        for (size_t i = 1; i < values.size(); ++i)
            values[i] = values[i - 1] * static_cast<double>(i);
        return values;
    }();
    return table;
}
}  // namespace

TBezierFunction::TBezierFunction(const TVec3& vPoint1, const TVec3& vPoint2, const TVec3& vPoint3)
    : m_Nodes{vPoint1, vPoint2, vPoint3} {}

void TBezierFunction::Run(TVec3& vResult, float vT) const {
    vResult.SetVec(0, 0, 0);
    // Nodes past the seventieth are ignored, since the table holds no larger factorial.
    const size_t count = std::min<size_t>(m_Nodes.size(), MAX_BEZIER_NODES);
    if (count == 0) return;
    const auto& factorial = FACTORIAL_ARRAY();
    const size_t n = count - 1;
    const double t = vT;
    double x = 0, y = 0;
    for (size_t i = 0; i <= n; ++i) {
        // Bernstein weight C(n, i) t^i (1-t)^(n-i); with three nodes at t = 0.5 the weights are
        // 0.25, 0.5 and 0.25, summing to 1.
        const double binomial = factorial[n] / (factorial[i] * factorial[n - i]);
        const double weight = binomial * std::pow(t, static_cast<double>(i)) *
                              std::pow(1 - t, static_cast<double>(n - i));
        x += weight * m_Nodes[i].m_X;
        y += weight * m_Nodes[i].m_Y;
    }
    vResult.SetVec(static_cast<float>(x), static_cast<float>(y), 0);
}

void TBezierFunction::Encode(lumora::TByteWriter& vWriter) const {
    vWriter.WriteI32(static_cast<int32_t>(m_Nodes.size()));
    for (const auto& node : m_Nodes) node.Encode(vWriter);
}

std::unique_ptr<TBezierFunction> TBezierFunction::CreateDecode(lumora::TByteReader& vReader) {
    // The count is read from a copy, so vReader moves only once the count passes; with 40 bytes
    // left after the count, at most 3 nodes (36 bytes) are allowed.
    lumora::TByteReader probe = vReader;
    int32_t count = 0;
    if (!probe.ReadI32(count) || count < 0 || static_cast<size_t>(count) > probe.Remaining() / 12)
        return nullptr;
    vReader.Skip(4);
    auto function = std::make_unique<TBezierFunction>();
    function->m_Nodes.resize(static_cast<size_t>(count));
    for (auto& node : function->m_Nodes) node.Decode(vReader, true);
    return function;
}

TBaseEaseType::TBaseEaseType(const TVec3& vPoint1, const TVec3& vPoint2) {
    m_BezierFunction.m_Nodes = {TVec3(0, 0, 0), vPoint1, vPoint2, TVec3(1, 1, 0)};
}

// The y value is taken at curve parameter vT, not at the point whose x equals vT.
float TBaseEaseType::TransformT(float vT) const {
    TVec3 result;
    m_BezierFunction.Run(result, vT);
    return result.m_Y;
}

std::unique_ptr<TBaseEaseType> CreateEase(TEaseType vEaseType) {
    switch (vEaseType) {
        case TEaseIn:
            return std::make_unique<TBaseEaseType>(TVec3(0.42f, 0, 0), TVec3(1, 1, 0));
        case TEaseOut:
            return std::make_unique<TBaseEaseType>(TVec3(0, 0, 0), TVec3(0.58f, 1, 0));
        case TEaseInAndOut:
            return std::make_unique<TBaseEaseType>(TVec3(0.42f, 0, 0), TVec3(0.58f, 1, 0));
        // Control points close to the diagonal make y follow t closely.
        case TLinear:
        default:
            return std::make_unique<TBaseEaseType>(TVec3(0.3333f, 0.3333f, 0),
                                                   TVec3(0.6666f, 0.6666f, 0));
    }
}
