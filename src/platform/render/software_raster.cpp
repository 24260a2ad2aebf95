// The software rasteriser and blitter. Integer arithmetic throughout: 16.16 fixed point for
// texture steps and 8-bit blends with shifts, so every frame is reproducible byte for byte.
//
// Each span (a triangle's row or a blitted row) first gathers its texels into a run of colours
// and coefficients (software_fetch.h), which the vectorised loops of software_spans.h then
// combine with the surface. Only the blitter under a colour filter still goes pixel by pixel.
//
// Opacity combines with the image's alpha by subtraction (texel alpha - fade), so low-alpha
// texels vanish first as a sprite fades out.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <vector>

#include "platform/render/renderer.h"
#include "platform/render/software_backend.h"
#include "platform/render/software_fetch.h"
#include "platform/render/software_fixed.h"
#include "platform/render/software_spans.h"
#include "base/rounding.h"

namespace {

enum class TBlendKind { Opaque, Blend, Additive };

using lumora::spans::NarrowToInside;
using lumora::spans::ToFixed;

inline int RoundInt(float value) {
    return static_cast<int>(lumora::spans::RoundToWhole(value));
}

inline void BlendChannel(uint8_t& d, int s, int k) {
    d = static_cast<uint8_t>(d + ((k * (s - d)) >> 8));
}

inline void AddChannel(uint8_t& d, int s, int k) {
    const int value = k == 255 ? d + s : d + ((k * s) >> 8);
    d = static_cast<uint8_t>(std::min(value, 255));
}

// Which colour channels the blitter may write (the colour filter).
struct TChannelMask {
    bool r = true, g = true, b = true;
};

// Writes one pixel with coefficient k (already clamped to 0..255). `a` is the render target's
// alpha plane at this pixel, or nullptr. `Masked` honours the colour filter.
template <TBlendKind Kind, bool Masked>
inline void Put(uint8_t* d, uint8_t* a, int r, int g, int b, int k, TChannelMask m) {
    if constexpr (Kind == TBlendKind::Opaque) {
        d[0] = static_cast<uint8_t>(r);
        d[1] = static_cast<uint8_t>(g);
        d[2] = static_cast<uint8_t>(b);
        if (a != nullptr) *a = 255;
    } else if constexpr (Kind == TBlendKind::Blend) {
        if (k <= 0) return;
        if (k >= 255) {
            if (!Masked || m.r) d[0] = static_cast<uint8_t>(r);
            if (!Masked || m.g) d[1] = static_cast<uint8_t>(g);
            if (!Masked || m.b) d[2] = static_cast<uint8_t>(b);
        } else {
            if (!Masked || m.r) BlendChannel(d[0], r, k);
            if (!Masked || m.g) BlendChannel(d[1], g, k);
            if (!Masked || m.b) BlendChannel(d[2], b, k);
        }
        if (a != nullptr) *a = static_cast<uint8_t>(k);
    } else {
        if (k <= 0) return;
        if (!Masked || m.r) AddChannel(d[0], r, k);
        if (!Masked || m.g) AddChannel(d[1], g, k);
        if (!Masked || m.b) AddChannel(d[2], b, k);
        if (a != nullptr) *a = static_cast<uint8_t>(std::min(*a + k, 255));
    }
}

// The texel colour, scaled by the tint in the tinted modes.
template <bool Tinted>
inline void Texel(const uint8_t* c, TTint tint, int& r, int& g, int& b) {
    if constexpr (Tinted) {
        r = (c[0] * tint.r) >> 8;
        g = (c[1] * tint.g) >> 8;
        b = (c[2] * tint.b) >> 8;
    } else {
        r = c[0];
        g = c[1];
        b = c[2];
    }
}

// The coefficient of a texel: blend modes subtract the fade from the texel's alpha, additive
// modes scale the alpha by the remaining strength.
template <TBlendKind Kind>
inline int Coefficient(int texelAlpha, int fade) {
    if constexpr (Kind == TBlendKind::Additive) {
        return std::clamp(((256 - fade) * texelAlpha) >> 8, 0, 255);
    } else {
        return std::clamp(texelAlpha - fade, 0, 255);
    }
}

// Calls `f` with the blend kind and the tint flag as compile-time constants.
template <typename F>
void Dispatch(TBlendKind kind, bool tinted, F&& f) {
    const auto withTint = [&](auto kindConstant) {
        if (tinted) {
            f(kindConstant, std::true_type{});
        } else {
            f(kindConstant, std::false_type{});
        }
    };
    switch (kind) {
        case TBlendKind::Opaque:
            withTint(std::integral_constant<TBlendKind, TBlendKind::Opaque>{});
            break;
        case TBlendKind::Blend:
            withTint(std::integral_constant<TBlendKind, TBlendKind::Blend>{});
            break;
        case TBlendKind::Additive:
            withTint(std::integral_constant<TBlendKind, TBlendKind::Additive>{});
            break;
    }
}

// One span of a triangle: first pixel, count, and u, v, t with their steps in 16.16.
struct TSpan {
    uint8_t* d;
    uint8_t* a;  // alpha plane at the first pixel, or nullptr
    int count;
    int64_t u, v, t, du, dv, dt;
    const uint8_t* end;  // end of the surface
};

// Whether a run of fetched pixels from `d` leaves room for the span loops' whole vectors: the
// fetch buffers always have it, the surface unless the run ends near its last bytes.
bool RoomAfter(const uint8_t* d, int n, const uint8_t* end) {
    return end - d >= static_cast<ptrdiff_t>(n) * 3 + 48;
}

// Pixels fetched at a time before they are combined with the surface.
constexpr int CHUNK = 256;

// Filtered spans shorter than this go pixel by pixel straight into the surface: for so few
// pixels that costs less than setting up the vector fetch and the span kernels. Spans along
// one image row drawn with byte permutes have no such set-up and go pixel by pixel only below
// SHORT_PERMUTED_ROW.
constexpr int SHORT_SPAN = 6;
constexpr int SHORT_PERMUTED_ROW = 3;

// Texels fetched for a run of pixels: colours and coefficients, with room for the kernels to
// read whole vectors.
struct TFetched {
    alignas(32) uint8_t colour[CHUNK * 3 + lumora::spans::FETCH_SPARE];
    alignas(32) uint8_t k[CHUNK + lumora::spans::FETCH_SPARE];
};

// Combines `n` fetched pixels with the surface (and the target's alpha plane, if any).
template <TBlendKind Kind>
void Combine(uint8_t* d, uint8_t* a, const uint8_t* colour, const uint8_t* k, int n,
             bool room = false) {
    if constexpr (Kind == TBlendKind::Additive) {
        lumora::spans::AddRun(d, colour, k, n, room);
        if (a != nullptr) lumora::spans::AddAlphaRun(a, k, n);
    } else {
        // An opaque pixel is a blend at coefficient 255: the same bytes, and 255 in the plane.
        lumora::spans::BlendRun(d, colour, k, n, room);
        if (a != nullptr) lumora::spans::BlendAlphaRun(a, k, n);
    }
}

template <bool Tinted>
void ApplyTint(uint8_t* colour, TTint tint, int n) {
    if constexpr (Tinted) {
        const uint8_t factors[3] = {tint.r, tint.g, tint.b};
        lumora::spans::TintRun(colour, colour, factors, n);
    } else {
        (void)colour;
        (void)tint;
        (void)n;
    }
}

template <TBlendKind Kind>
lumora::spans::TCoefficientRule SpanRule(int64_t t, int64_t dt) {
    using TRule = lumora::spans::TCoefficientRule;
    // An opaque copy writes every texel it reaches: alpha - (-255) always clamps to 255.
    if constexpr (Kind == TBlendKind::Opaque) return {TRule::Subtract, -255};
    const int64_t fade = t >> 16;
    if (dt != 0 || fade <= -(1 << 20) || fade >= (1 << 20)) return {TRule::Alpha, 0};
    const int f = static_cast<int>(fade);
    return {Kind == TBlendKind::Blend ? TRule::Subtract : TRule::Scale, f};
}

template <TBlendKind Kind, bool Tinted>
void NearestSpan(TSpan s, const TSprite& sprite, TTint tint) {
    // Texels outside the image leave their pixels untouched: only the part of the span that
    // samples inside the image is drawn.
    int64_t lo = 0, hi = s.count - 1;
    NarrowToInside(s.u, s.du, static_cast<int64_t>(sprite.Width) << 16, lo, hi);
    NarrowToInside(s.v, s.dv, static_cast<int64_t>(sprite.Height) << 16, lo, hi);
    if (lo > hi) return;
    lumora::spans::TTexelWalk walk{
        sprite.ColorData.data(), sprite.AlphaData.data(), sprite.Width, sprite.Height,
        s.u + s.du * lo,         s.v + s.dv * lo,         s.du,         s.dv};
    int64_t t = s.t + s.dt * lo;
    const lumora::spans::TCoefficientRule rule = SpanRule<Kind>(t, s.dt);
    uint8_t* d = s.d + lo * 3;
    uint8_t* a = s.a != nullptr ? s.a + lo : nullptr;
    TFetched f;
    for (int64_t left = hi - lo + 1; left > 0;) {
        const int n = static_cast<int>(std::min<int64_t>(left, CHUNK));
        lumora::spans::FetchNearest(walk, rule, n, f.colour, f.k);
        if (rule.mode == lumora::spans::TCoefficientRule::Alpha) {
            int64_t tt = t;
            for (int i = 0; i < n; ++i, tt += s.dt) {
                f.k[i] =
                    static_cast<uint8_t>(Coefficient<Kind>(f.k[i], static_cast<int>(tt >> 16)));
            }
        }
        ApplyTint<Tinted>(f.colour, tint, n);
        Combine<Kind>(d, a, f.colour, f.k, n, RoomAfter(d, n, s.end));
        walk.u += walk.du * n;
        walk.v += walk.dv * n;
        t += s.dt * n;
        d += n * 3;
        if (a != nullptr) a += n;
        left -= n;
    }
}

// One filtered pixel: three samples along the span (weights 1, 2, 1) at u, v, t and half a
// step either side, clamped to the image's border. `Clamped` is false when every sample of the
// span is known to lie inside the image.
template <TBlendKind Kind, bool Tinted, bool Clamped>
class TFilter {
  public:
    TFilter(const TSpan& s, const TSprite& sprite, TTint tint)
        : m_Colour(sprite.ColorData.data()),
          m_Alpha(sprite.AlphaData.data()),
          m_Width(sprite.Width),
          m_MaxColumn(sprite.Width - 1),
          m_MaxRow(sprite.Height - 1),
          m_Hu(s.du / 2),
          m_Hv(s.dv / 2),
          m_Ht(s.dt / 2),
          m_Tint(tint) {}

