// The drawing calls: each builds its quad (or blit) and hands it to the current back end.

#include "platform/render/drawing.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/render/render_backend.h"
#include "platform/render/renderer.h"
#include "platform/render/renderer_internal.h"

namespace {

// Turns each public drawing call into back-end work. Rectangles and matrices become four-vertex
// quads in normalised units, and batched quads become pairs of triangles. On the software back
// end, plain axis-aligned cases become TBlit copies instead. TAffine carries the 2-D part of the 4
// by 4 scene matrices, so the rotated calls compose scale, centring, rotation and placement in
// 1024 by 768 pixel space before RenderSprite divides by the source size. Drawing calls go through
// Backend() and do nothing while rendering is inactive, and most also skip sprites with no pixels.
constexpr float LOGICAL_WIDTH = 1024.0f;
// Together with LOGICAL_WIDTH, this is the pixel space of the scene matrices; PlaceQuad divides by
// it when the caller gives a source size of 0.
constexpr float LOGICAL_HEIGHT = 768.0f;

// Null whenever rendering is inactive, which is what makes every drawing call a no-op outside a
// frame.
TRenderBackend* Backend() {
    return IsRenderingActive() ? GetRenderBackend() : nullptr;
}

// 2-D part of a row-major 4 by 4 matrix (row vectors: x' = x m0 + y m4 + m12).
struct TAffine {
    // Defaults to the identity, so a default-constructed TAffine leaves points unchanged.
    float m0 = 1, m1 = 0, m4 = 0, m5 = 1, m12 = 0, m13 = 0;

