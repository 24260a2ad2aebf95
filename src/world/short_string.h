#pragma once
// A fixed-capacity 8-bit string as screen-set files store it: one length byte and N character
// bytes. All N + 1 bytes are kept as read, so a file loaded and saved again is byte-identical;
// assigning a new value zero-fills the unused tail.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

template <std::size_t N>
struct TShortString {
    static_assert(N >= 1 && N <= 255);
    static constexpr std::size_t CAPACITY = N;
    static constexpr std::size_t BYTES = N + 1;

    std::array<uint8_t, N + 1> raw{};

    TShortString() = default;
    TShortString(std::string_view text) { Assign(text); }  // NOLINT: convenient in records

    // A length byte larger than the capacity (a damaged file) reads as the full capacity.
    std::size_t Length() const { return std::min<std::size_t>(raw[0], N); }
    bool Empty() const { return Length() == 0; }
    std::string_view View() const {
        return {reinterpret_cast<const char*>(raw.data() + 1), Length()};
    }
    std::string Str() const { return std::string(View()); }

    // Cuts the text to the capacity.
    void Assign(std::string_view text) {
        raw.fill(0);
        const std::size_t length = std::min(text.size(), N);
        raw[0] = static_cast<uint8_t>(length);
        std::copy_n(text.begin(), length, raw.begin() + 1);
    }
    void Clear() { Assign({}); }

    TShortString& operator=(std::string_view text) {
        Assign(text);
        return *this;
    }
    bool operator==(std::string_view text) const { return View() == text; }
};

using TMaxString = TShortString<255>;