    // The pixel's colour into out[0..2] and its coefficient (0 for a pixel not written).
    [[gnu::always_inline]] int operator()(int64_t u, int64_t v, int64_t t, uint8_t* out) const {
        const size_t centre = IndexOf(u, v);
        const size_t before = IndexOf(u - m_Hu, v - m_Hv);
        const size_t after = IndexOf(u + m_Hu, v + m_Hv);
        if (before == centre && after == centre && m_Ht == 0) {
            // A magnified image: all three samples hit the same texel.
            int r, g, b;
            Texel<Tinted>(m_Colour + centre * 3, m_Tint, r, g, b);
            out[0] = static_cast<uint8_t>(r);
            out[1] = static_cast<uint8_t>(g);
            out[2] = static_cast<uint8_t>(b);
            return Kind == TBlendKind::Opaque ? 255 : Coefficient<Kind>(m_Alpha[centre], FadeOf(t));
        }
        const uint8_t* c = m_Colour + centre * 3;
        const uint8_t* b = m_Colour + before * 3;
        const uint8_t* e = m_Colour + after * 3;
        if constexpr (Tinted) {
            // Each sample is tinted before the three are averaged.
            const uint8_t factors[3] = {m_Tint.r, m_Tint.g, m_Tint.b};
            for (int ch = 0; ch < 3; ++ch) {
                const int m = factors[ch];
                out[ch] = static_cast<uint8_t>(
                    (2 * ((c[ch] * m) >> 8) + ((b[ch] * m) >> 8) + ((e[ch] * m) >> 8)) >> 2);
            }
        } else {
            for (int ch = 0; ch < 3; ++ch) {
                out[ch] = static_cast<uint8_t>((2 * c[ch] + b[ch] + e[ch]) >> 2);
            }
        }
        if constexpr (Kind == TBlendKind::Opaque) return 255;
        return (2 * Coefficient<Kind>(m_Alpha[centre], FadeOf(t)) +
                Coefficient<Kind>(m_Alpha[before], FadeOf(t - m_Ht)) +
                Coefficient<Kind>(m_Alpha[after], FadeOf(t + m_Ht))) >>
               2;
    }

