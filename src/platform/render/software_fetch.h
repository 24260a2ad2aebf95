#pragma once
// Texel fetching along a triangle span for the software rasteriser: the colour of the texel
// under each pixel and its coefficient, gathered into runs that the span kernels combine with
// the surface. Nearest-texel spans arrive cut to the pixels whose texels lie inside the image,
// so nothing here checks bounds per pixel; filtered spans clamp each of their three samples.
//
// Rotated and scaled sprites read their texels along a slanted line through the image; with
// AVX2 eight pixels are handled at once. The nearest fetch computes eight positions and
// coefficients in vectors but loads the texels one by one, which this processor does faster
// than with the gather instruction; the filtered fetch gathers. Without AVX2 the nearest fetch
// goes one by one here and the filtered one stays with the rasteriser's own loop.

#include <immintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace lumora::spans {

// Room the fetch may write past the end of its runs.
constexpr int FETCH_SPARE = 32;

// A walk through an image in 16.16 texel coordinates, every position inside the image.
struct TTexelWalk {
    const uint8_t* colour;  // 3 bytes per texel
    const uint8_t* alpha;   // 1 byte per texel
    int width, height;      // in texels
    int64_t u, v, du, dv;
};

// How a texel's alpha becomes the pixel's coefficient, for a fade that is the same along the
// whole span. `fade` is bounded by the caller (|fade| < 2^20) so products stay in 32 bits.
struct TCoefficientRule {
    enum TMode { Alpha, Subtract, Scale } mode = Alpha;
    int fade = 0;
};

// Alpha: the texel alpha itself; Subtract: alpha - fade; Scale: ((256 - fade) alpha) >> 8; each
// clamped to 0..255.
inline uint8_t ApplyRule(TCoefficientRule rule, int alpha) {
    switch (rule.mode) {
        case TCoefficientRule::Alpha:
            return static_cast<uint8_t>(alpha);
        case TCoefficientRule::Subtract:
            return static_cast<uint8_t>(std::clamp(alpha - rule.fade, 0, 255));
        case TCoefficientRule::Scale:
            return static_cast<uint8_t>(std::clamp(((256 - rule.fade) * alpha) >> 8, 0, 255));
    }
    return 0;
}

inline void FetchOne(const TTexelWalk& walk, TCoefficientRule rule, int64_t u, int64_t v,
                     uint8_t* colour, uint8_t* k) {
    const size_t index = static_cast<size_t>(v >> 16) * walk.width + static_cast<size_t>(u >> 16);
    std::memcpy(colour, walk.colour + index * 3, 3);
    *k = ApplyRule(rule, walk.alpha[index]);
}

// Texels for pixels [first, n) of the walk, one at a time.
inline void FetchNearestScalar(const TTexelWalk& walk, TCoefficientRule rule, int first, int n,
                               uint8_t* colour, uint8_t* k) {
    int64_t u = walk.u + walk.du * first, v = walk.v + walk.dv * first;
    for (int i = first; i < n; ++i, u += walk.du, v += walk.dv) {
        FetchOne(walk, rule, u, v, colour + i * 3, k + i);
    }
}

// The rule on eight alphas in 32-bit lanes, with a fade per lane.
__attribute__((target("avx2"))) inline __m256i ApplyRuleAvx2(TCoefficientRule rule, __m256i a,
                                                             __m256i fade) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i full = _mm256_set1_epi32(255);
    switch (rule.mode) {
        case TCoefficientRule::Alpha:
            return a;
        case TCoefficientRule::Subtract:
            return _mm256_max_epi32(_mm256_min_epi32(_mm256_sub_epi32(a, fade), full), zero);
        case TCoefficientRule::Scale:
            return _mm256_max_epi32(
                _mm256_min_epi32(
                    _mm256_srai_epi32(
                        _mm256_mullo_epi32(a, _mm256_sub_epi32(_mm256_set1_epi32(256), fade)), 8),
                    full),
                zero);
    }
    return a;
}

// Shuffles that pack each 128-bit half's four R G B x words into 12 bytes, and its four
// coefficients (the low byte of each word) into 4.
__attribute__((target("avx2"))) inline __m256i PackColourMask() {
    return _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5,
                            6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
}

__attribute__((target("avx2"))) inline __m256i PackAlphaMask() {
    return _mm256_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 4, 8,
                            12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
}

