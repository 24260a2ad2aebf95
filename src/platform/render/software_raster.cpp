// The software rasteriser and blitter. Integer arithmetic throughout: 16.16 fixed point for
// texture steps and 8-bit blends with shifts, so every frame is reproducible byte for byte.
//
// Opacity combines with the image's alpha by subtraction (texel alpha - fade), so low-alpha
// texels vanish first as a sprite fades out.

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/render/renderer.h"
#include "platform/render/software_backend.h"
#include "shell/base/rounding.h"

namespace {

enum class TBlendKind { Opaque, Blend, Additive };

inline int RoundInt(float value) {
    return static_cast<int>(lumora::Round(value));
}

inline int64_t ToFixed(float value) {
    return lumora::Round(static_cast<double>(value) * 65536.0);
}

// One texel of a sprite, tinted.
struct TTexel {
    int r, g, b, a;
};

inline TTexel FetchTexel(const TSprite& sprite, int column, int row, TTint tint, bool tinted) {
    const size_t index = static_cast<size_t>(row) * sprite.Width + column;
    const uint8_t* c = &sprite.ColorData[index * 3];
    TTexel texel{c[0], c[1], c[2], sprite.AlphaData[index]};
    if (tinted) {
        texel.r = (texel.r * tint.r) >> 8;
        texel.g = (texel.g * tint.g) >> 8;
        texel.b = (texel.b * tint.b) >> 8;
    }
    return texel;
}

inline void BlendChannel(uint8_t& d, int s, int k) {
    d = static_cast<uint8_t>(d + ((k * (s - d)) >> 8));
}

inline void AddChannel(uint8_t& d, int s, int k) {
    const int value = k == 255 ? d + s : d + ((k * s) >> 8);
    d = static_cast<uint8_t>(std::min(value, 255));
}

// Writes one pixel with coefficient k (already clamped to 0..255).
struct TPixelWriter {
    TBlendKind kind;
    uint8_t* alphaPlane;  // target alpha, or nullptr
    bool showRed = true, showGreen = true, showBlue = true;