    // Keeps only the x and y rows and the x/y translation; z, w and perspective elements are
    // dropped.
    static TAffine From(TRenderMatrix m) { return {m[0], m[1], m[4], m[5], m[12], m[13]}; }
    void Apply(float x, float y, float& ox, float& oy) const {
        ox = x * m0 + y * m4 + m12;
        oy = x * m1 + y * m5 + m13;
    }
    // self := self x other (apply self first, then other).
    TAffine Then(const TAffine& o) const {
        TAffine r;
        r.m0 = m0 * o.m0 + m1 * o.m4;
        r.m1 = m0 * o.m1 + m1 * o.m5;
        r.m4 = m4 * o.m0 + m5 * o.m4;
        r.m5 = m4 * o.m1 + m5 * o.m5;
        // Self's translation passes through other's linear part, then other's translation is
        // added. For example, Scale(2, 2).Then(Translation(10, 0)) maps (1, 1) to (12, 2).
        r.m12 = m12 * o.m0 + m13 * o.m4 + o.m12;
        r.m13 = m12 * o.m1 + m13 * o.m5 + o.m13;
        return r;
    }
    std::array<float, 16> ToMatrix() const {
        // Rebuilds a row-major 4 by 4 with identity z and w, in the layout From reads back.
        return {m0, m1, 0, 0, m4, m5, 0, 0, 0, 0, 1, 0, m12, m13, 0, 1};
    }
};

TAffine Translation(float x, float y) {
    return {1, 0, 0, 1, x, y};
}
TAffine Scale(float x, float y) {
    return {x, 0, 0, y, 0, 0};
}
TAffine Rotation(float radians) {
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    // Maps (1, 0) to (cos, sin). In the y-down picture a positive angle therefore turns clockwise,
    // and 90 degrees sends right to down.
    return {c, s, -s, c, 0, 0};
}

// The four corners of a quad placed by a matrix, in normalised units.
void PlaceQuad(TRenderMatrix matrix, int sourceW, int sourceH, float w, float h,
               TRenderVertex (&q)[4]) {
    const TAffine m = TAffine::From(matrix);
    // A source size of 0 falls back to the 1024 by 768 logical space.
    const float sw = sourceW != 0 ? static_cast<float>(sourceW) : LOGICAL_WIDTH;
    const float sh = sourceH != 0 ? static_cast<float>(sourceH) : LOGICAL_HEIGHT;
    // Corners are top-left, top-right, bottom-right, bottom-left of a w by h box at the origin,
    // before the matrix moves them.
    const float xs[4] = {0, w, w, 0};
    const float ys[4] = {0, 0, h, h};
    for (int i = 0; i < 4; ++i) {
        float x = 0;
        float y = 0;
        m.Apply(xs[i], ys[i], x, y);
        // Only x and y are set here; callers fill u, v, alpha and lightness. With a source width
        // of 1024, a placed x of 512 becomes 0.5.
        q[i].x = x / sw;
        q[i].y = y / sh;
    }
}

// Gives all four corners the same alpha and lightness.
void SetQuadLook(TRenderVertex (&q)[4], float alpha, float lightness) {
    for (auto& c : q) {
        c.alpha = alpha;
        c.lightness = lightness;
    }
}

// The built-in white picture for outlines and flat colours.
TSprite& WhiteSprite() {
    static TSprite white;
    // Made on first use, then uploaded again whenever its isLoadedInVRAM flag is clear.
    if (!white.HasPixels()) MakeWhiteSprite(white);
    if (!white.isLoadedInVRAM) RefreshSpriteDataDirect(white);
    return white;
}

void DrawLine(TRenderBackend& backend, float x1, float y1, float x2, float y2) {
    const auto& state = GetRenderState();
    // One screen pixel in normalised units; an 800-pixel-wide screen gives 0.00125, and 0.001 is
    // used when the screen size is unknown.
    const float pw = state.CurrentScreenWidth > 0 ? 1.0f / state.CurrentScreenWidth : 0.001f;
    const float ph = state.CurrentScreenHeight > 0 ? 1.0f / state.CurrentScreenHeight : 0.001f;
    TRenderVertex q[4];
    // The quad runs from (x1, y1) to (x2, y2) and is thickened one pixel right and down so a
    // horizontal edge covers a visible pixel row; every vertex has alpha 1 and lightness 1.
    q[0] = {x1, y1, 0, 0, 1, 1};
    q[1] = {x2 + pw, y2, 1, 0, 1, 1};
    q[2] = {x2 + pw, y2 + ph, 1, 1, 1, 1};
    q[3] = {x1, y1 + ph, 0, 1, 1, 1};
    // Drawn on the white sprite with a red tint, unsmoothed, so outlines show as red lines.
    backend.DrawQuad(q, TTint{255, 0, 0}, false, WhiteSprite());
}

// True only for the full 0..1 window in corner order top-left, top-right, bottom-right,
// bottom-left; sub-areas, flips and other orders go through DrawQuad.
bool IsPlainWindow(float u1, float v1, float u2, float v2, float u3, float v3, float u4, float v4) {
    return u1 == 0 && v1 == 0 && u2 == 1 && v2 == 0 && u3 == 1 && v3 == 1 && u4 == 0 && v4 == 1;
}

}  // namespace

void MakeWhiteSprite(TSprite& sprite) {
    // A 2 by 2 picture with every colour and alpha byte set to 255.
    ReserveSprite(2, 2, sprite);
    std::fill(sprite.ColorData.begin(), sprite.ColorData.end(), uint8_t{255});
    std::fill(sprite.AlphaData.begin(), sprite.AlphaData.end(), uint8_t{255});
    sprite.m_Name = "white";
    RefreshSpriteData(sprite);
}

void RenderSprite(float Left, float Top, float Width, float Height, float Alpha, bool Smoothed,
                  TSprite& Sprite) {
    // A white tint leaves the sprite's own colours.
    RenderSpriteColoured(Left, Top, Width, Height, Alpha, 255, 255, 255, Smoothed, Sprite);
}