// Eight texels per step. Each colour load reads the 4 bytes ending at the texel's last byte, so
// the byte before it must belong to the image: groups reaching the first three texels are left
// to the scalar loop. Returns how many pixels it fetched, colours and coefficients; it may write up to
// 8 coefficients and 28 colour bytes past those.
__attribute__((target("avx2"))) inline int FetchNearestAvx2(const TTexelWalk& walk,
                                                            TCoefficientRule rule, int n,
                                                            uint8_t* colour, uint8_t* k) {
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i du = _mm256_set1_epi32(static_cast<int32_t>(walk.du));
    const __m256i dv = _mm256_set1_epi32(static_cast<int32_t>(walk.dv));
    __m256i u = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(walk.u)),
                                 _mm256_mullo_epi32(lanes, du));
    __m256i v = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(walk.v)),
                                 _mm256_mullo_epi32(lanes, dv));
    // The wrap-around of the last step past the span is never used.
    const __m256i du8 = _mm256_slli_epi32(du, 3);
    const __m256i dv8 = _mm256_slli_epi32(dv, 3);
    const __m256i width = _mm256_set1_epi32(walk.width);
    const __m256i three = _mm256_set1_epi32(3);
    const __m256i fade = _mm256_set1_epi32(rule.fade);
    const __m256i packColour = PackColourMask();
    const __m256i packAlpha = PackAlphaMask();
    // The last group may reach past the span, where positions can lie outside the image: those
    // lanes read texel 3 instead, and their results land in the caller's spare room.
    const __m256i spare = three;
    const bool finishGroup = static_cast<int64_t>(walk.width) * walk.height > 3;
    int i = 0;
    for (; i < n && (i + 8 <= n || finishGroup); i += 8) {
        __m256i index = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srai_epi32(v, 16), width),
                                         _mm256_srai_epi32(u, 16));
        u = _mm256_add_epi32(u, du8);
        v = _mm256_add_epi32(v, dv8);
        if (i + 8 > n) {
            const __m256i real = _mm256_cmpgt_epi32(_mm256_set1_epi32(n - i), lanes);
            index = _mm256_blendv_epi8(spare, index, real);
        }
        if (_mm256_movemask_epi8(_mm256_cmpgt_epi32(three, index)) != 0) break;
        // Colour: the word ending at the texel's blue byte, shifted down by one byte.
        alignas(32) int32_t at[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(at), index);
        alignas(32) uint32_t texels[8], alphas[8];
        for (int j = 0; j < 8; ++j) {
            std::memcpy(&texels[j], walk.colour + static_cast<ptrdiff_t>(at[j]) * 3 - 1, 4);
            alphas[j] = walk.alpha[at[j]];
        }
        const __m256i rgb =
            _mm256_srli_epi32(_mm256_load_si256(reinterpret_cast<const __m256i*>(texels)), 8);
        const __m256i a =
            ApplyRuleAvx2(rule, _mm256_load_si256(reinterpret_cast<const __m256i*>(alphas)), fade);
        const __m256i packedRgb = _mm256_shuffle_epi8(rgb, packColour);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(colour + i * 3),
                         _mm256_castsi256_si128(packedRgb));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(colour + i * 3 + 12),
                         _mm256_extracti128_si256(packedRgb, 1));
        const __m256i packedA = _mm256_shuffle_epi8(a, packAlpha);
        const uint32_t low = static_cast<uint32_t>(_mm256_extract_epi32(packedA, 0));
        const uint32_t high = static_cast<uint32_t>(_mm256_extract_epi32(packedA, 4));
        std::memcpy(k + i, &low, 4);
        std::memcpy(k + i + 4, &high, 4);
    }
    return std::min(i, n);
}

// A walk for the filtered variant: three samples per pixel, half a step before, at and half a
// step after the pixel, each rounded to the nearest texel and clamped to the image, weighted
// 1, 2, 1. `half` steps are the whole steps halved toward zero.
struct TFilteredWalk {
    const uint8_t* colour;
    const uint8_t* alpha;
    int width, height;
    int64_t u, v, t;     // 16.16 at the first pixel
    int64_t du, dv, dt;  // per pixel
    int64_t hu, hv, ht;  // half steps
};

// Whether the 32-bit vector walk reproduces the 64-bit one over `n` pixels: every sample
// position stays far from the 32-bit limits and the image fits 32-bit offsets. The gathers
// also read 4 bytes around a texel, which needs an image of at least 6 texels.
inline bool FilteredFitsAvx2(const TFilteredWalk& walk, int n) {
    constexpr int64_t LIMIT = int64_t{1} << 30;
    // The samples lie between the ends of the span widened by half a step.
    const auto ends = [&](int64_t start, int64_t step, int64_t half) {
        const int64_t end = start + step * (n - 1);
        const int64_t widen = half < 0 ? -half : half;
        return step > -LIMIT && step < LIMIT && std::min(start, end) - widen > -LIMIT &&
               std::max(start, end) + widen < LIMIT;
    };
    const int64_t texels = int64_t{walk.width} * walk.height;
    return walk.width < 32768 && walk.height < 32768 && texels >= 6 &&
           texels * 3 < (int64_t{1} << 31) && ends(walk.u, walk.du, walk.hu) &&
           ends(walk.v, walk.dv, walk.hv) && ends(walk.t, walk.dt, walk.ht);
}