    void Write(uint8_t* d, uint8_t* a, const TTexel& s, int k) const {
        switch (kind) {
            case TBlendKind::Opaque:
                d[0] = static_cast<uint8_t>(s.r);
                d[1] = static_cast<uint8_t>(s.g);
                d[2] = static_cast<uint8_t>(s.b);
                if (a != nullptr) *a = 255;
                return;
            case TBlendKind::Blend:
                if (k <= 0) return;
                if (k >= 255) {
                    if (showRed) d[0] = static_cast<uint8_t>(s.r);
                    if (showGreen) d[1] = static_cast<uint8_t>(s.g);
                    if (showBlue) d[2] = static_cast<uint8_t>(s.b);
                } else {
                    if (showRed) BlendChannel(d[0], s.r, k);
                    if (showGreen) BlendChannel(d[1], s.g, k);
                    if (showBlue) BlendChannel(d[2], s.b, k);
                }
                if (a != nullptr) *a = static_cast<uint8_t>(std::min(k, 255));
                return;
            case TBlendKind::Additive:
                if (k <= 0) return;
                if (showRed) AddChannel(d[0], s.r, k);
                if (showGreen) AddChannel(d[1], s.g, k);
                if (showBlue) AddChannel(d[2], s.b, k);
                if (a != nullptr) *a = static_cast<uint8_t>(std::min(*a + k, 255));
                return;
        }
    }
};

// Values of an edge at a row: linear on the row's position along it, fraction clamped to 0..1.
struct TEdgeSample {
    float x, u, v, t;
};

template <typename V>
TEdgeSample SampleEdge(const V& a, const V& b, float row) {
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

void TSoftwareBackend::TextureMapTriangleFlat(const TScanVertex (&vin)[3], bool allOpaque,
                                              bool additive, TTint tint, const TSprite& sprite) {
    TScanVertex v[3] = {vin[0], vin[1], vin[2]};
    std::sort(std::begin(v), std::end(v),
              [](const TScanVertex& a, const TScanVertex& b) { return a.y < b.y; });
    const bool opaqueCopy = v[0].t < 0.0f;
    const bool tinted = !tint.IsWhite();
    TPixelWriter writer{
        opaqueCopy ? TBlendKind::Opaque : (additive ? TBlendKind::Additive : TBlendKind::Blend),
        m_SurfaceAlpha};
    const int top = std::max(RoundInt(v[0].y), m_Clip.Top);
    int bottom = RoundInt(v[2].y);
    if (!allOpaque) --bottom;  // translucent quads stacked vertically share no row
    bottom = std::min(bottom, m_Clip.Bottom);
    for (int row = top; row <= bottom; ++row) {
        const float y = static_cast<float>(row);
        const TEdgeSample a = SampleEdge(v[0], v[2], y);
        const TEdgeSample b = y < v[1].y ? SampleEdge(v[0], v[1], y) : SampleEdge(v[1], v[2], y);
        const TEdgeSample& l = a.x <= b.x ? a : b;
        const TEdgeSample& r = a.x <= b.x ? b : a;
        const int xl = RoundInt(l.x);
        const int xr = RoundInt(r.x);
        // u, v and t in 16.16 fixed point: rounding them to whole texels first would push the
        // last half texel of a magnified image past its edge.
        const int64_t ul = ToFixed(l.u), vl = ToFixed(l.v), tl = ToFixed(l.t);
        const int64_t ur = ToFixed(r.u), vr = ToFixed(r.v), tr = ToFixed(r.t);
        const int length = xr - xl;
        const int64_t du = length > 0 ? (ur - ul) / length : 0;
        const int64_t dv = length > 0 ? (vr - vl) / length : 0;
        const int64_t dt = length > 0 ? (tr - tl) / length : 0;
        // Translucent spans stop one short so neighbouring triangles never blend a pixel twice.
        const int last = std::min(allOpaque ? xr : xr - 1, m_Clip.Right);
        const int first = std::max(xl, m_Clip.Left);
        if (first > last) continue;
        int64_t u = ul + du * (first - xl);
        int64_t vv = vl + dv * (first - xl);
        int64_t t = tl + dt * (first - xl);
        uint8_t* d =
            m_Surface + static_cast<size_t>(row) * m_Pitch + static_cast<size_t>(first) * 3;
        uint8_t* alpha = m_SurfaceAlpha != nullptr
                             ? m_SurfaceAlpha + static_cast<size_t>(row) * m_SurfaceWidth + first
                             : nullptr;
        for (int x = first; x <= last; ++x, u += du, vv += dv, t += dt, d += 3) {
            uint8_t* a = alpha != nullptr ? alpha + (x - first) : nullptr;
            const int64_t column = u >> 16;
            const int64_t line = vv >> 16;
            if (column < 0 || line < 0 || column >= sprite.Width || line >= sprite.Height) continue;
            const TTexel s =
                FetchTexel(sprite, static_cast<int>(column), static_cast<int>(line), tint, tinted);
            const int fade = static_cast<int>(t >> 16);
            int k = 0;
            if (writer.kind == TBlendKind::Additive) {
                k = ((256 - fade) * s.a) >> 8;
            } else {
                k = s.a - fade;
            }
            writer.Write(d, a, s, std::clamp(k, 0, 255));
        }
    }
}

void TSoftwareBackend::TextureMapTriangleFlatFiltering(const TScanVertex (&vin)[3], bool allOpaque,
                                                       bool additive, TTint tint,
                                                       const TSprite& sprite) {
    TScanVertex v[3] = {vin[0], vin[1], vin[2]};
    std::sort(std::begin(v), std::end(v),
              [](const TScanVertex& a, const TScanVertex& b) { return a.y < b.y; });
    const bool opaqueCopy = v[0].t < 0.0f;
    const bool tinted = !tint.IsWhite();
    TPixelWriter writer{
        opaqueCopy ? TBlendKind::Opaque : (additive ? TBlendKind::Additive : TBlendKind::Blend),
        m_SurfaceAlpha};
    const int maxColumn = sprite.Width - 1;
    const int maxRow = sprite.Height - 1;
    // Border-clamped sample: colour and the coefficient of this blend mode.
    const auto sample = [&](float u, float vv, float t, int& r, int& g, int& b, int& k) {
        const int column = std::clamp(RoundInt(u), 0, maxColumn);
        const int line = std::clamp(RoundInt(vv), 0, maxRow);
        const TTexel s = FetchTexel(sprite, column, line, tint, tinted);
        r += s.r;
        g += s.g;
        b += s.b;
        const int fade = RoundInt(t);
        if (writer.kind == TBlendKind::Additive) {
            k += std::clamp(((256 - fade) * s.a) >> 8, 0, 255);
        } else {
            k += std::clamp(s.a - fade, 0, 255);
        }
    };
    const int top = std::max(RoundInt(v[0].y), m_Clip.Top);
    int bottom = RoundInt(v[2].y);
    if (!allOpaque) --bottom;
    bottom = std::min(bottom, m_Clip.Bottom);
    for (int row = top; row <= bottom; ++row) {
        const float y = static_cast<float>(row);
        const TEdgeSample a = SampleEdge(v[0], v[2], y);
        const TEdgeSample b = y < v[1].y ? SampleEdge(v[0], v[1], y) : SampleEdge(v[1], v[2], y);
        const TEdgeSample& l = a.x <= b.x ? a : b;
        const TEdgeSample& r = a.x <= b.x ? b : a;
        const int xl = RoundInt(l.x);
        const int xr = RoundInt(r.x);
        const int length = xr - xl;
        const float du = length > 0 ? (r.u - l.u) / length : 0.0f;
        const float dv = length > 0 ? (r.v - l.v) / length : 0.0f;
        const float dt = length > 0 ? (r.t - l.t) / length : 0.0f;
        const int last = std::min(allOpaque ? xr : xr - 1, m_Clip.Right);
        const int first = std::max(xl, m_Clip.Left);
        if (first > last) continue;
        uint8_t* d =
            m_Surface + static_cast<size_t>(row) * m_Pitch + static_cast<size_t>(first) * 3;
        for (int x = first; x <= last; ++x, d += 3) {
            const float steps = static_cast<float>(x - xl);
            const float u = l.u + du * steps;
            const float vv = l.v + dv * steps;
            const float t = l.t + dt * steps;
            int sr = 0, sg = 0, sb = 0, k = 0;
            sample(u, vv, t, sr, sg, sb, k);
            sr *= 2;
            sg *= 2;
            sb *= 2;
            k *= 2;
            sample(u - du / 2, vv - dv / 2, t - dt / 2, sr, sg, sb, k);
            sample(u + du / 2, vv + dv / 2, t + dt / 2, sr, sg, sb, k);
            const int combined = k / 4;
            if (writer.kind != TBlendKind::Opaque && combined < 1) continue;
            const TTexel s{sr / 4, sg / 4, sb / 4, combined};
            uint8_t* alpha = m_SurfaceAlpha != nullptr
                                 ? m_SurfaceAlpha + static_cast<size_t>(row) * m_SurfaceWidth + x
                                 : nullptr;
            writer.Write(d, alpha, s, combined);
        }
    }
}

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
    TPixelWriter writer{kind, m_SurfaceAlpha, m_ShowRed, m_ShowGreen, m_ShowBlue};
    const int64_t step = (static_cast<int64_t>(blit.SrcWidth) << 16) / width;
    for (int y = y0; y <= y1; ++y) {
        const int line =
            blit.SrcTop + static_cast<int>(static_cast<int64_t>(y - top) * blit.SrcHeight / height);
        if (line < 0 || line >= sprite.Height) continue;
        uint8_t* d = m_Surface + static_cast<size_t>(y) * m_Pitch + static_cast<size_t>(x0) * 3;
        int64_t u = step * (x0 - left);
        for (int x = x0; x <= x1; ++x, u += step, d += 3) {
            const int column = blit.SrcLeft + static_cast<int>(u >> 16);
            if (column < 0 || column >= sprite.Width) continue;
            const TTexel s = FetchTexel(sprite, column, line, blit.Tint, tinted);
            uint8_t* a = m_SurfaceAlpha != nullptr
                             ? m_SurfaceAlpha + static_cast<size_t>(y) * m_SurfaceWidth + x
                             : nullptr;
            writer.Write(d, a, s, std::clamp(s.a - fade, 0, 255));
        }
    }
}