void RenderSpriteColoured(float Left, float Top, float Width, float Height, float Alpha, uint8_t R,
                          uint8_t G, uint8_t B, bool Smoothed, TSprite& Sprite) {
    TRenderBackend* backend = Backend();
    if (backend == nullptr || !Sprite.HasPixels()) return;
    // The software back end blits the whole sprite into the rectangle, and Smoothed is not passed
    // on that path. Other back ends get a full-texture quad with lightness 1.
    if (backend->Type() == tSoftware) {
        TBlit blit{Left, Top, Width, Height, 0, 0, Sprite.Width, Sprite.Height, Alpha, {R, G, B}};
        backend->Blit(blit, Sprite);
        return;
    }
    RenderStretchedSprite(Left, Top, 0, 0, Alpha, 1, Left + Width, Top, 1, 0, Alpha, 1,
                          Left + Width, Top + Height, 1, 1, Alpha, 1, Left, Top + Height, 0, 1,
                          Alpha, 1, Smoothed, R, G, B, Sprite);
}

void RenderSprite(uint8_t vRed, uint8_t vGreen, uint8_t vBlue, float vLightness, float vAlpha,
                  bool vSmoothed, int vSourceW, int vSourceH, TRenderMatrix vWorldMatrix,
                  TSprite& vSprite, float vU1, float vV1, float vU2, float vV2, float vU3,
                  float vV3, float vU4, float vV4, bool vRenderBoundingBox) {
    TRenderBackend* backend = Backend();
    if (backend == nullptr || !vSprite.HasPixels()) return;
    // The spans of the texture window. A 256-wide sprite drawn with u from 0.25 to 0.75 gives w =
    // 128 pixels before the matrix.
    const float uSpan = std::max({vU1, vU2, vU3, vU4}) - std::min({vU1, vU2, vU3, vU4});
    const float vSpan = std::max({vV1, vV2, vV3, vV4}) - std::min({vV1, vV2, vV3, vV4});
    const float w = static_cast<float>(vSprite.Width) * uSpan;
    const float h = static_cast<float>(vSprite.Height) * vSpan;
    TRenderVertex q[4];
    PlaceQuad(vWorldMatrix, vSourceW, vSourceH, w, h, q);
    const TAffine m = TAffine::From(vWorldMatrix);
    // No rotation or shear and a positive scale on both axes, so corner 0 stays top-left and
    // corner 2 bottom-right, which the blit rectangle below relies on.
    const bool axisAligned = m.m1 == 0 && m.m4 == 0 && m.m0 > 0 && m.m5 > 0;
    if (backend->Type() == tSoftware && axisAligned &&
        IsPlainWindow(vU1, vV1, vU2, vV2, vU3, vV3, vU4, vV4)) {
        // The blit size comes from the placed diagonal; lightness and smoothing are not passed to
        // the blit.
        TBlit blit{q[0].x, q[0].y,        q[2].x - q[0].x, q[2].y - q[0].y, 0,
                   0,      vSprite.Width, vSprite.Height,  vAlpha,          {vRed, vGreen, vBlue}};
        backend->Blit(blit, vSprite);
    } else {
        // Each caller's u, v pair is assigned to its corner in top-left, top-right, bottom-right,
        // bottom-left order.
        const float us[4] = {vU1, vU2, vU3, vU4};
        const float vs[4] = {vV1, vV2, vV3, vV4};
        for (int i = 0; i < 4; ++i) {
            q[i].u = us[i];
            q[i].v = vs[i];
        }
        SetQuadLook(q, vAlpha, vLightness);
        backend->DrawQuad(q, TTint{vRed, vGreen, vBlue}, vSmoothed, vSprite);
    }
    // The outline follows edges 0-1, 1-2, 2-3 and 3-0 of the placed quad, on the blit path as well
    // as the quad path.
    if (vRenderBoundingBox) {
        for (int i = 0; i < 4; ++i) {
            const auto& a = q[i];
            const auto& b = q[(i + 1) % 4];
            DrawLine(*backend, a.x, a.y, b.x, b.y);
        }
    }
}

