// What every back end shares unless it does better: quads as two triangles, blits as quads,
// batches drawn triangle by triangle.

#include "platform/render/render_backend.h"

void TRenderBackend::DrawQuad(const TRenderVertex (&v)[4], TTint tint, bool smoothed,
                              TSprite& sprite) {
    // A quad corner becomes a triangle corner at depth 0; lightness and alpha are moved to their
    // places in the other field order.
    const auto corner = [](const TRenderVertex& c) {
        return TTriangleVertex{c.x, c.y, 0.0f, c.u, c.v, c.lightness, c.alpha};
    };
    const TTriangleVertex first[3] = {corner(v[0]), corner(v[1]), corner(v[2])};
    // The split is (0, 1, 2) and (2, 3, 0), so both triangles share the diagonal from corner 0 to
    // corner 2.
    const TTriangleVertex second[3] = {corner(v[2]), corner(v[3]), corner(v[0])};
    DrawTriangle(first, tint, smoothed, sprite);
    DrawTriangle(second, tint, smoothed, sprite);
}

void TRenderBackend::Blit(const TBlit& blit, TSprite& sprite) {
    if (!sprite.HasPixels()) return;
    // Pixel bounds become 0..1 coordinates over the image: on a 128-wide image, SrcLeft 32 with
    // SrcWidth 64 gives u from 0.25 to 0.75.
    const float u1 = static_cast<float>(blit.SrcLeft) / sprite.Width;
    const float v1 = static_cast<float>(blit.SrcTop) / sprite.Height;
    const float u2 = static_cast<float>(blit.SrcLeft + blit.SrcWidth) / sprite.Width;
    const float v2 = static_cast<float>(blit.SrcTop + blit.SrcHeight) / sprite.Height;
    const float right = blit.Left + blit.Width;
    const float bottom = blit.Top + blit.Height;
    const TRenderVertex quad[4] = {{blit.Left, blit.Top, u1, v1, blit.Alpha, 1},
                                   {right, blit.Top, u2, v1, blit.Alpha, 1},
                                   {right, bottom, u2, v2, blit.Alpha, 1},
                                   {blit.Left, bottom, u1, v2, blit.Alpha, 1}};
    // Blits are always drawn unsmoothed.
    DrawQuad(quad, blit.Tint, false, sprite);
}

void TRenderBackend::BeginBatch(TSprite& sprite, bool doAdditive) {
    // Only the sprite and the flag are stored; the default path draws each triangle when it is
    // added, and it does not read the additive flag.
    m_BatchSprite = &sprite;
    m_BatchAdditive = doAdditive;
}

void TRenderBackend::AddBatchTriangle(const TTriangleVertex (&v)[3], TTint tint) {
    // A triangle added outside BeginBatch/EndBatch is dropped.
    if (m_BatchSprite != nullptr) DrawTriangle(v, tint, true, *m_BatchSprite);
}

void TRenderBackend::EndBatch() {
    m_BatchSprite = nullptr;
}
