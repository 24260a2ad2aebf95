#pragma once
// Texel fetching along a triangle span for the software rasteriser: the colour of the texel
// under each pixel and its coefficient, gathered into runs that the span kernels combine with
// the surface. Nearest-texel spans arrive cut to the pixels whose texels lie inside the image,
// so nothing here checks bounds per pixel; filtered spans clamp each of their three samples.
//
// Rotated and scaled sprites read their texels along a slanted line through the image; with
// AVX2 eight pixels are handled at once. The nearest fetch computes eight positions and
// coefficients in vectors but loads the texels one by one, which this processor does faster
// than with the gather instruction; the filtered fetch gathers. Filtered spans along one image
// row take their texels from that row with byte permutes where the processor has AVX-512 VBMI,
// and draw straight into the surface. Without AVX2 the nearest fetch goes one by one here and
// the filtered one stays with the rasteriser's own loop.

#include <immintrin.h>

#include <algorithm>
#include <array>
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
// to the scalar loop. Returns how many pixels it fetched, colours and coefficients; it may write up
// to 8 coefficients and 28 colour bytes past those. `MODE` is the rule's mode, fixed for the
// whole walk.
template <TCoefficientRule::TMode MODE>
__attribute__((target("avx2"))) inline int FetchNearestAvx2(const TTexelWalk& walk,
                                                            TCoefficientRule rule, int n,
                                                            uint8_t* colour, uint8_t* k) {
    rule.mode = MODE;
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
    // Held here: the stores into the runs could otherwise alias the walk, and every group would
    // read the image's addresses from it again.
    const uint8_t* const colourBase = walk.colour;
    const uint8_t* const alphaBase = walk.alpha;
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
        // The indices are at least 3 here: unsigned, they widen to addresses for free.
        alignas(32) uint32_t at[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(at), index);
        // Colour: the word ending at the texel's blue byte, shifted down by one byte.
        alignas(32) uint32_t texels[8];
        for (int j = 0; j < 8; ++j) {
            std::memcpy(&texels[j], colourBase + size_t{at[j]} * 3 - 1, 4);
        }
        const __m256i rgb =
            _mm256_srli_epi32(_mm256_load_si256(reinterpret_cast<const __m256i*>(texels)), 8);
        // The alphas go straight into the lanes of one vector.
        __m128i alphas = _mm_cvtsi32_si128(alphaBase[at[0]]);
        alphas = _mm_insert_epi8(alphas, alphaBase[at[1]], 1);
        alphas = _mm_insert_epi8(alphas, alphaBase[at[2]], 2);
        alphas = _mm_insert_epi8(alphas, alphaBase[at[3]], 3);
        alphas = _mm_insert_epi8(alphas, alphaBase[at[4]], 4);
        alphas = _mm_insert_epi8(alphas, alphaBase[at[5]], 5);
        alphas = _mm_insert_epi8(alphas, alphaBase[at[6]], 6);
        alphas = _mm_insert_epi8(alphas, alphaBase[at[7]], 7);
        const __m256i a = ApplyRuleAvx2(rule, _mm256_cvtepu8_epi32(alphas), fade);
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

// Filtered spans with no vertical step read all their samples from one image row. Where the
// processor has AVX-512 byte permutes, up to ROW_TEXELS texels of that row around each group of
// 16 pixels are loaded once and every sample's texel is picked from them in registers instead
// of being gathered; the filtered pixels then go straight into the surface, with the span
// kernels' arithmetic.
constexpr int ROW_GROUP = 16;
constexpr int ROW_TEXELS = 42;  // 126 colour bytes: two 64-byte tables

// How filtered pixels meet the surface: copied, blended by their coefficient, or added.
enum class TRowCombine { Copy, Blend, Add };

#define LUMORA_ROW_PERMUTES __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi")))

// GCC 12 takes the undefined vectors inside some of these intrinsics for uninitialised ones.
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// A mask of the first `count` bytes of a 64-byte vector.
LUMORA_ROW_PERMUTES inline __mmask64 FirstBytes(int64_t count) {
    if (count <= 0) return 0;
    return count >= 64 ? ~__mmask64{0} : (__mmask64{1} << count) - 1;
}

// The texels of one image row from column `first` on: colours in two tables of 64 bytes and
// alphas in one, loaded only as far as the row goes.
struct TRowTables {
    __m512i colourLow, colourHigh, alpha;
    __m512i first, last;  // the first column loaded and the row's last column, in every lane
};

LUMORA_ROW_PERMUTES inline TRowTables LoadRow(const uint8_t* colourRow, const uint8_t* alphaRow,
                                              int width, int first) {
    const int64_t bytes = int64_t{width - first} * 3;
    const uint8_t* colour = colourRow + static_cast<ptrdiff_t>(first) * 3;
    return {_mm512_maskz_loadu_epi8(FirstBytes(bytes), colour),
            _mm512_maskz_loadu_epi8(FirstBytes(bytes - 64), colour + 64),
            _mm512_maskz_loadu_epi8(FirstBytes(width - first), alphaRow + first),
            _mm512_set1_epi32(first), _mm512_set1_epi32(width - 1)};
}

// Byte patterns of a group's 48 colour bytes: byte j belongs to pixel j / 3 (spread) and is
// its channel j % 3; the channels of words 0..31 and 32..63.
template <int Offset, typename T>
constexpr std::array<T, 64> Pattern(bool byPixel) {
    std::array<T, 64> pattern{};
    for (int j = 0; j < 64; ++j) {
        pattern[j] = static_cast<T>(byPixel ? std::min(j / 3, ROW_GROUP - 1) : (j + Offset) % 3);
    }
    return pattern;
}

alignas(64) constexpr std::array<uint8_t, 64> ROW_SPREAD = Pattern<0, uint8_t>(true);
alignas(64) constexpr std::array<uint8_t, 64> ROW_CHANNEL = Pattern<0, uint8_t>(false);
alignas(64) constexpr std::array<uint16_t, 64> ROW_LOW_CHANNELS = Pattern<0, uint16_t>(false);
alignas(64) constexpr std::array<uint16_t, 64> ROW_HIGH_CHANNELS = Pattern<32, uint16_t>(false);

struct TRowPatterns {
    __m512i spread, channel;
};

LUMORA_ROW_PERMUTES inline TRowPatterns RowPatterns() {
    return {_mm512_load_si512(ROW_SPREAD.data()), _mm512_load_si512(ROW_CHANNEL.data())};
}

// Lanes start + step x 0..15 in 32 bits.
LUMORA_ROW_PERMUTES inline __m512i StartLanes16(int64_t start, int64_t step) {
    const __m512i lanes = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    return _mm512_add_epi32(
        _mm512_set1_epi32(static_cast<int32_t>(start)),
        _mm512_mullo_epi32(lanes, _mm512_set1_epi32(static_cast<int32_t>(step))));
}

// One sample for 16 pixels: its colours as 48 bytes in pixel order, and its coefficients by
// `mode` in 32-bit lanes (none for a copy).
struct TRowSample {
    __m512i rgb, k;
};

template <TRowCombine Combine>
LUMORA_ROW_PERMUTES inline TRowSample SampleRow(const TRowTables& row, const TRowPatterns& p,
                                                TCoefficientRule::TMode mode, __m512i u,
                                                __m512i t) {
    const __m512i rounding = _mm512_set1_epi32(0x8000);
    const __m512i column = _mm512_sub_epi32(
        _mm512_min_epi32(_mm512_max_epi32(_mm512_srai_epi32(_mm512_add_epi32(u, rounding), 16),
                                          _mm512_setzero_si512()),
                         row.last),
        row.first);
    const __m128i at = _mm512_cvtepi32_epi8(column);
    const __m128i colourAt = _mm_add_epi8(at, _mm_add_epi8(at, at));
    const __m512i index = _mm512_add_epi8(
        _mm512_permutexvar_epi8(p.spread, _mm512_castsi128_si512(colourAt)), p.channel);
    const __m512i rgb = _mm512_permutex2var_epi8(row.colourLow, index, row.colourHigh);
    if constexpr (Combine == TRowCombine::Copy) return {rgb, _mm512_setzero_si512()};
    const __m512i a = _mm512_cvtepu8_epi32(
        _mm512_castsi512_si128(_mm512_permutexvar_epi8(_mm512_castsi128_si512(at), row.alpha)));
    const __m512i fade = _mm512_srai_epi32(_mm512_add_epi32(t, rounding), 16);
    const __m512i raw =
        mode == TCoefficientRule::Scale
            ? _mm512_srai_epi32(
                  _mm512_mullo_epi32(a, _mm512_sub_epi32(_mm512_set1_epi32(256), fade)), 8)
            : _mm512_sub_epi32(a, fade);
    return {rgb, _mm512_max_epi32(_mm512_min_epi32(raw, _mm512_set1_epi32(255)),
                                  _mm512_setzero_si512())};
}

// Bytes 0..31 (Half 0) or 32..63 (Half 1) of v as words, and back.
template <int Half>
LUMORA_ROW_PERMUTES inline __m512i WordsOf(__m512i v) {
    return _mm512_cvtepu8_epi16(_mm512_extracti64x4_epi64(v, Half));
}

LUMORA_ROW_PERMUTES inline __m512i BytesOf(__m512i low, __m512i high) {
    return _mm512_inserti64x4(_mm512_castsi256_si512(_mm512_cvtepi16_epi8(low)),
                              _mm512_cvtepi16_epi8(high), 1);
}

// Half of the filtered colours as words: (2 centre + before + after) >> 2, each sample tinted
// by the words in `factors` first.
template <bool Tinted, int Half>
LUMORA_ROW_PERMUTES inline __m512i FilteredWords(const TRowSample& centre, const TRowSample& before,
                                                 const TRowSample& after, __m512i factors) {
    __m512i c = WordsOf<Half>(centre.rgb), b = WordsOf<Half>(before.rgb),
            e = WordsOf<Half>(after.rgb);
    if constexpr (Tinted) {
        c = _mm512_srli_epi16(_mm512_mullo_epi16(c, factors), 8);
        b = _mm512_srli_epi16(_mm512_mullo_epi16(b, factors), 8);
        e = _mm512_srli_epi16(_mm512_mullo_epi16(e, factors), 8);
    } else {
        (void)factors;
    }
    return _mm512_srli_epi16(_mm512_add_epi16(_mm512_add_epi16(_mm512_add_epi16(c, c), b), e), 2);
}

// Half of a group's surface bytes combined with the source `s` at coefficients `k`, all as
// words: the span kernels' blend or addition, where 255 weighs 256.
template <TRowCombine Combine, int Half>
LUMORA_ROW_PERMUTES inline __m512i CombinedWords(__m512i d, __m512i s, __m512i k) {
    const __m512i full = _mm512_set1_epi16(255);
    const __m512i w =
        _mm512_mask_add_epi16(k, _mm512_cmpeq_epi16_mask(k, full), k, _mm512_set1_epi16(1));
    if constexpr (Combine == TRowCombine::Add) {
        return _mm512_min_epu16(_mm512_add_epi16(d, _mm512_srli_epi16(_mm512_mullo_epi16(s, w), 8)),
                                full);
    } else {
        return _mm512_srli_epi16(
            _mm512_add_epi16(_mm512_mullo_epi16(d, _mm512_sub_epi16(_mm512_set1_epi16(256), w)),
                             _mm512_mullo_epi16(s, w)),
            8);
    }
}

// Writes one group of `count` filtered pixels (colours as two halves of words, coefficients in
// 32-bit lanes) into the surface and the target's alpha plane, if any.
template <TRowCombine Combine>
LUMORA_ROW_PERMUTES inline void PutRowGroup(uint8_t* d, uint8_t* a, int count, __m512i low,
                                            __m512i high, __m512i k32,
                                            const TRowPatterns& patterns) {
    const __mmask64 bytes = FirstBytes(count * 3);
    const __mmask16 pixels = static_cast<__mmask16>(FirstBytes(count));
    if constexpr (Combine == TRowCombine::Copy) {
        _mm512_mask_storeu_epi8(d, bytes, BytesOf(low, high));
        if (a != nullptr) _mm_mask_storeu_epi8(a, pixels, _mm_set1_epi8(-1));
        return;
    }
    const __m128i k = _mm512_cvtepi32_epi8(k32);
    const __m512i spread = _mm512_permutexvar_epi8(patterns.spread, _mm512_castsi128_si512(k));
    const __m512i surface = _mm512_maskz_loadu_epi8(bytes, d);
    const __m512i out =
        BytesOf(CombinedWords<Combine, 0>(WordsOf<0>(surface), low, WordsOf<0>(spread)),
                CombinedWords<Combine, 1>(WordsOf<1>(surface), high, WordsOf<1>(spread)));
    _mm512_mask_storeu_epi8(d, bytes, out);
    if (a == nullptr) return;
    const __m128i plane = _mm_maskz_loadu_epi8(pixels, a);
    if constexpr (Combine == TRowCombine::Add) {
        _mm_mask_storeu_epi8(a, pixels, _mm_adds_epu8(plane, k));
    } else {
        // A blend leaves the plane where the coefficient is 0.
        _mm_mask_storeu_epi8(a, pixels & _mm_test_epi8_mask(k, k), k);
    }
}

// Draws up to `n` pixels of a filtered span whose vertical step is 0 into the surface `d` (and
// the target's alpha plane `a`, or nullptr), 16 at a time. Returns how many it drew: it stops
// before a group whose samples spread over more than ROW_TEXELS texels. The walk must pass
// FilteredFitsAvx2 for n pixels.
template <TRowCombine Combine, bool Tinted>
LUMORA_ROW_PERMUTES inline int DrawFilteredRow(const TFilteredWalk& walk,
                                               TCoefficientRule::TMode mode,
                                               const uint8_t (&tint)[3], int n, uint8_t* d,
                                               uint8_t* a) {
    const int64_t line = std::clamp<int64_t>((walk.v + 0x8000) >> 16, 0, walk.height - 1);
    const uint8_t* colourRow = walk.colour + static_cast<ptrdiff_t>(line) * walk.width * 3;
    const uint8_t* alphaRow = walk.alpha + static_cast<ptrdiff_t>(line) * walk.width;
    const int64_t widen = walk.hu < 0 ? -walk.hu : walk.hu;
    const auto columnOf = [&walk](int64_t u) {
        return static_cast<int>(std::clamp<int64_t>((u + 0x8000) >> 16, 0, walk.width - 1));
    };
    __m512i u = StartLanes16(walk.u, walk.du), t = StartLanes16(walk.t, walk.dt);
    const __m512i du16 = _mm512_set1_epi32(static_cast<int32_t>(walk.du * ROW_GROUP));
    const __m512i dt16 = _mm512_set1_epi32(static_cast<int32_t>(walk.dt * ROW_GROUP));
    const __m512i hu = _mm512_set1_epi32(static_cast<int32_t>(walk.hu));
    const __m512i ht = _mm512_set1_epi32(static_cast<int32_t>(walk.ht));
    // The tint's factors over bytes 0..31 and 32..63 of a group's colours.
    const __m512i rgb = _mm512_set1_epi64(static_cast<int64_t>(
        uint64_t{tint[0]} | uint64_t{tint[1]} << 16 | uint64_t{tint[2]} << 32));
    const __m512i lowFactors =
        _mm512_permutexvar_epi16(_mm512_load_si512(ROW_LOW_CHANNELS.data()), rgb);
    const __m512i highFactors =
        _mm512_permutexvar_epi16(_mm512_load_si512(ROW_HIGH_CHANNELS.data()), rgb);
    const TRowPatterns patterns = RowPatterns();
    int i = 0;
    for (; i < n; i += ROW_GROUP, u = _mm512_add_epi32(u, du16), t = _mm512_add_epi32(t, dt16)) {
        const int count = std::min(n - i, ROW_GROUP);
        const int64_t firstU = walk.u + walk.du * i;
        const int64_t lastU = firstU + walk.du * (count - 1);
        const int first = columnOf(std::min(firstU, lastU) - widen);
        if (columnOf(std::max(firstU, lastU) + widen) - first >= ROW_TEXELS) break;
        const TRowTables row = LoadRow(colourRow, alphaRow, walk.width, first);
        const TRowSample centre = SampleRow<Combine>(row, patterns, mode, u, t);
        const TRowSample before = SampleRow<Combine>(row, patterns, mode, _mm512_sub_epi32(u, hu),
                                                     _mm512_sub_epi32(t, ht));
        const TRowSample after = SampleRow<Combine>(row, patterns, mode, _mm512_add_epi32(u, hu),
                                                    _mm512_add_epi32(t, ht));
        const __m512i k = _mm512_srli_epi32(
            _mm512_add_epi32(_mm512_add_epi32(_mm512_add_epi32(centre.k, centre.k), before.k),
                             after.k),
            2);
        PutRowGroup<Combine>(d + static_cast<ptrdiff_t>(i) * 3, a != nullptr ? a + i : nullptr,
                             count, FilteredWords<Tinted, 0>(centre, before, after, lowFactors),
                             FilteredWords<Tinted, 1>(centre, before, after, highFactors), k,
                             patterns);
    }
    return std::min(i, n);
}

#pragma GCC diagnostic pop
#undef LUMORA_ROW_PERMUTES

// Whether the gathering fetches may run: the processor has AVX2, and no test has turned them
// off to check the plain loops.
inline bool& GatherFetchEnabled() {
    static bool enabled = __builtin_cpu_supports("avx2");
    return enabled;
}

inline bool HasAvx2() {
    return GatherFetchEnabled();
}

// Whether filtered rows may be drawn with byte permutes (AVX-512 VBMI), where the gathering
// fetches may run; tests turn them off to check the gathers.
inline bool& RowPermutesEnabled() {
    static bool enabled = __builtin_cpu_supports("avx512vbmi") &&
                          __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
    return enabled;
}

inline bool HasRowPermutes() {
    return RowPermutesEnabled() && GatherFetchEnabled();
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
    if (n >= 8 && fits && HasAvx2()) {
        switch (rule.mode) {
            case TCoefficientRule::Alpha:
                done = FetchNearestAvx2<TCoefficientRule::Alpha>(walk, rule, n, colour, k);
                break;
            case TCoefficientRule::Subtract:
                done = FetchNearestAvx2<TCoefficientRule::Subtract>(walk, rule, n, colour, k);
                break;
            case TCoefficientRule::Scale:
                done = FetchNearestAvx2<TCoefficientRule::Scale>(walk, rule, n, colour, k);
                break;
        }
    }
    FetchNearestScalar(walk, rule, done, n, colour, k);
}

}  // namespace lumora::spans
