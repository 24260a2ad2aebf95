#pragma once
// Bezier curves over control points (x and y; z is carried as 0) and the easing curves built
// on them. At most 70 control points take part (the binomial table stops at 69!).

#include <memory>
#include <vector>

#include "toolkit/math/vec3.h"

namespace lumora {
class TByteReader;
class TByteWriter;
}  // namespace lumora

inline constexpr int MAX_BEZIER_NODES = 70;

class TBezierFunction {
  public:
    std::vector<TVec3> m_Nodes;

    TBezierFunction() = default;
    TBezierFunction(const TVec3& vPoint1, const TVec3& vPoint2, const TVec3& vPoint3);
    void AddNode(const TVec3& vNode) { m_Nodes.push_back(vNode); }
    std::unique_ptr<TBezierFunction> Clone() const {
        return std::make_unique<TBezierFunction>(*this);
    }

    // vResult := the curve at parameter vT.
    void Run(TVec3& vResult, float vT) const;

    // Node count (4-byte signed) then 12 bytes per node.
    void Encode(lumora::TByteWriter& vWriter) const;
    // Null for a negative count or one larger than the bytes left.
    static std::unique_ptr<TBezierFunction> CreateDecode(lumora::TByteReader& vReader);
};

enum TEaseType { TLinear = 0, TEaseIn = 1, TEaseOut = 2, TEaseInAndOut = 3 };

// A cubic Bezier through (0, 0), vPoint1, vPoint2, (1, 1); TransformT is its y at t.
class TBaseEaseType {
  public:
    TBezierFunction m_BezierFunction;

    TBaseEaseType(const TVec3& vPoint1, const TVec3& vPoint2);
    virtual ~TBaseEaseType() = default;
    virtual float TransformT(float vT) const;
    virtual std::unique_ptr<TBaseEaseType> Clone() const {
        return std::make_unique<TBaseEaseType>(*this);
    }
};

// The ease curve of an enumeration value (linear for unknown values).
std::unique_ptr<TBaseEaseType> CreateEase(TEaseType vEaseType);