  private:
    [[gnu::always_inline]] size_t IndexOf(int64_t u, int64_t v) const {
        int column = static_cast<int>((u + 0x8000) >> 16);
        int line = static_cast<int>((v + 0x8000) >> 16);
        if constexpr (Clamped) {
            column = std::clamp(column, 0, m_MaxColumn);
            line = std::clamp(line, 0, m_MaxRow);
        }
        return static_cast<size_t>(line) * m_Width + static_cast<size_t>(column);
    }

    static int FadeOf(int64_t t) { return static_cast<int>((t + 0x8000) >> 16); }

    const uint8_t* m_Colour;
    const uint8_t* m_Alpha;
    int m_Width, m_MaxColumn, m_MaxRow;
    int64_t m_Hu, m_Hv, m_Ht;
    TTint m_Tint;
};

// The filtered span by runs: the pixels are filtered into a buffer that the span kernels then
// combine with the surface.
template <TBlendKind Kind, bool Tinted, bool Clamped>
void FilteredSpanLoop(TSpan s, const TSprite& sprite, TTint tint) {
    const TFilter<Kind, Tinted, Clamped> filter(s, sprite, tint);
    TFetched f;
    for (int done = 0; done < s.count;) {
        const int n = std::min(s.count - done, CHUNK);
        for (int i = 0; i < n; ++i, s.u += s.du, s.v += s.dv, s.t += s.dt) {
            f.k[i] = static_cast<uint8_t>(filter(s.u, s.v, s.t, f.colour + i * 3));
        }
        uint8_t* a = s.a != nullptr ? s.a + done : nullptr;
        Combine<Kind>(s.d, a, f.colour, f.k, n, RoomAfter(s.d, n, s.end));
        s.d += n * 3;
        done += n;
    }
}

// A short filtered span pixel by pixel, straight into the surface (the same bytes as the span
// kernels give).
template <TBlendKind Kind, bool Tinted, bool Clamped>
void FilteredShortSpan(TSpan s, const TSprite& sprite, TTint tint) {
    const TFilter<Kind, Tinted, Clamped> filter(s, sprite, tint);
    for (int i = 0; i < s.count; ++i, s.u += s.du, s.v += s.dv, s.t += s.dt) {
        uint8_t c[3];
        const int k = filter(s.u, s.v, s.t, c);
        Put<Kind, false>(s.d + i * 3, s.a != nullptr ? s.a + i : nullptr, c[0], c[1], c[2], k, {});
    }
}

// The filtered span eight pixels at a time, where the processor and the span allow; false
// when the loops above must draw it.
// Whether a filtered span takes its texels from one image row with byte permutes.
bool AlongOneRow(const TSpan& s) {
    return s.dv == 0 && lumora::spans::HasRowPermutes();
}

template <TBlendKind Kind, bool Tinted>
bool FilteredSpanByVectors(TSpan s, const TSprite& sprite, TTint tint) {
    using lumora::spans::TCoefficientRule;
    // The surface's first bytes are needed only once the texels are filtered: ask for them now.
    __builtin_prefetch(s.d, 1);
    __builtin_prefetch(s.d + std::min(s.count, 16) * 3 - 1, 1);
    lumora::spans::TFilteredWalk walk{sprite.ColorData.data(),
                                      sprite.AlphaData.data(),
                                      sprite.Width,
                                      sprite.Height,
                                      s.u,
                                      s.v,
                                      s.t,
                                      s.du,
                                      s.dv,
                                      s.dt,
                                      s.du / 2,
                                      s.dv / 2,
                                      s.dt / 2};
    if (!lumora::spans::HasAvx2() || !lumora::spans::FilteredFitsAvx2(walk, s.count)) {
        return false;
    }
    const TCoefficientRule::TMode mode =
        Kind == TBlendKind::Additive ? TCoefficientRule::Scale : TCoefficientRule::Subtract;
    const uint8_t factors[3] = {tint.r, tint.g, tint.b};
    int done = 0;
    if (AlongOneRow(s)) {
        using lumora::spans::TRowCombine;
        constexpr TRowCombine COMBINE = Kind == TBlendKind::Opaque  ? TRowCombine::Copy
                                        : Kind == TBlendKind::Blend ? TRowCombine::Blend
                                                                    : TRowCombine::Add;
        done =
            lumora::spans::DrawFilteredRow<COMBINE, Tinted>(walk, mode, factors, s.count, s.d, s.a);
        walk.u += walk.du * done;
        walk.t += walk.dt * done;
    }
    TFetched f;
    while (done < s.count) {
        const int n = std::min(s.count - done, CHUNK);
        lumora::spans::FetchFilteredAvx2<Tinted>(walk, mode, Kind == TBlendKind::Opaque, factors, n,
                                                 f.colour, f.k);
        Combine<Kind>(s.d + done * 3, s.a != nullptr ? s.a + done : nullptr, f.colour, f.k, n,
                      RoomAfter(s.d + done * 3, n, s.end));
        walk.u += walk.du * n;
        walk.v += walk.dv * n;
        walk.t += walk.dt * n;
        done += n;
    }
    return true;
}

template <TBlendKind Kind, bool Tinted>
void FilteredSpan(const TSpan& s, const TSprite& sprite, TTint tint) {
    const bool shortSpan = s.count < (AlongOneRow(s) ? SHORT_PERMUTED_ROW : SHORT_SPAN);
    if (!shortSpan && FilteredSpanByVectors<Kind, Tinted>(s, sprite, tint)) return;
    // u and v are linear along the span: if the outer samples at both ends fall inside the
    // image, every sample does.
    const auto within = [&](int64_t u, int64_t v) {
        const int64_t column = (u + 0x8000) >> 16;
        const int64_t line = (v + 0x8000) >> 16;
        return column >= 0 && column < sprite.Width && line >= 0 && line < sprite.Height;
    };
    const int64_t hu = s.du / 2, hv = s.dv / 2;
    const int64_t endU = s.u + s.du * (s.count - 1);
    const int64_t endV = s.v + s.dv * (s.count - 1);
    const bool inside = within(s.u - hu, s.v - hv) && within(s.u + hu, s.v + hv) &&
                        within(endU - hu, endV - hv) && within(endU + hu, endV + hv);
    const auto draw = [&](auto clamped) {
        constexpr bool CLAMPED = decltype(clamped)::value;
        if (shortSpan) {
            FilteredShortSpan<Kind, Tinted, CLAMPED>(s, sprite, tint);
        } else {
            FilteredSpanLoop<Kind, Tinted, CLAMPED>(s, sprite, tint);
        }
    };
    if (inside) {
        draw(std::false_type{});
    } else {
        draw(std::true_type{});
    }
}

// Values of an edge at a row: linear on the row's position along it, fraction clamped to 0..1.
struct TEdgeSample {
    float x, u, v, t;
};

// Inlined: it runs twice for every pixel row of every triangle.
template <typename V>
[[gnu::always_inline]] inline TEdgeSample SampleEdge(const V& a, const V& b, float row) {
    const float dy = b.y - a.y;
    float f = dy != 0.0f ? (row - a.y) / dy : 1.0f;
    f = std::clamp(f, 0.0f, 1.0f);
    return {a.x + (b.x - a.x) * f, a.u + (b.u - a.u) * f, a.v + (b.v - a.v) * f,
            a.t + (b.t - a.t) * f};
}

}  // namespace