void RenderSpriteSubArea(float Left, float Top, float Width, float Height, int SrcLeft, int SrcTop,
                         int SrcWidth, int SrcHeight, float Alpha, bool FlipX, bool FlipY,
                         bool Smoothed, uint8_t RTint, uint8_t GTint, uint8_t BTint,
                         TSprite& Sprite) {
    TRenderBackend* backend = Backend();
    if (backend == nullptr || !Sprite.HasPixels()) return;
    // Only unflipped drawing on the software back end uses the source rectangle as a blit; flips
    // need the quad with swapped coordinates.
    if (!FlipX && !FlipY && backend->Type() == tSoftware) {
        TBlit blit{Left,   Top,      Width,     Height, SrcLeft,
                   SrcTop, SrcWidth, SrcHeight, Alpha,  {RTint, GTint, BTint}};
        backend->Blit(blit, Sprite);
        return;
    }
    // Pixel rectangle to 0..1 texture coordinates; SrcLeft 64 with SrcWidth 32 on a 256-wide
    // sprite gives u from 0.25 to 0.375.
    float u1 = static_cast<float>(SrcLeft) / Sprite.Width;
    float u2 = static_cast<float>(SrcLeft + SrcWidth) / Sprite.Width;
    float v1 = static_cast<float>(SrcTop) / Sprite.Height;
    float v2 = static_cast<float>(SrcTop + SrcHeight) / Sprite.Height;
    // Swapping the ends mirrors the picture while the corner positions stay put.
    if (FlipX) std::swap(u1, u2);
    if (FlipY) std::swap(v1, v2);
    RenderStretchedSprite(Left, Top, u1, v1, Alpha, 1, Left + Width, Top, u2, v1, Alpha, 1,
                          Left + Width, Top + Height, u2, v2, Alpha, 1, Left, Top + Height, u1, v2,
                          Alpha, 1, Smoothed, RTint, GTint, BTint, Sprite);
}

void RenderRotatedSprite(float CenterLeft, float CenterTop, float Angle, float Width, float Height,
                         float Alpha, uint8_t RTint, uint8_t GTint, uint8_t BTint, bool Smoothed,
                         TSprite& Sprite) {
    if (!Sprite.HasPixels()) return;
    // The normalised size in logical pixels; a Width of 0.25 gives pw = 256.
    const float pw = Width * LOGICAL_WIDTH;
    const float ph = Height * LOGICAL_HEIGHT;
    // Order matters: stretch the sprite to pw by ph, move its centre to the origin, rotate about
    // that centre, then move it to the centre point. A 128-wide sprite with pw 256 scales by 2.
    const TAffine m =
        Scale(pw / Sprite.Width, ph / Sprite.Height)
            .Then(Translation(-pw / 2, -ph / 2))
            .Then(Rotation(Angle))
            .Then(Translation(CenterLeft * LOGICAL_WIDTH, CenterTop * LOGICAL_HEIGHT));
    const auto matrix = m.ToMatrix();
    // A source size of 1024 by 768 makes PlaceQuad divide the logical pixels back into normalised
    // units; lightness is 1 and the full window is used.
    RenderSprite(RTint, GTint, BTint, 1, Alpha, Smoothed, 1024, 768, matrix, Sprite, 0, 0, 1, 0, 1,
                 1, 0, 1, false);
}

void RenderRotatedSpriteArbitraryXY(float xA, float yA, float xB, float yB, float destX,
                                    float destY, float angle, float centerX, float centerY,
                                    float zoomX, float zoomY, float alpha, bool flipX, bool flipY,
                                    bool Smoothed, uint8_t RTint, uint8_t GTint, uint8_t BTint,
                                    TSprite& Sprite) {
    if (!Sprite.HasPixels()) return;
    // The window size in sprite pixels; the absolute value keeps it positive when the window is
    // given in reverse.
    const float pw = std::fabs(xB - xA) * Sprite.Width;
    const float ph = std::fabs(yB - yA) * Sprite.Height;
    // centerX and centerY pick the pivot as a fraction of the window, so centerX 0.5 with pw 100
    // pivots at 50. The zoom follows centring, so it scales about the pivot, and the destination
    // is in normalised units.
    const TAffine m = Translation(-centerX * pw, -centerY * ph)
                          .Then(Scale(zoomX, zoomY))
                          .Then(Rotation(angle))
                          .Then(Translation(destX * LOGICAL_WIDTH, destY * LOGICAL_HEIGHT));
    const auto matrix = m.ToMatrix();
    // Corners receive (u1, v1), (u2, v1), (u2, v2) and (u1, v2), so a flip swaps which end of the
    // window lands on each side.
    float u1 = xA, u2 = xB, v1 = yA, v2 = yB;
    if (flipX) std::swap(u1, u2);
    if (flipY) std::swap(v1, v2);
    RenderSprite(RTint, GTint, BTint, 1, alpha, Smoothed, 1024, 768, matrix, Sprite, u1, v1, u2, v1,
                 u2, v2, u1, v2, false);
}