// One sample for eight pixels: its colour as 0 B G R words and its coefficient by `mode`.
struct TSample8 {
    __m256i rgb, k;
};

__attribute__((target("avx2"))) inline TSample8 Sample8(const TFilteredWalk& walk,
                                                        TCoefficientRule::TMode mode, __m256i u,
                                                        __m256i v, __m256i t) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i rounding = _mm256_set1_epi32(0x8000);
    const __m256i column = _mm256_min_epi32(
        _mm256_max_epi32(_mm256_srai_epi32(_mm256_add_epi32(u, rounding), 16), zero),
        _mm256_set1_epi32(walk.width - 1));
    const __m256i line = _mm256_min_epi32(
        _mm256_max_epi32(_mm256_srai_epi32(_mm256_add_epi32(v, rounding), 16), zero),
        _mm256_set1_epi32(walk.height - 1));
    const __m256i index =
        _mm256_add_epi32(_mm256_mullo_epi32(line, _mm256_set1_epi32(walk.width)), column);
    // Each gather reads the 4 bytes ending at the texel, or starting at it near the image's
    // first bytes, and shifts the texel down.
    const __m256i first = _mm256_cmpeq_epi32(index, zero);
    const __m256i three = _mm256_set1_epi32(3);
    const __m256i colourOffset =
        _mm256_sub_epi32(_mm256_add_epi32(index, _mm256_add_epi32(index, index)),
                         _mm256_andnot_si256(first, _mm256_set1_epi32(1)));
    const __m256i colourShift = _mm256_andnot_si256(first, _mm256_set1_epi32(8));
    const __m256i rgb = _mm256_and_si256(
        _mm256_srlv_epi32(
            _mm256_i32gather_epi32(reinterpret_cast<const int*>(walk.colour), colourOffset, 1),
            colourShift),
        _mm256_set1_epi32(0x00FFFFFF));
    const __m256i early = _mm256_cmpgt_epi32(three, index);
    const __m256i alphaOffset = _mm256_sub_epi32(index, _mm256_andnot_si256(early, three));
    const __m256i alphaShift = _mm256_andnot_si256(early, _mm256_set1_epi32(24));
    const __m256i a = _mm256_and_si256(
        _mm256_srlv_epi32(
            _mm256_i32gather_epi32(reinterpret_cast<const int*>(walk.alpha), alphaOffset, 1),
            alphaShift),
        _mm256_set1_epi32(0xFF));
    const __m256i fade = _mm256_srai_epi32(_mm256_add_epi32(t, rounding), 16);
    return {rgb, ApplyRuleAvx2({mode, 0}, a, fade)};
}

// Lanes start + step x 0..7 in 32 bits.
__attribute__((target("avx2"))) inline __m256i StartLanes(int64_t start, int64_t step) {
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    return _mm256_add_epi32(
        _mm256_set1_epi32(static_cast<int32_t>(start)),
        _mm256_mullo_epi32(lanes, _mm256_set1_epi32(static_cast<int32_t>(step))));
}

// A sample's 0 B G R colours as words (the low and the high pair of pixels of each half),
// tinted by the words in `factors`.
template <bool Tinted>
__attribute__((target("avx2"))) inline void SampleWords(__m256i rgb, __m256i factors, __m256i& low,
                                                        __m256i& high) {
    low = _mm256_unpacklo_epi8(rgb, _mm256_setzero_si256());
    high = _mm256_unpackhi_epi8(rgb, _mm256_setzero_si256());
    if constexpr (Tinted) {
        low = _mm256_srli_epi16(_mm256_mullo_epi16(low, factors), 8);
        high = _mm256_srli_epi16(_mm256_mullo_epi16(high, factors), 8);
    } else {
        (void)factors;
    }
}

