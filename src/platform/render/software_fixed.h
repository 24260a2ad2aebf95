#pragma once
// Whole numbers and 16.16 fixed point for the software rasteriser's span set-up, which runs for
// every pixel row of every triangle: rounding without a library call, and the range of steps
// along a span whose texels lie inside the image.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/rounding.h"

namespace lumora::spans {

// lumora::Round, inlined: adding and taking away 1.5 x 2^52 leaves a double rounded to a whole
// number with halves going to the even neighbour, as nearbyint does in the default rounding
// mode. Larger values (and NaN) take the library path.
inline int64_t RoundToWhole(double value) {
    constexpr double SHIFTER = 6755399441055744.0;  // 1.5 x 2^52
    constexpr double LIMIT = 2251799813685248.0;    // 2^51
    if (!(std::fabs(value) < LIMIT)) return lumora::Round(value);
    return static_cast<int64_t>((value + SHIFTER) - SHIFTER);
}

inline int64_t ToFixed(float value) {
    return RoundToWhole(static_cast<double>(value) * 65536.0);
}

// Quotients of 64-bit integers rounded toward minus or plus infinity.
inline int64_t FloorDiv(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

inline int64_t CeilDiv(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return (a % b != 0 && ((a < 0) == (b < 0))) ? q + 1 : q;
}

// Narrows [lo, hi] to the steps i for which start + step i lies in [0, limit): a texel
// coordinate in 16.16 inside the image. Linear in i, so the steps inside form one interval.
inline void NarrowToInside(int64_t start, int64_t step, int64_t limit, int64_t& lo, int64_t& hi) {
    const auto inside = [&](int64_t i) {
        const int64_t at = start + step * i;
        return at >= 0 && at < limit;
    };
    // Most spans lie wholly inside: both ends inside settles it without a division.
    if (lo > hi || (inside(lo) && inside(hi))) return;
    if (step == 0) {
        hi = lo - 1;
        return;
    }
    int64_t first, last;
    if (step > 0) {
        first = CeilDiv(-start, step);
        last = FloorDiv(limit - 1 - start, step);
    } else {
        first = CeilDiv(limit - 1 - start, step);
        last = FloorDiv(-start, step);
    }
    lo = std::max(lo, first);
    hi = std::min(hi, last);
}

}  // namespace lumora::spans