void RenderRotatedSpriteArbitrary(float xA, float yA, float xB, float yB, float destX, float destY,
                                  float angle, float centerX, float centerY, float zoom,
                                  float alpha, bool flipX, bool flipY, bool Smoothed, uint8_t RTint,
                                  uint8_t GTint, uint8_t BTint, TSprite& Sprite) {
    // One zoom value scales both axes.
    RenderRotatedSpriteArbitraryXY(xA, yA, xB, yB, destX, destY, angle, centerX, centerY, zoom,
                                   zoom, alpha, flipX, flipY, Smoothed, RTint, GTint, BTint,
                                   Sprite);
}

void RenderStretchedSprite(float x1, float y1, float u1, float v1, float a1, float l1, float x2,
                           float y2, float u2, float v2, float a2, float l2, float x3, float y3,
                           float u3, float v3, float a3, float l3, float x4, float y4, float u4,
                           float v4, float a4, float l4, bool Smoothed, uint8_t RTint,
                           uint8_t GTint, uint8_t BTint, TSprite& Sprite) {
    TRenderBackend* backend = Backend();
    if (backend == nullptr || !Sprite.HasPixels()) return;
    // Vertices go to the back end unchanged; the software back end receives this as a quad, not a
    // blit.
    const TRenderVertex q[4] = {{x1, y1, u1, v1, a1, l1},
                                {x2, y2, u2, v2, a2, l2},
                                {x3, y3, u3, v3, a3, l3},
                                {x4, y4, u4, v4, a4, l4}};
    backend->DrawQuad(q, TTint{RTint, GTint, BTint}, Smoothed, Sprite);
}

void RenderTriangle(float x1, float y1, float z1, float u1, float v1, float l1, float a1, float x2,
                    float y2, float z2, float u2, float v2, float l2, float a2, float x3, float y3,
                    float z3, float u3, float v3, float l3, float a3, uint8_t RTint, uint8_t GTint,
                    uint8_t BTint, bool Smoothed, TSprite& Sprite) {
    TRenderBackend* backend = Backend();
    if (backend == nullptr || !Sprite.HasPixels()) return;
    const TTriangleVertex t[3] = {
        {x1, y1, z1, u1, v1, l1, a1}, {x2, y2, z2, u2, v2, l2, a2}, {x3, y3, z3, u3, v3, l3, a3}};
    // z is carried to the back end along with the other per-vertex values.
    backend->DrawTriangle(t, TTint{RTint, GTint, BTint}, Smoothed, Sprite);
}

void BeginBatchDrawing(TSprite& vSprite, bool doAdditive) {
    // The sprite's pixels are not checked here.
    if (TRenderBackend* backend = Backend()) backend->BeginBatch(vSprite, doAdditive);
}

