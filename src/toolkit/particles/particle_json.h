#pragma once
// The JSON form of a particle definition file, for content authors: what `lumora-tool
// particles dump` prints and `particles build` reads. Every field of the binary file has a key
// of its own; numbers are written as the shortest text that reads back to the same 32-bit
// float, so a dump built again gives the same bytes. Keys left out when building take their
// defaults (scale, alpha, colour and lightness 1, everything else 0 or false); unknown keys
// are refused, so a misspelt key is never silently ignored.

#include <string>
#include <string_view>

#include "toolkit/particles/particle_file.h"

std::string ParticleFileToJson(const TParticleFileContents& vContents);
// False with vError naming the place (emitters[1].stages[0].minAlpha) and the fault.
bool ParticleFileFromJson(std::string_view vJson, TParticleFileContents& vContents,
                          std::string& vError);
