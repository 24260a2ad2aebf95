#pragma once
// The ini form of a Bezier curve: vIdentity + "NodeCount", then node i as the vector
// vIdentity + "Point" + i.

#include <memory>
#include <string_view>

#include "toolkit/animation/bezier.h"

class TIniFile;

void EncodeBezier(const TBezierFunction& vFunction, TIniFile& vIniFile, std::string_view vSection,
                  std::string_view vIdentity);
// A missing count reads as 3 and a missing node as (0, 0, 0); counts are kept within
// 0..MAX_BEZIER_NODES.
std::unique_ptr<TBezierFunction> DecodeBezier(const TIniFile& vIniFile, std::string_view vSection,
                                              std::string_view vIdentity);