void TSoftwareBackend::DrawQuad(const TRenderVertex (&v)[4], TTint tint, bool smoothed,
                                TSprite& sprite) {
    const auto corner = [](const TRenderVertex& c) {
        return TTriangleVertex{c.x, c.y, 0.0f, c.u, c.v, c.lightness, c.alpha};
    };
    // The first triangle starts at corner 1 and the second at corner 3: each takes the quad's
    // first alpha for its blending, as the hardware back ends do for the whole quad.
    TTriangleVertex first[3] = {corner(v[0]), corner(v[1]), corner(v[2])};
    TTriangleVertex second[3] = {corner(v[2]), corner(v[3]), corner(v[0])};
    second[0].alpha = v[0].alpha < 0 ? -std::fabs(v[2].alpha) : std::fabs(v[2].alpha);
    if (v[0].alpha > 1.0f) second[0].alpha = v[0].alpha;
    DrawTriangle(first, tint, smoothed, sprite);
    DrawTriangle(second, tint, smoothed, sprite);
}

void TSoftwareBackend::DrawTriangle(const TTriangleVertex (&v)[3], TTint tint, bool smoothed,
                                    TSprite& sprite) {
    if (!m_Locked || m_Surface == nullptr || !sprite.HasPixels()) return;
    if (sprite.AlphaData.size() < static_cast<size_t>(sprite.Width) * sprite.Height) return;
    const TRenderState& state = GetRenderState();
    TScanVertex scan[3];
    bool allOpaque = true;
    for (int i = 0; i < 3; ++i) {
        const float x = v[i].x * state.currentBandSX + state.currentBandDX;
        const float magnitude = std::fabs(v[i].alpha);
        scan[i] = {x * m_SurfaceWidth, v[i].y * m_SurfaceHeight, v[i].u * sprite.Width,
                   v[i].v * sprite.Height, (1.0f - std::min(magnitude, 1.0f)) * 256.0f};
        if (magnitude < 1.0f || v[i].alpha < 0.0f) allOpaque = false;
    }
    const bool additive = v[0].alpha < 0.0f;
    // Alpha above 1 is an opaque copy: the fade would otherwise go negative and overflow.
    if (v[0].alpha > 1.0f) {
        for (auto& s : scan) s.t = -1.0f;
        allOpaque = true;
    }
    if (smoothed) {
        TextureMapTriangleFlatFiltering(scan, allOpaque, additive, tint, sprite);
    } else {
        TextureMapTriangleFlat(scan, allOpaque, additive, tint, sprite);
    }
}

