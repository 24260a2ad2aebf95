#pragma once
// The ini form of a vector: three float keys vIdentity + "X", "Y" and "Z" in one section.

#include <string_view>

#include "toolkit/math/vec3.h"

class TIniFile;

void EncodeVec3(const TVec3& vVec, TIniFile& vIniFile, std::string_view vSection,
                std::string_view vIdentity);
// Missing keys take the defaults.
TVec3 DecodeVec3(const TIniFile& vIniFile, std::string_view vSection, std::string_view vIdentity,
                 float vDefaultX, float vDefaultY, float vDefaultZ);
