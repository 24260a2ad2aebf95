#pragma once
// Typed access to a manifest entry's maker fields. A missing optional field gives the default;
// a present field of the wrong type or out of range throws std::runtime_error naming the field.

#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "tools/content/canvas.h"

namespace content {

std::string StringField(const nlohmann::json& entry, const char* key, std::string fallback = {});
std::vector<std::string> StringsField(const nlohmann::json& entry, const char* key);
double NumberField(const nlohmann::json& entry, const char* key, double fallback, double lowest,
                   double highest);
// An array of exactly `count` numbers, each within lowest..highest; required.
std::vector<double> NumbersField(const nlohmann::json& entry, const char* key, size_t count,
                                 double lowest, double highest);
bool BoolField(const nlohmann::json& entry, const char* key, bool fallback);
// "size": [width, height], both 1..4096; required.
std::pair<int, int> SizeField(const nlohmann::json& entry);
// [r, g, b] or [r, g, b, a], each 0..255.
Colour ColourField(const nlohmann::json& entry, const char* key, Colour fallback);

}  // namespace content
