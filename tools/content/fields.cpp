/*
 * Reads typed values out of a manifest entry's JSON object. Each reader checks presence, type and
 * range, and throws std::runtime_error through Fail with a message that begins with the quoted
 * field name. The optional readers return their fallback only when the key is absent. NumbersField
 * and SizeField have no fallback and fail on a missing key.
 */
#include "tools/content/fields.h"

#include <stdexcept>

namespace content {

namespace {

[[noreturn]] void Fail(const char* key, const std::string& what) {
    throw std::runtime_error(std::string("field \"") + key + "\" " + what);
}

}  // namespace

std::string StringField(const nlohmann::json& entry, const char* key, std::string fallback) {
    if (!entry.contains(key)) return fallback;
    if (!entry[key].is_string()) Fail(key, "must be a string");
    return entry[key].get<std::string>();
}

std::vector<std::string> StringsField(const nlohmann::json& entry, const char* key) {
    std::vector<std::string> values;
    if (!entry.contains(key)) return values;
    if (!entry[key].is_array()) Fail(key, "must be an array of strings");
    for (const auto& value : entry[key]) {
        if (!value.is_string()) Fail(key, "must be an array of strings");
        values.push_back(value.get<std::string>());
    }
    return values;
}

double NumberField(const nlohmann::json& entry, const char* key, double fallback, double lowest,
                   double highest) {
    if (!entry.contains(key)) return fallback;
    if (!entry[key].is_number()) Fail(key, "must be a number");
    double value = entry[key].get<double>();
    // The test is negated so that a NaN, which fails both comparisons, is refused too; with 0..1,
    // a horizon of 1.2 throws "field "horizon" must lie in 0.000000..1.000000".
    if (!(value >= lowest && value <= highest))
        Fail(key, "must lie in " + std::to_string(lowest) + ".." + std::to_string(highest));
    return value;
}

std::vector<double> NumbersField(const nlohmann::json& entry, const char* key, size_t count,
                                 double lowest, double highest) {
    if (!entry.contains(key)) Fail(key, "is required");
    const auto& value = entry[key];
    // The count must match exactly: a box asks for 5 and a circle for 3, and a polygon passes its
    // own array size.
    if (!value.is_array() || value.size() != count)
        Fail(key, "must be an array of " + std::to_string(count) + " numbers");
    std::vector<double> numbers;
    for (const auto& item : value) {
        if (!item.is_number()) Fail(key, "must hold numbers");
        double number = item.get<double>();
        if (!(number >= lowest && number <= highest))
            Fail(key,
                 "must hold values in " + std::to_string(lowest) + ".." + std::to_string(highest));
        numbers.push_back(number);
    }
    return numbers;
}

bool BoolField(const nlohmann::json& entry, const char* key, bool fallback) {
    if (!entry.contains(key)) return fallback;
    if (!entry[key].is_boolean()) Fail(key, "must be true or false");
    return entry[key].get<bool>();
}

std::pair<int, int> SizeField(const nlohmann::json& entry) {
    const char* key = "size";
    if (!entry.contains(key)) Fail(key, "is required");
    const auto& size = entry[key];
    if (!size.is_array() || size.size() != 2 || !size[0].is_number_integer() ||
        !size[1].is_number_integer())
        Fail(key, "must be [width, height]");
    // The values are read as long long before the range check, so a large integer is compared at
    // full width; once both lie in 1..4096, the casts to int below lose nothing.
    auto width = size[0].get<long long>(), height = size[1].get<long long>();
    if (width < 1 || height < 1 || width > 4096 || height > 4096)
        Fail(key, "must be 1..4096 in each direction");
    return {static_cast<int>(width), static_cast<int>(height)};
}

Colour ColourField(const nlohmann::json& entry, const char* key, Colour fallback) {
    if (!entry.contains(key)) return fallback;
    const auto& value = entry[key];
    // Three or four elements are accepted. A missing alpha keeps the 255 preset below, so [10, 20,
    // 30] gives an opaque {10, 20, 30, 255}.
    if (!value.is_array() || value.size() < 3 || value.size() > 4)
        Fail(key, "must be [r, g, b(, a)]");
    int channels[4] = {0, 0, 0, 255};
    for (size_t i = 0; i < value.size(); ++i) {
        if (!value[i].is_number_integer()) Fail(key, "must hold integers");
        auto channel = value[i].get<long long>();
        if (channel < 0 || channel > 255) Fail(key, "must hold values 0..255");
        channels[i] = static_cast<int>(channel);
    }
    auto byte = [](int v) { return static_cast<uint8_t>(v); };
    return {byte(channels[0]), byte(channels[1]), byte(channels[2]), byte(channels[3])};
}

}  // namespace content
