// What the two Direct3D stand-ins share: batching, the colour filter, targets, caps.

#include <SDL_opengl.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/render/direct3d_backends.h"
#include "platform/render/renderer.h"
#include "base/log.h"

// Collects triangles of one sprite in m_Batch and sends them with immediate-mode GL, one draw call
// per flush. BeginBatch flushes any pending batch before switching sprite. AddBatchTriangle
// flushes once the buffer holds DEFAULT_MAX_TRIS_IN_BATCH triangles. EndBatch flushes and clears
// the sprite, so later adds are dropped until the next BeginBatch. The class also narrows the
// colour filter to the red flag, gates render targets on RTTEnabled and checks the maximum texture
// size.
void TDirect3DBackend::BeginBatch(TSprite& sprite, bool doAdditive) {
    FlushBatch();
    m_BatchSprite = &sprite;
    m_BatchAdditive = doAdditive;
}

void TDirect3DBackend::AddBatchTriangle(const TTriangleVertex (&v)[3], TTint tint) {
    // Triangles added outside BeginBatch/EndBatch are dropped.
    if (m_BatchSprite == nullptr) return;
    // The vertex buffer holds DEFAULT_MAX_TRIS_IN_BATCH triangles: send it before it overflows.
    if (m_Batch.size() >= static_cast<size_t>(DEFAULT_MAX_TRIS_IN_BATCH) * 3) FlushBatch();
    for (const TTriangleVertex& c : v) {
        // Lightness is on a 0..256 scale here, so 256 gives the full tint and 128 gives half.
        const float l = c.lightness / 256.0f;
        const TGLVertex p = Map(c.x, c.y, c.u, c.v, *m_BatchSprite);
        // Alpha is taken as its absolute value capped at 1, so a negative (additive) alpha of -0.5
        // becomes 0.5 and any alpha above 1 becomes 1.
        m_Batch.push_back({p.x, p.y, p.u, p.v, l * tint.r, l * tint.g, l * tint.b,
                           std::min(std::fabs(c.alpha), 1.0f)});
    }
}

void TDirect3DBackend::EndBatch() {
    FlushBatch();
    m_BatchSprite = nullptr;
}

void TDirect3DBackend::FlushBatch() {
    // Vertices without a batch sprite are discarded, not drawn.
    if (m_Batch.empty() || m_BatchSprite == nullptr) {
        m_Batch.clear();
        return;
    }
    BindForDraw(*m_BatchSprite, true, m_BatchAdditive ? -1.0f : 1.0f);
    glBegin(GL_TRIANGLES);
    for (const TBatchVertex& b : m_Batch) {
        glColor4f(b.r, b.g, b.b, b.a);
        glTexCoord2f(b.u, b.v);
        glVertex2f(b.x, b.y);
    }
    glEnd();
    // Counts only flushes that actually drew.
    ++m_BatchDrawCalls;
    m_Batch.clear();
}

void TDirect3DBackend::SetVideoFilter(bool showRed, bool showGreen, bool showBlue) {
    (void)showGreen;
    (void)showBlue;
    TOpenGLBackend::SetVideoFilter(showRed, showRed, showRed);
}

bool TDirect3DBackend::SetRenderTarget(TSprite& dest, bool blitAlpha) {
    // With render-to-texture off, the call fails without logging.
    if (!GetRenderState().RTTEnabled) return false;
    if (TOpenGLBackend::SetRenderTarget(dest, blitAlpha)) return true;
    Log.LogError("(ln 972) Invalid Argument", "SetRenderTarget");
    return false;
}

bool TDirect3DBackend::CapsAcceptable(const char* header, const char* okLine) const {
    GLint maxTexture = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    Log.LogStatus(header, "InitializeRenderer");
    Log.LogStatus("Max Text.W:" + std::to_string(maxTexture), "InitializeRenderer");
    Log.LogStatus("Max Text.H:" + std::to_string(maxTexture), "InitializeRenderer");
    // Width and height log the same single GL limit; a value below TEXTURE_SIZE_MINI_HARD fails
    // the check.
    if (maxTexture < TEXTURE_SIZE_MINI_HARD) return false;
    Log.LogStatus(okLine, "InitializeRenderer");
    return true;
}