namespace {

// The step across a span of `length` pixels, truncated toward zero; a 32-bit division when the
// values allow, which is quicker than a 64-bit one and gives the same quotient.
inline int64_t StepOf(int64_t distance, int length) {
    if (length <= 0 || distance == 0) return 0;
    if (distance > INT32_MIN && distance <= INT32_MAX)
        return static_cast<int32_t>(distance) / length;
    return distance / length;
}

// Walks the rows of a triangle sorted by y and hands every clipped span to `span`.
template <typename SpanFn>
void WalkTriangle(const TSoftwareBackend::TScanVertexList& v, bool allOpaque,
                  const TPixelRect& clip, uint8_t* surface, int pitch, int surfaceHeight,
                  uint8_t* alphaPlane, int surfaceWidth, SpanFn&& span) {
    const uint8_t* end = surface + static_cast<size_t>(pitch) * surfaceHeight;
    const int top = std::max(RoundInt(v[0].y), clip.Top);
    int bottom = RoundInt(v[2].y);
    if (!allOpaque) --bottom;  // translucent quads stacked vertically share no row
    bottom = std::min(bottom, clip.Bottom);
    // The spans of several rows are set up before any is drawn: with no call in between, the
    // processor overlaps one row's divisions and roundings with the next row's.
    constexpr int BATCH = 32;
    TSpan batch[BATCH];
    int queued = 0;
    const auto drawQueued = [&] {
        for (int i = 0; i < queued; ++i) span(batch[i]);
        queued = 0;
    };
    for (int row = top; row <= bottom; ++row) {
        const float y = static_cast<float>(row);
        const TEdgeSample a = SampleEdge(v[0], v[2], y);
        const TEdgeSample b = y < v[1].y ? SampleEdge(v[0], v[1], y) : SampleEdge(v[1], v[2], y);
        const TEdgeSample& l = a.x <= b.x ? a : b;
        const TEdgeSample& r = a.x <= b.x ? b : a;
        const int xl = RoundInt(l.x);
        const int xr = RoundInt(r.x);
        // Translucent spans stop one short so neighbouring triangles never blend a pixel twice.
        const int last = std::min(allOpaque ? xr : xr - 1, clip.Right);
        const int first = std::max(xl, clip.Left);
        if (first > last) continue;
        // u, v and t in 16.16 fixed point: rounding them to whole texels first would push the
        // last half texel of a magnified image past its edge.
        const int64_t ul = ToFixed(l.u), vl = ToFixed(l.v), tl = ToFixed(l.t);
        const int64_t ur = ToFixed(r.u), vr = ToFixed(r.v), tr = ToFixed(r.t);
        const int length = xr - xl;
        const int64_t du = StepOf(ur - ul, length);
        const int64_t dv = StepOf(vr - vl, length);
        const int64_t dt = StepOf(tr - tl, length);
        const int skip = first - xl;
        batch[queued++] = {
            surface + static_cast<size_t>(row) * pitch + static_cast<size_t>(first) * 3,
            alphaPlane != nullptr ? alphaPlane + static_cast<size_t>(row) * surfaceWidth + first
                                  : nullptr,
            last - first + 1,
            ul + du * skip,
            vl + dv * skip,
            tl + dt * skip,
            du,
            dv,
            dt,
            end};
        if (queued == BATCH) drawQueued();
    }
    drawQueued();
}

TBlendKind TriangleKind(const TSoftwareBackend::TScanVertexList& v, bool additive) {
    if (v[0].t < 0.0f) return TBlendKind::Opaque;
    return additive ? TBlendKind::Additive : TBlendKind::Blend;
}

// Sorts the corners top to bottom and fills the triangle span by span, nearest or filtered.
template <bool Filtered, typename WalkFn>
void MapTriangle(const TSoftwareBackend::TScanVertex (&vin)[3], bool additive, TTint tint,
                 const TSprite& sprite, WalkFn walk) {
    TSoftwareBackend::TScanVertexList v = {vin[0], vin[1], vin[2]};
    std::sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return a.y < b.y; });
    Dispatch(TriangleKind(v, additive), !tint.IsWhite(), [&](auto kind, auto tinted) {
        walk(v, [&](const TSpan& s) {
            constexpr TBlendKind KIND = decltype(kind)::value;
            constexpr bool TINTED = decltype(tinted)::value;
            if constexpr (Filtered) {
                FilteredSpan<KIND, TINTED>(s, sprite, tint);
            } else {
                NearestSpan<KIND, TINTED>(s, sprite, tint);
            }
        });
    });
}

}  // namespace

