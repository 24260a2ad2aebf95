#pragma once
// The inner loops of the software rasteriser: a run of source colours (3 bytes each) and one
// coefficient per pixel combined into a run of the 24-bit surface. Every caller first fetches
// its texels into such a run, so one set of vectorised loops serves the blitter and the
// triangles alike.
//
// The arithmetic is the rasteriser's 8-bit rule, written so that it needs no branch per pixel:
// blending d + ((k (s - d)) >> 8) equals (d (256 - w) + s w) >> 8 with w = k, and the full copy
// at k = 255 is the same formula with w = 256. All intermediate values fit 16 bits, so the
// compiler works on 16 lanes at a time. Each loop is built for AVX2 and for the x86-64 baseline
// and picked at load time by the processor.

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace lumora::spans {

using TBytes16 = uint8_t __attribute__((vector_size(16)));
using TWords16 = uint16_t __attribute__((vector_size(32)));

// Pixels handled per step of the vector loops (48 colour bytes).
constexpr int GROUP = 16;

inline TBytes16 Load16(const uint8_t* p) {
    TBytes16 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void Store16(uint8_t* p, TBytes16 v) {
    std::memcpy(p, &v, sizeof v);
}

// Spreads 16 per-pixel coefficients over the 48 colour bytes of those pixels, third by third.
inline TBytes16 SpreadThird(TBytes16 k, int third) {
    constexpr TBytes16 FIRST = {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5};
    constexpr TBytes16 SECOND = {5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10};
    constexpr TBytes16 THIRD = {10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15};
    if (third == 0) return __builtin_shuffle(k, FIRST);
    if (third == 1) return __builtin_shuffle(k, SECOND);
    return __builtin_shuffle(k, THIRD);
}

// Blends 16 colour bytes with their spread coefficients. A coefficient of 255 weighs 256, so
// that it replaces the byte outright.
inline void BlendBytes(uint8_t* d, const uint8_t* s, TBytes16 k) {
    TWords16 w = __builtin_convertvector(k, TWords16);
    w -= __builtin_convertvector(w == 255, TWords16);
    const TWords16 dw = __builtin_convertvector(Load16(d), TWords16);
    const TWords16 sw = __builtin_convertvector(Load16(s), TWords16);
    const TWords16 out = (dw * (256 - w) + sw * w) >> 8;
    Store16(d, __builtin_convertvector(out, TBytes16));
}

inline void AddBytes(uint8_t* d, const uint8_t* s, TBytes16 k) {
    TWords16 w = __builtin_convertvector(k, TWords16);
    w -= __builtin_convertvector(w == 255, TWords16);
    const TWords16 dw = __builtin_convertvector(Load16(d), TWords16);
    const TWords16 sw = __builtin_convertvector(Load16(s), TWords16);
    TWords16 out = dw + ((sw * w) >> 8);
    out = out > 255 ? 255 : out;
    Store16(d, __builtin_convertvector(out, TBytes16));
}

inline int ScalarWeight(int k) {
    return k == 255 ? 256 : k;
}

// Whether all 16 coefficients are 0, or all are 255.
inline bool AllZero(TBytes16 k) {
    uint64_t half[2];
    std::memcpy(half, &k, sizeof half);
    return (half[0] | half[1]) == 0;
}

inline bool AllFull(TBytes16 k) {
    uint64_t half[2];
    std::memcpy(half, &k, sizeof half);
    return (half[0] & half[1]) == ~uint64_t{0};
}

// d := d + ((k (s - d)) >> 8) for 0 < k < 255, s for k = 255, unchanged for k = 0.
__attribute__((target_clones("avx2", "default"))) inline void BlendRun(uint8_t* d, const uint8_t* s,
                                                                       const uint8_t* k, int n) {
    int i = 0;
    for (; i + GROUP <= n; i += GROUP) {
        const TBytes16 kv = Load16(k + i);
        uint8_t* dp = d + i * 3;
        const uint8_t* sp = s + i * 3;
        if (AllZero(kv)) continue;
        if (AllFull(kv)) {
            std::memcpy(dp, sp, GROUP * 3);
            continue;
        }
        for (int third = 0; third < 3; ++third) {
            BlendBytes(dp + third * 16, sp + third * 16, SpreadThird(kv, third));
        }
    }
    for (; i < n; ++i) {
        const int w = ScalarWeight(k[i]);
        for (int c = 0; c < 3; ++c) {
            uint8_t& dc = d[i * 3 + c];
            dc = static_cast<uint8_t>((dc * (256 - w) + s[i * 3 + c] * w) >> 8);
        }
    }
}

// d := min(255, d + ((k s) >> 8)) for k < 255, min(255, d + s) for k = 255.
__attribute__((target_clones("avx2", "default"))) inline void AddRun(uint8_t* d, const uint8_t* s,
                                                                     const uint8_t* k, int n) {
    int i = 0;
    for (; i + GROUP <= n; i += GROUP) {
        const TBytes16 kv = Load16(k + i);
        if (AllZero(kv)) continue;
        uint8_t* dp = d + i * 3;
        const uint8_t* sp = s + i * 3;
        for (int third = 0; third < 3; ++third) {
            AddBytes(dp + third * 16, sp + third * 16, SpreadThird(kv, third));
        }
    }
    for (; i < n; ++i) {
        const int w = ScalarWeight(k[i]);
        for (int c = 0; c < 3; ++c) {
            uint8_t& dc = d[i * 3 + c];
            dc = static_cast<uint8_t>(std::min(dc + ((s[i * 3 + c] * w) >> 8), 255));
        }
    }
}

// The render target's opacity after a blend: the coefficient wherever a pixel was written.
__attribute__((target_clones("avx2", "default"))) inline void BlendAlphaRun(uint8_t* a,
                                                                            const uint8_t* k,
                                                                            int n) {
    for (int i = 0; i < n; ++i) a[i] = k[i] != 0 ? k[i] : a[i];
}

// The render target's opacity after an addition: the coefficient added, saturated.
__attribute__((target_clones("avx2", "default"))) inline void AddAlphaRun(uint8_t* a,
                                                                          const uint8_t* k, int n) {
    for (int i = 0; i < n; ++i) a[i] = static_cast<uint8_t>(std::min(a[i] + k[i], 255));
}

// The blitter's coefficients: texel alpha minus the fade, clamped to 0..255.
__attribute__((target_clones("avx2", "default"))) inline void FadeRun(uint8_t* k,
                                                                      const uint8_t* alpha,
                                                                      int fade, int n) {
    // The fade is at most 255; below -255 it saturates every coefficient all the same.
    const int f = std::max(fade, -255);
    for (int i = 0; i < n; ++i) k[i] = static_cast<uint8_t>(std::clamp(alpha[i] - f, 0, 255));
}

// s := (s x tint) >> 8 per channel, `tint` holding the red, green and blue factors.
__attribute__((target_clones("avx2", "default"))) inline void TintRun(uint8_t* out,
                                                                      const uint8_t* s,
                                                                      const uint8_t (&tint)[3],
                                                                      int n) {
    // The factors repeat every 3 bytes: a block of 48 lines up with whole vectors.
    uint8_t pattern[GROUP * 3];
    for (int j = 0; j < GROUP * 3; ++j) pattern[j] = tint[j % 3];
    int j = 0;
    const int bytes = n * 3;
    for (; j + GROUP * 3 <= bytes; j += GROUP * 3) {
        for (int b = 0; b < GROUP * 3; ++b) {
            out[j + b] = static_cast<uint8_t>((s[j + b] * pattern[b]) >> 8);
        }
    }
    for (; j < bytes; ++j) out[j] = static_cast<uint8_t>((s[j] * tint[j % 3]) >> 8);
}

}  // namespace lumora::spans
