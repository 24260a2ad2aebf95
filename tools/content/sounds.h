#pragma once
// The sound maker: short synthesized effects written as Ogg Vorbis. Field "tones" is a list
// played one after the other, each {"ms": length, "hz": start pitch, "to_hz": end pitch,
// "wave": "sine" | "square" | "noise", "gain": 0..1}, shaped by a short attack and an
// exponential decay. Noise comes from a fixed-seed generator and the stream has a fixed serial
// number, so the same entry always gives the same bytes.

#include <filesystem>
#include <nlohmann/json.hpp>
#include <vector>

namespace content {

// Mono samples in -1..1 at `rate` Hz for the entry's tones; throws on a bad field.
std::vector<float> SynthesizeTones(const nlohmann::json& fields, int rate);

// Encodes mono samples as Ogg Vorbis; throws std::runtime_error on failure.
void WriteOggVorbis(const std::vector<float>& samples, int rate, const std::filesystem::path& file);

// Both steps, for a manifest entry.
void MakeSound(const nlohmann::json& fields, const std::filesystem::path& file);

}  // namespace content
