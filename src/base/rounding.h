#pragma once
// The two ways a real becomes an integer. "Round" sends exact halves to the even neighbour
// (the default floating-point rounding mode), "Trunc" goes toward zero. Use these everywhere
// instead of std::round or a bare cast, so the rule is stated once.

#include <cmath>
#include <cstdint>

namespace lumora {

inline int64_t Round(double value) {
    return static_cast<int64_t>(std::nearbyint(value));
}

inline int64_t Trunc(double value) {
    return static_cast<int64_t>(std::trunc(value));
}

}  // namespace lumora
