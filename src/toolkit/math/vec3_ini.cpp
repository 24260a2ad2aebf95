/*
 * Stores and loads a TVec3 as three float entries of an ini file. Each axis has its own key in the
 * same section.
 */
#include "toolkit/math/vec3_ini.h"

#include <string>

#include "base/ini.h"

namespace {
std::string Key(std::string_view vIdentity, char vAxis) {
    // Appends the axis letter, so identity "Pos" gives the keys "PosX", "PosY" and "PosZ".
    std::string key(vIdentity);
    key += vAxis;
    return key;
}
}  // namespace

void EncodeVec3(const TVec3& vVec, TIniFile& vIniFile, std::string_view vSection,
                std::string_view vIdentity) {
    vIniFile.WriteFloat(vSection, Key(vIdentity, 'X'), vVec.m_X);
    vIniFile.WriteFloat(vSection, Key(vIdentity, 'Y'), vVec.m_Y);
    vIniFile.WriteFloat(vSection, Key(vIdentity, 'Z'), vVec.m_Z);
}

TVec3 DecodeVec3(const TIniFile& vIniFile, std::string_view vSection, std::string_view vIdentity,
                 float vDefaultX, float vDefaultY, float vDefaultZ) {
    // Each axis falls back to its own default independently, and each value read is cast to float.
    return TVec3(static_cast<float>(vIniFile.ReadFloat(vSection, Key(vIdentity, 'X'), vDefaultX)),
                 static_cast<float>(vIniFile.ReadFloat(vSection, Key(vIdentity, 'Y'), vDefaultY)),
                 static_cast<float>(vIniFile.ReadFloat(vSection, Key(vIdentity, 'Z'), vDefaultZ)));
}
