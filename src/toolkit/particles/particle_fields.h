#pragma once
// The fields of the particle definitions, visited by name in file order. One visitor reads the
// binary definition file, one writes it, two turn it into JSON and back; because all four walk
// the same lists, a dump rebuilt gives the same bytes.

#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/math/vec3.h"

class TParticleFieldVisitor {
  public:
    virtual ~TParticleFieldVisitor() = default;
    virtual void Name(const char* vKey, std::string& vValue) = 0;
    virtual void Int(const char* vKey, int32_t& vValue) = 0;
    virtual void Float(const char* vKey, float& vValue) = 0;
    virtual void Bool(const char* vKey, bool& vValue) = 0;
    virtual void Vec(const char* vKey, TVec3& vValue) = 0;
    // A count followed by that many points (the Bezier shape's nodes).
    virtual void Points(const char* vKey, std::vector<TVec3>& vValue) = 0;
};