void TSoftwareBackend::TextureMapTriangleFlat(const TScanVertex (&vin)[3], bool allOpaque,
                                              bool additive, TTint tint, const TSprite& sprite) {
    MapTriangle<false>(vin, additive, tint, sprite, [&](const TScanVertexList& v, auto span) {
        WalkTriangle(v, allOpaque, m_Clip, m_Surface, m_Pitch, m_SurfaceHeight, m_SurfaceAlpha,
                     m_SurfaceWidth, span);
    });
}

void TSoftwareBackend::TextureMapTriangleFlatFiltering(const TScanVertex (&vin)[3], bool allOpaque,
                                                       bool additive, TTint tint,
                                                       const TSprite& sprite) {
    MapTriangle<true>(vin, additive, tint, sprite, [&](const TScanVertexList& v, auto span) {
        WalkTriangle(v, allOpaque, m_Clip, m_Surface, m_Pitch, m_SurfaceHeight, m_SurfaceAlpha,
                     m_SurfaceWidth, span);
    });
}

namespace {

struct TBlitRows {
    int x0, x1, y0, y1;
    int left, top, height;
    int64_t step;
    int fade;
};

// The image row drawn on surface row y (an unscaled blit needs no division).
inline int SourceLine(const TBlit& blit, const TBlitRows& g, int y) {
    if (g.height == blit.SrcHeight) return blit.SrcTop + (y - g.top);
    return blit.SrcTop +
           static_cast<int>(static_cast<int64_t>(y - g.top) * blit.SrcHeight / g.height);
}

// The blitter pixel by pixel: for a colour filter that masks channels, and for a sprite drawn
// into itself, where each pixel must read the texel before its neighbours are written.
template <TBlendKind Kind, bool Tinted>
void BlitRowsPerPixel(const TBlit& blit, const TSprite& sprite, const TBlitRows& g,
                      uint8_t* surface, int pitch, uint8_t* alphaPlane, int surfaceWidth,
                      TChannelMask mask) {
    const bool masked = !(mask.r && mask.g && mask.b);
    const int64_t firstU = g.step * (g.x0 - g.left);
    // Whole opaque rows copied one to one are plain copies.
    const bool rowCopy = Kind == TBlendKind::Opaque && !Tinted && alphaPlane == nullptr &&
                         g.step == 65536 && blit.SrcLeft + ((firstU >> 16)) >= 0 &&
                         blit.SrcLeft + ((firstU + g.step * (g.x1 - g.x0)) >> 16) < sprite.Width;
    const bool oneToOne = g.step == 65536 && blit.SrcLeft + (firstU >> 16) >= 0 &&
                          blit.SrcLeft + ((firstU + g.step * (g.x1 - g.x0)) >> 16) < sprite.Width;
    for (int y = g.y0; y <= g.y1; ++y) {
        const int line = SourceLine(blit, g, y);
        if (line < 0 || line >= sprite.Height) continue;
        uint8_t* d = surface + static_cast<size_t>(y) * pitch + static_cast<size_t>(g.x0) * 3;
        const uint8_t* colourRow =
            sprite.ColorData.data() + static_cast<size_t>(line) * sprite.Width * 3;
        const uint8_t* alphaRow =
            sprite.AlphaData.data() + static_cast<size_t>(line) * sprite.Width;
        if (rowCopy) {
            std::memcpy(d, colourRow + static_cast<size_t>(blit.SrcLeft + (firstU >> 16)) * 3,
                        static_cast<size_t>(g.x1 - g.x0 + 1) * 3);
            continue;
        }
        uint8_t* a = alphaPlane != nullptr
                         ? alphaPlane + static_cast<size_t>(y) * surfaceWidth + g.x0
                         : nullptr;
        if (oneToOne && !masked) {
            // Source and destination advance together: no stepping, no bounds per pixel.
            const int column0 = blit.SrcLeft + static_cast<int>(firstU >> 16);
            const uint8_t* c = colourRow + static_cast<size_t>(column0) * 3;
            const uint8_t* sa = alphaRow + column0;
            const int count = g.x1 - g.x0 + 1;
            for (int i = 0; i < count; ++i, c += 3, d += 3) {
                int r, gg, b;
                Texel<Tinted>(c, blit.Tint, r, gg, b);
                const int k = std::clamp(sa[i] - g.fade, 0, 255);
                Put<Kind, false>(d, a != nullptr ? a + i : nullptr, r, gg, b, k, mask);
            }
            continue;
        }
        int64_t u = firstU;
        for (int x = g.x0; x <= g.x1; ++x, u += g.step, d += 3) {
            const int column = blit.SrcLeft + static_cast<int>(u >> 16);
            if (static_cast<unsigned>(column) >= static_cast<unsigned>(sprite.Width)) continue;
            int r, gg, b;
            Texel<Tinted>(colourRow + static_cast<size_t>(column) * 3, blit.Tint, r, gg, b);
            const int k = std::clamp(alphaRow[column] - g.fade, 0, 255);
            uint8_t* pa = a != nullptr ? a + (x - g.x0) : nullptr;
            if (masked) {
                Put<Kind, true>(d, pa, r, gg, b, k, mask);
            } else {
                Put<Kind, false>(d, pa, r, gg, b, k, mask);
            }
        }
    }
}

// Rows at most this long (glyphs, small sprites) are blended in one pass, which costs less
// than setting up the three vector passes: 16 pixels at a time where whole groups stay inside
// the image and the surface's row, else pixel by pixel.
constexpr int SHORT_ROW = 32;

// A short blended row, with BlendRun's arithmetic so that the bytes are the same.
template <bool Tinted>
inline void BlendShortRow(uint8_t* d, const uint8_t* colour, const uint8_t* alpha, int n, int fade,
                          TTint tint) {
    for (int i = 0; i < n; ++i, d += 3, colour += 3) {
        const int k = std::clamp(alpha[i] - fade, 0, 255);
        if (k == 0) continue;
        const int w = k == 255 ? 256 : k;
        int r, g, b;
        Texel<Tinted>(colour, tint, r, g, b);
        d[0] = static_cast<uint8_t>((d[0] * (256 - w) + r * w) >> 8);
        d[1] = static_cast<uint8_t>((d[1] * (256 - w) + g * w) >> 8);
        d[2] = static_cast<uint8_t>((d[2] * (256 - w) + b * w) >> 8);
    }
}

// The short blended rows of a blit that is not scaled (image rows follow surface rows): in whole
// groups while those stay inside the image and the surface's row, the rest pixel by pixel.
template <bool Tinted>
void BlendShortRowsUnscaled(const TBlit& blit, const TSprite& sprite, const TBlitRows& g, int x0,
                            int column0, int count, uint8_t* surface, int pitch, int surfaceWidth) {
    const int first = std::max(g.y0, g.top - blit.SrcTop);
    const int last = std::min(g.y1, g.top - blit.SrcTop + sprite.Height - 1);
    if (first > last) return;
    const int64_t line = blit.SrcTop + (first - g.top);
    const int64_t width = sprite.Width;
    const int rows = last - first + 1;
    const int whole = (count + lumora::spans::GROUP - 1) & -lumora::spans::GROUP;
    // Rows whose whole groups end inside the image: line x width + column0 + whole <= texels.
    const int64_t texels =
        static_cast<int64_t>(std::min(sprite.AlphaData.size(), sprite.ColorData.size() / 3));
    int grouped = 0;
    if (x0 + whole <= surfaceWidth && texels >= column0 + whole) {
        grouped = static_cast<int>(
            std::clamp<int64_t>((texels - column0 - whole) / width - line + 1, 0, rows));
    }
    uint8_t* d = surface + static_cast<size_t>(first) * pitch + static_cast<size_t>(x0) * 3;
    const size_t at = static_cast<size_t>(line * width + column0);
    const uint8_t* colour = sprite.ColorData.data() + at * 3;
    const uint8_t* alpha = sprite.AlphaData.data() + at;
    if (grouped > 0) {
        const uint32_t rgb = blit.Tint.r | blit.Tint.g << 8 | blit.Tint.b << 16;
        lumora::spans::BlendFadedRows(d, pitch, colour, alpha, width, grouped, count, g.fade, rgb,
                                      Tinted);
    }
    for (int row = grouped; row < rows; ++row) {
        BlendShortRow<Tinted>(d + static_cast<size_t>(row) * pitch,
                              colour + static_cast<size_t>(row * width) * 3,
                              alpha + static_cast<size_t>(row * width), count, g.fade, blit.Tint);
    }
}

// The blitter by runs: each row's texels (tinted if need be) and coefficients go through the
// span kernels.
template <TBlendKind Kind, bool Tinted>
void BlitRowsByRuns(const TBlit& blit, const TSprite& sprite, const TBlitRows& g, uint8_t* surface,
                    int pitch, uint8_t* alphaPlane, int surfaceWidth) {
    const int64_t firstU = g.step * (g.x0 - g.left);
    // Source columns never decrease along the row: those inside the image form one run.
    int64_t lo = 0, hi = g.x1 - g.x0;
    NarrowToInside(firstU + (static_cast<int64_t>(blit.SrcLeft) << 16), g.step,
                   static_cast<int64_t>(sprite.Width) << 16, lo, hi);
    if (lo > hi) return;
    const int count = static_cast<int>(hi - lo + 1);
    const int x0 = g.x0 + static_cast<int>(lo);
    const bool oneToOne = g.step == 65536;
    const int column0 = blit.SrcLeft + static_cast<int>((firstU + g.step * lo) >> 16);
    // The image column under each pixel of a scaled row, the same for every row. The buffer
    // is kept from blit to blit, so that scaled blits allocate nothing once it has grown.
    static thread_local std::vector<int> columns;
    if (!oneToOne) {
        columns.resize(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            columns[static_cast<size_t>(i)] =
                blit.SrcLeft + static_cast<int>((firstU + g.step * (lo + i)) >> 16);
        }
    }
    if constexpr (Kind == TBlendKind::Blend) {
        if (oneToOne && alphaPlane == nullptr && count <= SHORT_ROW && g.height == blit.SrcHeight) {
            BlendShortRowsUnscaled<Tinted>(blit, sprite, g, x0, column0, count, surface, pitch,
                                           surfaceWidth);
            return;
        }
    }
    const uint8_t factors[3] = {blit.Tint.r, blit.Tint.g, blit.Tint.b};
    TFetched f;
    for (int y = g.y0; y <= g.y1; ++y) {
        const int line = SourceLine(blit, g, y);
        if (line < 0 || line >= sprite.Height) continue;
        uint8_t* d = surface + static_cast<size_t>(y) * pitch + static_cast<size_t>(x0) * 3;
        uint8_t* a = alphaPlane != nullptr ? alphaPlane + static_cast<size_t>(y) * surfaceWidth + x0
                                           : nullptr;
        const uint8_t* colourRow =
            sprite.ColorData.data() + static_cast<size_t>(line) * sprite.Width * 3;
        const uint8_t* alphaRow =
            sprite.AlphaData.data() + static_cast<size_t>(line) * sprite.Width;
        if constexpr (Kind == TBlendKind::Opaque && !Tinted) {
            if (oneToOne) {
                std::memcpy(d, colourRow + static_cast<size_t>(column0) * 3,
                            static_cast<size_t>(count) * 3);
            } else {
                for (int i = 0; i < count; ++i) {
                    std::memcpy(d + i * 3, colourRow + static_cast<size_t>(columns[i]) * 3, 3);
                }
            }
            if (a != nullptr) std::memset(a, 255, static_cast<size_t>(count));
            continue;
        }
        if constexpr (Kind == TBlendKind::Blend) {
            if (oneToOne && a == nullptr && count <= SHORT_ROW) {
                BlendShortRow<Tinted>(d, colourRow + static_cast<size_t>(column0) * 3,
                                      alphaRow + column0, count, g.fade, blit.Tint);
                continue;
            }
        }
        for (int done = 0; done < count;) {
            const int n = std::min(count - done, CHUNK);
            const uint8_t* colour = f.colour;
            const uint8_t* k = f.k;
            if (oneToOne) {
                const uint8_t* source = colourRow + static_cast<size_t>(column0 + done) * 3;
                if constexpr (Tinted) {
                    lumora::spans::TintRun(f.colour, source, factors, n);
                } else {
                    colour = source;
                }
                // Without a fade the coefficients are the image's alpha as it stands.
                if (g.fade == 0) {
                    k = alphaRow + column0 + done;
                } else {
                    lumora::spans::FadeRun(f.k, alphaRow + column0 + done, g.fade, n);
                }
            } else {
                for (int i = 0; i < n; ++i) {
                    const int column = columns[static_cast<size_t>(done + i)];
                    std::memcpy(f.colour + i * 3, colourRow + static_cast<size_t>(column) * 3, 3);
                    f.k[i] = alphaRow[column];
                }
                ApplyTint<Tinted>(f.colour, blit.Tint, n);
                if (g.fade != 0) lumora::spans::FadeRun(f.k, f.k, g.fade, n);
            }
            if constexpr (Kind == TBlendKind::Opaque) {
                std::memset(f.k, 255, static_cast<size_t>(n));
                k = f.k;
            }
            Combine<Kind>(d + done * 3, a != nullptr ? a + done : nullptr, colour, k, n);
            done += n;
        }
    }
}

template <TBlendKind Kind, bool Tinted>
void BlitRows(const TBlit& blit, const TSprite& sprite, const TBlitRows& g, uint8_t* surface,
              int pitch, uint8_t* alphaPlane, int surfaceWidth, TChannelMask mask) {
    const bool masked = !(mask.r && mask.g && mask.b);
    const bool drawnIntoItself = sprite.ColorData.data() == surface;
    // An opaque copy writes every channel whatever the filter.
    if ((masked && Kind != TBlendKind::Opaque) || drawnIntoItself) {
        BlitRowsPerPixel<Kind, Tinted>(blit, sprite, g, surface, pitch, alphaPlane, surfaceWidth,
                                       mask);
        return;
    }
    BlitRowsByRuns<Kind, Tinted>(blit, sprite, g, surface, pitch, alphaPlane, surfaceWidth);
}

}  // namespace

