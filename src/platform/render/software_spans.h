#pragma once
// The inner loops of the software rasteriser: a run of source colours (3 bytes each) and one
// coefficient per pixel combined into a run of the 24-bit surface. Every caller first fetches
// its texels into such a run, so one set of vectorised loops serves the blitter and the
// triangles alike.
//
// The arithmetic is the rasteriser's 8-bit rule, written so that it needs no branch per pixel:
// blending d + ((k (s - d)) >> 8) equals (d (256 - w) + s w) >> 8 with w = k, and the full copy
// at k = 255 is the same formula with w = 256. All intermediate values fit 16 bits, so the
// compiler works on 16 or 32 lanes at a time. Each loop is built for AVX-512 (x86-64-v4), for
// AVX2 and for the x86-64 baseline and picked at load time by the processor.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

// The processor is asked which clone to use by a resolver that runs while the program is being
// loaded, before ThreadSanitizer's run time exists: a ThreadSanitizer build keeps the baseline
// loops only.
#if defined(__SANITIZE_THREAD__)
#define LUMORA_SIMD_CLONES
#else
#define LUMORA_SIMD_CLONES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#endif

namespace lumora::spans {

using TBytes16 = uint8_t __attribute__((vector_size(16)));
using TWords16 = uint16_t __attribute__((vector_size(32)));
using TBytes32 = uint8_t __attribute__((vector_size(32)));
using TWords32 = uint16_t __attribute__((vector_size(64)));

// Pixels handled per step of the vector loops (48 colour bytes).
constexpr int GROUP = 16;

[[gnu::always_inline]] inline TBytes16 Load16(const uint8_t* p) {
    TBytes16 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

[[gnu::always_inline]] inline void Store16(uint8_t* p, TBytes16 v) {
    std::memcpy(p, &v, sizeof v);
}

// Loads and stores of any vector width, through references so that no 32-byte value crosses a
// call boundary of the baseline clone.
template <typename TBytes>
[[gnu::always_inline]] inline void LoadBytes(TBytes& v, const uint8_t* p) {
    std::memcpy(&v, p, sizeof v);
}

template <typename TBytes>
[[gnu::always_inline]] inline void StoreBytes(uint8_t* p, const TBytes& v) {
    std::memcpy(p, &v, sizeof v);
}

// Spreads 16 per-pixel coefficients over the 48 colour bytes of those pixels: the first 32
// bytes in one vector (a single register of words where the processor has 512-bit vectors),
// the last 16 in another.
[[gnu::always_inline]] inline void SpreadCoefficients(TBytes16 k, TBytes32& first,
                                                      TBytes16& last) {
    first = __builtin_shufflevector(k, k, 0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 6,
                                    6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10);
    last = __builtin_shufflevector(k, k, 10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15,
                                   15, 15);
}

// Colour bytes of the surface and of the source, and their coefficients, as words. A
// coefficient of 255 weighs 256, so that it replaces the byte outright.
template <typename TBytes, typename TWords>
[[gnu::always_inline]] inline void Widen(const uint8_t* d, const uint8_t* s, const TBytes& k,
                                         TWords& dw, TWords& sw, TWords& w) {
    w = __builtin_convertvector(k, TWords);
    w -= __builtin_convertvector(w == 255, TWords);
    TBytes db, sb;
    LoadBytes(db, d);
    LoadBytes(sb, s);
    dw = __builtin_convertvector(db, TWords);
    sw = __builtin_convertvector(sb, TWords);
}

template <typename TBytes, typename TWords>
[[gnu::always_inline]] inline void BlendBytes(uint8_t* d, const uint8_t* s, const TBytes& k) {
    TWords dw, sw, w;
    Widen(d, s, k, dw, sw, w);
    const TBytes result = __builtin_convertvector((dw * (256 - w) + sw * w) >> 8, TBytes);
    StoreBytes(d, result);
}

template <typename TBytes, typename TWords>
[[gnu::always_inline]] inline void AddBytes(uint8_t* d, const uint8_t* s, const TBytes& k) {
    TWords dw, sw, w;
    Widen(d, s, k, dw, sw, w);
    TWords out = dw + ((sw * w) >> 8);
    out = out > 255 ? 255 : out;
    const TBytes result = __builtin_convertvector(out, TBytes);
    StoreBytes(d, result);
}

// Whether all 16 coefficients are 0, or all are 255.
[[gnu::always_inline]] inline bool AllZero(TBytes16 k) {
    uint64_t half[2];
    std::memcpy(half, &k, sizeof half);
    return (half[0] | half[1]) == 0;
}

[[gnu::always_inline]] inline bool AllFull(TBytes16 k) {
    uint64_t half[2];
    std::memcpy(half, &k, sizeof half);
    return (half[0] & half[1]) == ~uint64_t{0};
}

// One group of 16 pixels: d := d + ((k (s - d)) >> 8) for 0 < k < 255, s for k = 255,
// unchanged for k = 0.
[[gnu::always_inline]] inline void BlendGroup(uint8_t* d, const uint8_t* s, TBytes16 k) {
    if (AllZero(k)) return;
    if (AllFull(k)) {
        std::memcpy(d, s, GROUP * 3);
        return;
    }
    TBytes32 first;
    TBytes16 last;
    SpreadCoefficients(k, first, last);
    BlendBytes<TBytes32, TWords32>(d, s, first);
    BlendBytes<TBytes16, TWords16>(d + 32, s + 32, last);
}

// One group of 16 pixels: d := min(255, d + ((k s) >> 8)), with s added whole at k = 255.
[[gnu::always_inline]] inline void AddGroup(uint8_t* d, const uint8_t* s, TBytes16 k) {
    if (AllZero(k)) return;
    TBytes32 first;
    TBytes16 last;
    SpreadCoefficients(k, first, last);
    AddBytes<TBytes32, TWords32>(d, s, first);
    AddBytes<TBytes16, TWords16>(d + 32, s + 32, last);
}

// Copies fewer than LIMIT (at most 64) bytes with a few fixed-size moves that may overlap,
// instead of a library call.
template <int LIMIT>
[[gnu::always_inline]] inline void CopySmall(uint8_t* d, const uint8_t* s, int bytes) {
    const auto twice = [&](auto block) __attribute__((always_inline)) {
        constexpr int SIZE = sizeof block;
        std::memcpy(&block, s, SIZE);
        decltype(block) last;
        std::memcpy(&last, s + bytes - SIZE, SIZE);
        std::memcpy(d, &block, SIZE);
        std::memcpy(d + bytes - SIZE, &last, SIZE);
    };
    if (LIMIT > 32 && bytes >= 32) {
        twice(std::array<uint64_t, 4>{});
    } else if (LIMIT > 16 && bytes >= 16) {
        twice(std::array<uint64_t, 2>{});
    } else if (bytes >= 8) {
        twice(uint64_t{});
    } else if (bytes >= 4) {
        twice(uint32_t{});
    } else {
        for (int i = 0; i < bytes; ++i) d[i] = s[i];
    }
}

// All ones in the last `count` of 16 byte lanes, zero in the others.
[[gnu::always_inline]] inline TBytes16 LastLanes(int count) {
    constexpr TBytes16 LANES = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    return __builtin_convertvector(LANES >= static_cast<uint8_t>(GROUP - count), TBytes16);
}

// Runs a group operation over n pixels; the last, partial group works on padded copies whose
// extra coefficients are 0, so that no byte past the run is read or written.
template <typename GroupFn>
[[gnu::always_inline]] inline void ByGroups(uint8_t* d, const uint8_t* s, const uint8_t* k, int n,
                                            GroupFn group, bool room = false) {
    int i = 0;
    for (; i + GROUP <= n; i += GROUP) group(d + i * 3, s + i * 3, Load16(k + i));
    const int rest = n - i;
    if (rest == 0) return;
    if (n >= GROUP) {
        // The last 16 pixels of the run, with coefficient 0 for those already done: they are
        // written back as they are.
        const int at = n - GROUP;
        group(d + at * 3, s + at * 3, Load16(k + at) & LastLanes(rest));
        return;
    }
    if (room) {
        // A short run with room after it: the pixels past its end take coefficient 0.
        group(d, s, Load16(k) & ~LastLanes(GROUP - rest));
        return;
    }
    uint8_t dt[GROUP * 3] = {}, st[GROUP * 3] = {}, kt[GROUP] = {};
    CopySmall<GROUP * 3>(dt, d + i * 3, rest * 3);
    CopySmall<GROUP * 3>(st, s + i * 3, rest * 3);
    CopySmall<GROUP>(kt, k + i, rest);
    group(dt, st, Load16(kt));
    CopySmall<GROUP * 3>(d + i * 3, dt, rest * 3);
}

// `room`: the caller can spare 48 bytes past the end of d and s and 16 past k, which a run
// shorter than 16 pixels then reads, and writes back unchanged in d.
LUMORA_SIMD_CLONES inline void BlendRun(uint8_t* d, const uint8_t* s,
                                                                       const uint8_t* k, int n,
                                                                       bool room = false) {
    ByGroups(
        d, s, k, n,
        [](uint8_t * dd, const uint8_t* ss, TBytes16 kk)
            __attribute__((always_inline)) { BlendGroup(dd, ss, kk); },
        room);
}

LUMORA_SIMD_CLONES inline void AddRun(uint8_t* d, const uint8_t* s,
                                                                     const uint8_t* k, int n,
                                                                     bool room = false) {
    ByGroups(
        d, s, k, n,
        [](uint8_t * dd, const uint8_t* ss, TBytes16 kk)
            __attribute__((always_inline)) { AddGroup(dd, ss, kk); },
        room);
}

// The render target's opacity after a blend: the coefficient wherever a pixel was written.
LUMORA_SIMD_CLONES inline void BlendAlphaRun(uint8_t* a,
                                                                            const uint8_t* k,
                                                                            int n) {
    for (int i = 0; i < n; ++i) a[i] = k[i] != 0 ? k[i] : a[i];
}

// The render target's opacity after an addition: the coefficient added, saturated.
LUMORA_SIMD_CLONES inline void AddAlphaRun(uint8_t* a,
                                                                          const uint8_t* k, int n) {
    for (int i = 0; i < n; ++i) a[i] = static_cast<uint8_t>(std::min(a[i] + k[i], 255));
}

// Runs a per-pixel byte operation over n values 16 at a time, the rest on a padded copy.
template <typename ByteFn>
[[gnu::always_inline]] inline void ByteGroups(uint8_t* out, const uint8_t* in, int n, ByteFn op) {
    int i = 0;
    for (; i + GROUP <= n; i += GROUP) Store16(out + i, op(Load16(in + i)));
    const int rest = n - i;
    if (rest == 0) return;
    if (n >= GROUP && out != in) {
        // The last 16 values again: those already done come out the same.
        Store16(out + n - GROUP, op(Load16(in + n - GROUP)));
        return;
    }
    uint8_t tmp[GROUP] = {};
    CopySmall<GROUP>(tmp, in + i, rest);
    Store16(tmp, op(Load16(tmp)));
    CopySmall<GROUP>(out + i, tmp, rest);
}

// The fade as FadeGroup takes it: 256 - fade. The fade is at most 255; below -255 it saturates
// every coefficient all the same.
[[gnu::always_inline]] inline uint16_t FadeLift(int fade) {
    return static_cast<uint16_t>(256 - std::max(fade, -255));
}

// 16 texel alphas less the fade, clamped to 0..255.
[[gnu::always_inline]] inline TBytes16 FadeGroup(TBytes16 a, uint16_t lift) {
    TWords16 x = __builtin_convertvector(a, TWords16) + lift;
    // x = a - fade + 256 lies in 1..766: below 256 clamps to 0, above 511 to 255.
    x = x < 256 ? 256 : x;
    x = x > 511 ? 511 : x;
    return __builtin_convertvector(x - 256, TBytes16);
}

// The blitter's coefficients: texel alpha minus the fade, clamped to 0..255.
LUMORA_SIMD_CLONES inline void FadeRun(uint8_t* k,
                                                                      const uint8_t* alpha,
                                                                      int fade, int n) {
    const uint16_t lift = FadeLift(fade);
    ByteGroups(
        k, alpha, n,
        [lift](TBytes16 a) __attribute__((always_inline)) { return FadeGroup(a, lift); });
}

// The coefficients of an addition: texel alpha scaled by the remaining strength 256 - fade.
LUMORA_SIMD_CLONES inline void StrengthRun(uint8_t* k,
                                                                          const uint8_t* alpha,
                                                                          int fade, int n) {
    const int strength = 256 - fade;
    if (strength < 0 || strength > 257) {
        // Outside the fades a vertex can give; kept exact all the same.
        for (int i = 0; i < n; ++i) {
            k[i] = static_cast<uint8_t>(std::clamp((strength * alpha[i]) >> 8, 0, 255));
        }
        return;
    }
    // 257 x 255 still fits 16 bits, and (257 x 255) >> 8 is 255: no clamp needed.
    const uint16_t factor = static_cast<uint16_t>(strength);
    ByteGroups(
        k, alpha, n, [factor](TBytes16 a) __attribute__((always_inline)) {
            return __builtin_convertvector((__builtin_convertvector(a, TWords16) * factor) >> 8,
                                           TBytes16);
        });
}

// One group of 16 pixels tinted: s := (s x tint) >> 8 per channel, the first 32 bytes in one
// vector of words.
[[gnu::always_inline]] inline void TintGroup(uint8_t* out, const uint8_t* s, const TWords32& first,
                                             const TWords16& last) {
    TBytes32 head;
    LoadBytes(head, s);
    const TBytes32 tintedHead =
        __builtin_convertvector((__builtin_convertvector(head, TWords32) * first) >> 8, TBytes32);
    StoreBytes(out, tintedHead);
    const TWords16 tail = __builtin_convertvector(Load16(s + 32), TWords16);
    Store16(out + 32, __builtin_convertvector((tail * last) >> 8, TBytes16));
}

// The tint's red, green and blue factors (bytes 0, 1, 2 of `rgb`) repeated over a group's 48
// colour bytes, as words for the first 32 and the last 16, built in registers.
[[gnu::always_inline]] inline void TintFactors(uint32_t rgb, TWords32& first, TWords16& last) {
    using TInts4 = uint32_t __attribute__((vector_size(16)));
    const TBytes16 v = __builtin_bit_cast(TBytes16, (TInts4{rgb, 0, 0, 0}));
    first = __builtin_convertvector(
        __builtin_shufflevector(v, v, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2,
                                0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1),
        TWords32);
    last = __builtin_convertvector(
        __builtin_shufflevector(v, v, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2), TWords16);
}

// s := (s x tint) >> 8 per channel, `tint` holding the red, green and blue factors.
LUMORA_SIMD_CLONES inline void TintRun(uint8_t* out,
                                                                      const uint8_t* s,
                                                                      const uint8_t (&tint)[3],
                                                                      int n) {
    TWords32 first;
    TWords16 last;
    TintFactors(uint32_t{tint[0]} | uint32_t{tint[1]} << 8 | uint32_t{tint[2]} << 16, first, last);
    int i = 0;
    for (; i + GROUP <= n; i += GROUP) TintGroup(out + i * 3, s + i * 3, first, last);
    const int rest = n - i;
    if (rest == 0) return;
    if (n >= GROUP && out != s) {
        TintGroup(out + (n - GROUP) * 3, s + (n - GROUP) * 3, first, last);
        return;
    }
    uint8_t tmp[GROUP * 3] = {};
    CopySmall<GROUP * 3>(tmp, s + i * 3, rest * 3);
    TintGroup(tmp, tmp, first, last);
    CopySmall<GROUP * 3>(out + i * 3, tmp, rest * 3);
}


// Short blended rows, 16 pixels at a time and each group in one pass: coefficients from the
// texels' alpha less the fade (clamped as FadeRun does), colours tinted as TintRun does when
// `tinted`, then blended as BlendGroup does. Row r reads n colours at s + 3 r sPitch and n
// alphas at alpha + r sPitch, and blends them into d + r dPitch. The caller spares whole
// groups: up to 15 pixels past n are read in s, alpha and d, and written back unchanged in d.
LUMORA_SIMD_CLONES inline void BlendFadedRows(uint8_t* d, std::ptrdiff_t dPitch, const uint8_t* s,
                                              const uint8_t* alpha, std::ptrdiff_t sPitch, int rows,
                                              int n, int fade, uint32_t tintRgb, bool tinted) {
    const uint16_t lift = FadeLift(fade);
    TWords32 firstFactors;
    TWords16 lastFactors;
    TintFactors(tintRgb, firstFactors, lastFactors);
    const int rest = n % GROUP;
    const TBytes16 lastGroup = rest == 0 ? ~TBytes16{} : ~LastLanes(GROUP - rest);
    for (int row = 0; row < rows; ++row, d += dPitch, s += sPitch * 3, alpha += sPitch) {
        for (int i = 0; i < n; i += GROUP) {
            TBytes16 k = FadeGroup(Load16(alpha + i), lift);
            if (i + GROUP >= n) k &= lastGroup;
            if (AllZero(k)) continue;
            if (tinted) {
                uint8_t colours[GROUP * 3];
                TintGroup(colours, s + i * 3, firstFactors, lastFactors);
                BlendGroup(d + i * 3, colours, k);
            } else {
                BlendGroup(d + i * 3, s + i * 3, k);
            }
        }
    }
}

}  // namespace lumora::spans