// Eight pixels at a time of a filtered span: colours averaged from the tinted samples, and
// coefficients averaged from the samples' coefficients (255 for an opaque copy). Writes up to
// 8 coefficients and 28 colour bytes past n.
template <bool Tinted>
__attribute__((target("avx2"))) inline void FetchFilteredAvx2(const TFilteredWalk& walk,
                                                              TCoefficientRule::TMode mode,
                                                              bool opaque, const uint8_t (&tint)[3],
                                                              int n, uint8_t* colour, uint8_t* k) {
    __m256i u = StartLanes(walk.u, walk.du), v = StartLanes(walk.v, walk.dv),
            t = StartLanes(walk.t, walk.dt);
    const __m256i du8 = _mm256_set1_epi32(static_cast<int32_t>(walk.du * 8));
    const __m256i dv8 = _mm256_set1_epi32(static_cast<int32_t>(walk.dv * 8));
    const __m256i dt8 = _mm256_set1_epi32(static_cast<int32_t>(walk.dt * 8));
    const __m256i hu = _mm256_set1_epi32(static_cast<int32_t>(walk.hu));
    const __m256i hv = _mm256_set1_epi32(static_cast<int32_t>(walk.hv));
    const __m256i ht = _mm256_set1_epi32(static_cast<int32_t>(walk.ht));
    const __m256i factors =
        _mm256_setr_epi16(tint[0], tint[1], tint[2], 0, tint[0], tint[1], tint[2], 0, tint[0],
                          tint[1], tint[2], 0, tint[0], tint[1], tint[2], 0);
    const __m256i packColour = PackColourMask();
    const __m256i packAlpha = PackAlphaMask();
    for (int i = 0; i < n; i += 8) {
        const TSample8 centre = Sample8(walk, mode, u, v, t);
        const TSample8 before = Sample8(walk, mode, _mm256_sub_epi32(u, hu),
                                        _mm256_sub_epi32(v, hv), _mm256_sub_epi32(t, ht));
        const TSample8 after = Sample8(walk, mode, _mm256_add_epi32(u, hu), _mm256_add_epi32(v, hv),
                                       _mm256_add_epi32(t, ht));
        u = _mm256_add_epi32(u, du8);
        v = _mm256_add_epi32(v, dv8);
        t = _mm256_add_epi32(t, dt8);
        __m256i cl, ch, bl, bh, al, ah;
        SampleWords<Tinted>(centre.rgb, factors, cl, ch);
        SampleWords<Tinted>(before.rgb, factors, bl, bh);
        SampleWords<Tinted>(after.rgb, factors, al, ah);
        const __m256i low = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_add_epi16(_mm256_add_epi16(cl, cl), bl), al), 2);
        const __m256i high = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_add_epi16(_mm256_add_epi16(ch, ch), bh), ah), 2);
        const __m256i packedRgb = _mm256_shuffle_epi8(_mm256_packus_epi16(low, high), packColour);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(colour + i * 3),
                         _mm256_castsi256_si128(packedRgb));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(colour + i * 3 + 12),
                         _mm256_extracti128_si256(packedRgb, 1));
        __m256i coefficient = _mm256_srli_epi32(
            _mm256_add_epi32(_mm256_add_epi32(_mm256_add_epi32(centre.k, centre.k), before.k),
                             after.k),
            2);
        if (opaque) coefficient = _mm256_set1_epi32(255);
        const __m256i packedK = _mm256_shuffle_epi8(coefficient, packAlpha);
        const uint32_t lowK = static_cast<uint32_t>(_mm256_extract_epi32(packedK, 0));
        const uint32_t highK = static_cast<uint32_t>(_mm256_extract_epi32(packedK, 4));
        std::memcpy(k + i, &lowK, 4);
        std::memcpy(k + i + 4, &highK, 4);
    }
}

// Whether the gathering fetches may run: the processor has AVX2, and no test has turned them
// off to check the plain loops.
inline bool& GatherFetchEnabled() {
    static bool enabled = __builtin_cpu_supports("avx2");
    return enabled;
}

inline bool HasAvx2() {
    return GatherFetchEnabled();
}

// Texels for `n` pixels along the walk: colours, and coefficients by `rule`. `colour` needs
// FETCH_SPARE bytes of room past n x 3, and `k` as many past n.
inline void FetchNearest(const TTexelWalk& walk, TCoefficientRule rule, int n, uint8_t* colour,
                         uint8_t* k) {
    int done = 0;
    // The vector walk works in 32-bit coordinates: the image and the steps must fit them.
    constexpr int64_t STEP_LIMIT = int64_t{1} << 28;
    const bool fits = walk.width < 32768 && walk.height < 32768 &&
                      int64_t{walk.width} * walk.height * 3 < (int64_t{1} << 31) &&
                      walk.du > -STEP_LIMIT && walk.du < STEP_LIMIT && walk.dv > -STEP_LIMIT &&
                      walk.dv < STEP_LIMIT;
    if (n >= 8 && fits && HasAvx2()) done = FetchNearestAvx2(walk, rule, n, colour, k);
    FetchNearestScalar(walk, rule, done, n, colour, k);
}

}  // namespace lumora::spans