void AddBatchedBlit(float x1, float y1, float u1, float v1, float a1, float l1, float x2, float y2,
                    float u2, float v2, float a2, float l2, float x3, float y3, float u3, float v3,
                    float a3, float l3, float x4, float y4, float u4, float v4, float a4, float l4,
                    uint8_t RTint, uint8_t GTint, uint8_t BTint) {
    TRenderBackend* backend = Backend();
    if (backend == nullptr) return;
    const TTint tint{RTint, GTint, BTint};
    // The quad is split into triangles 1-2-3 and 3-4-1, which share the 1-3 diagonal, with z 0. On
    // the Direct3D back ends, either triangle added outside Begin/EndBatchDrawing is dropped.
    const TTriangleVertex first[3] = {
        {x1, y1, 0, u1, v1, l1, a1}, {x2, y2, 0, u2, v2, l2, a2}, {x3, y3, 0, u3, v3, l3, a3}};
    const TTriangleVertex second[3] = {
        {x3, y3, 0, u3, v3, l3, a3}, {x4, y4, 0, u4, v4, l4, a4}, {x1, y1, 0, u1, v1, l1, a1}};
    backend->AddBatchTriangle(first, tint);
    backend->AddBatchTriangle(second, tint);
}

void AddBatchedBlit(uint8_t vRed, uint8_t vGreen, uint8_t vBlue, float vLightness, float vAlpha,
                    int vSourceW, int vSourceH, TRenderMatrix vWorldMatrix, int vSpriteWidth,
                    int vSpriteHeight) {
    TRenderVertex q[4];
    // The size is given in pixels by the caller rather than read from a sprite, and the full 0..1
    // window is used. The backend check happens in the overload called below.
    PlaceQuad(vWorldMatrix, vSourceW, vSourceH, static_cast<float>(vSpriteWidth),
              static_cast<float>(vSpriteHeight), q);
    AddBatchedBlit(q[0].x, q[0].y, 0, 0, vAlpha, vLightness, q[1].x, q[1].y, 1, 0, vAlpha,
                   vLightness, q[2].x, q[2].y, 1, 1, vAlpha, vLightness, q[3].x, q[3].y, 0, 1,
                   vAlpha, vLightness, vRed, vGreen, vBlue);
}

void AddBatchTriangle(float x1, float y1, float z1, float u1, float v1, float l1, float a1,
                      float x2, float y2, float z2, float u2, float v2, float l2, float a2,
                      float x3, float y3, float z3, float u3, float v3, float l3, float a3,
                      uint8_t RTint, uint8_t GTint, uint8_t BTint) {
    TRenderBackend* backend = Backend();
    if (backend == nullptr) return;
    // A single triangle is added to the open batch with its own z.
    const TTriangleVertex t[3] = {
        {x1, y1, z1, u1, v1, l1, a1}, {x2, y2, z2, u2, v2, l2, a2}, {x3, y3, z3, u3, v3, l3, a3}};
    backend->AddBatchTriangle(t, TTint{RTint, GTint, BTint});
}

void EndBatchDrawing() {
    // Does nothing while rendering is inactive, so a batch opened in one frame is not closed by a
    // call outside it.
    if (TRenderBackend* backend = Backend()) backend->EndBatch();
}

void RenderSpriteToStencil(uint8_t vRed, uint8_t vGreen, uint8_t vBlue, float vLightness,
                           float vAlpha, bool vSmoothed, int vSourceW, int vSourceH,
                           TRenderMatrix vWorldMatrix, TSprite& vSprite) {
    (void)vRed;
    (void)vGreen;
    (void)vBlue;
    (void)vSmoothed;
    // The tint and smoothing are ignored; only position, alpha and lightness reach the stencil.
    TRenderBackend* backend = Backend();
    if (backend == nullptr || !vSprite.HasPixels()) return;
    TRenderVertex q[4];
    PlaceQuad(vWorldMatrix, vSourceW, vSourceH, static_cast<float>(vSprite.Width),
              static_cast<float>(vSprite.Height), q);
    // Always the full texture window in top-left, top-right, bottom-right, bottom-left order.
    const float us[4] = {0, 1, 1, 0};
    const float vs[4] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i) {
        q[i].u = us[i];
        q[i].v = vs[i];
    }
    SetQuadLook(q, vAlpha, vLightness);
    backend->DrawQuadToStencil(q, vSprite);
}