void TSoftwareBackend::Blit(const TBlit& blit, TSprite& sprite) {
    if (!m_Locked || m_Surface == nullptr || !sprite.HasPixels()) return;
    if (sprite.AlphaData.size() < static_cast<size_t>(sprite.Width) * sprite.Height) return;
    const TRenderState& state = GetRenderState();
    const int sw = m_SurfaceWidth;
    const int sh = m_SurfaceHeight;
    const int left = static_cast<int>(lumora::Trunc(
        static_cast<double>(sw) * (state.currentBandSX * blit.Left + state.currentBandDX)));
    const int width =
        static_cast<int>(lumora::Trunc(static_cast<double>(sw) * state.currentBandSX * blit.Width));
    const int top = static_cast<int>(lumora::Trunc(static_cast<double>(sh) * blit.Top));
    const int height = static_cast<int>(lumora::Trunc(static_cast<double>(sh) * blit.Height));
    // An empty destination has nothing to step over (and would divide by zero).
    if (width <= 0 || height <= 0 || blit.SrcWidth <= 0 || blit.SrcHeight <= 0) return;
    const int x0 = std::max(left, m_Clip.Left);
    const int x1 = std::min(left + width - 1, m_Clip.Right);
    const int y0 = std::max(top, m_Clip.Top);
    const int y1 = std::min(top + height - 1, m_Clip.Bottom);
    if (x0 > x1 || y0 > y1) return;

    const bool tinted = !blit.Tint.IsWhite();
    const int fade = static_cast<int>(lumora::Round((1.0 - std::fabs(blit.Alpha)) * 255.0));
    TBlendKind kind = blit.Alpha >= 0.0f ? TBlendKind::Blend : TBlendKind::Additive;
    if (!tinted && (blit.Alpha > 1.0f || (sprite.NoAlphaMode && fade == 0))) {
        kind = TBlendKind::Opaque;
    }
    const TBlitRows rows{x0,   x1,  y0,     y1,
                         left, top, height, (static_cast<int64_t>(blit.SrcWidth) << 16) / width,
                         fade};
    const TChannelMask mask{m_ShowRed, m_ShowGreen, m_ShowBlue};
    Dispatch(kind, tinted, [&](auto k, auto t) {
        BlitRows<decltype(k)::value, decltype(t)::value>(blit, sprite, rows, m_Surface, m_Pitch,
                                                         m_SurfaceAlpha, m_SurfaceWidth, mask);
    });
}
