// The OpenGL back end.

#include "platform/render/opengl_backend.h"

#include <SDL.h>
#include <SDL_opengl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/render/renderer.h"
#include "base/log.h"

namespace {

// Framebuffer-object entry points, looked up once a context exists.
struct TFramebufferCalls {
    // Each pointer stays null until LoadFramebufferCalls runs with a current context; a driver
    // that lacks an entry point leaves that one null.
    PFNGLGENFRAMEBUFFERSPROC GenFramebuffers = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC DeleteFramebuffers = nullptr;
    PFNGLBINDFRAMEBUFFERPROC BindFramebuffer = nullptr;
    PFNGLFRAMEBUFFERTEXTURE2DPROC FramebufferTexture2D = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC CheckFramebufferStatus = nullptr;
    PFNGLGENRENDERBUFFERSPROC GenRenderbuffers = nullptr;
    PFNGLDELETERENDERBUFFERSPROC DeleteRenderbuffers = nullptr;
    PFNGLBINDRENDERBUFFERPROC BindRenderbuffer = nullptr;
    PFNGLRENDERBUFFERSTORAGEPROC RenderbufferStorage = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC FramebufferRenderbuffer = nullptr;

    // Render targets need every one of these calls, so SetRenderTarget refuses as soon as a single
    // pointer is null.
    bool Complete() const {
        return GenFramebuffers && DeleteFramebuffers && BindFramebuffer && FramebufferTexture2D &&
               CheckFramebufferStatus && GenRenderbuffers && DeleteRenderbuffers &&
               BindRenderbuffer && RenderbufferStorage && FramebufferRenderbuffer;
    }
};

// One table shared by every OpenGL back end in the process; each Create looks the entry points up
// again for its new context.
TFramebufferCalls fbo;

template <typename F>
void Lookup(F& target, const char* name) {
    // SDL_GL_GetProcAddress gives null for a name the driver does not offer, which Complete then
    // reports.
    target = reinterpret_cast<F>(SDL_GL_GetProcAddress(name));
}

void LoadFramebufferCalls() {
    Lookup(fbo.GenFramebuffers, "glGenFramebuffers");
    Lookup(fbo.DeleteFramebuffers, "glDeleteFramebuffers");
    Lookup(fbo.BindFramebuffer, "glBindFramebuffer");
    Lookup(fbo.FramebufferTexture2D, "glFramebufferTexture2D");
    Lookup(fbo.CheckFramebufferStatus, "glCheckFramebufferStatus");
    Lookup(fbo.GenRenderbuffers, "glGenRenderbuffers");
    Lookup(fbo.DeleteRenderbuffers, "glDeleteRenderbuffers");
    Lookup(fbo.BindRenderbuffer, "glBindRenderbuffer");
    Lookup(fbo.RenderbufferStorage, "glRenderbufferStorage");
    Lookup(fbo.FramebufferRenderbuffer, "glFramebufferRenderbuffer");
}

// The image in the top-left corner of a power-of-two buffer, with one duplicated column and
// row so that filtering at the border never reads undefined texels.
std::vector<uint8_t> PaddedPixels(const TSprite& sprite, const uint8_t* rgba, int channels) {
    // The texture sizes are the powers of two that UploadSpriteTexture stores before the back end
    // is asked to upload; the image sizes are the sprite's own.
    const int tw = sprite.OpenGLTextureWidth;
    const int th = sprite.OpenGLTextureHeight;
    const int w = sprite.Width;
    const int h = sprite.Height;
    // The buffer starts zeroed, so every texel past the copied area is transparent black.
    std::vector<uint8_t> buffer(static_cast<size_t>(tw) * th * channels, 0);
    // One extra column and row are copied when they fit: Width 100 in a 128 texture copies 101
    // columns, column 100 repeating column 99; Width 128 in a 128 texture copies exactly 128 and
    // repeats nothing.
    const int copyW = std::min(w + 1, tw);
    const int copyH = std::min(h + 1, th);
    for (int y = 0; y < copyH; ++y) {
        const int sy = std::min(y, h - 1);
        for (int x = 0; x < copyW; ++x) {
            const int sx = std::min(x, w - 1);
            const size_t si = static_cast<size_t>(sy) * w + sx;
            uint8_t* d = &buffer[(static_cast<size_t>(y) * tw + x) * channels];
            // Caller pixels come 4 bytes apiece; without them the sprite's memory copy is read,
            // with 3 colour bytes in ColorData and one alpha byte in AlphaData per pixel.
            if (rgba != nullptr) {
                std::memcpy(d, rgba + si * 4, 3);
                if (channels == 4) d[3] = rgba[si * 4 + 3];
            } else {
                std::memcpy(d, &sprite.ColorData[si * 3], 3);
                if (channels == 4) d[3] = sprite.AlphaData[si];
            }
        }
    }
    return buffer;
}

// One lit, tinted vertex of a textured triangle; `map` places it in GL coordinates.
template <typename Vertex, typename MapFn>
void EmitVertex(const Vertex& c, TTint tint, const MapFn& map) {
    // The tint's 0..255 bytes times lightness, divided by 256, give the GL colour: lightness 1
    // with a white tint gives 255/256, lightness 0.5 gives about 0.5.
    const float l = c.lightness / 256.0f;
    // The opacity codes are folded back into 0..1 for GL: additive -0.5 becomes 0.5 and an opaque
    // 2 becomes 1; SetBlendForAlpha has already chosen the blending from the raw sign and size.
    glColor4f(l * tint.r, l * tint.g, l * tint.b, std::min(std::fabs(c.alpha), 1.0f));
    const auto p = map(c.x, c.y, c.u, c.v);
    glTexCoord2f(p.u, p.v);
    glVertex2f(p.x, p.y);
}

}  // namespace

TOpenGLBackend::~TOpenGLBackend() {
    Destroy();
}

bool TOpenGLBackend::Create(const TDisplayMode& mode, std::string& error) {
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // One stencil bit is enough, because the masks only ever hold 0 or 1.
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    // A compatibility profile is required, because drawing uses fixed-function glBegin, glColor
    // and glTexEnv calls.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN;
    if (mode.Fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    // A negative position lets SDL centre the window.
    const int x = mode.XPos >= 0 ? mode.XPos : static_cast<int>(SDL_WINDOWPOS_CENTERED);
    const int y = mode.YPos >= 0 ? mode.YPos : static_cast<int>(SDL_WINDOWPOS_CENTERED);
    m_Window = SDL_CreateWindow(mode.Title.c_str(), x, y, mode.Width, mode.Height, flags);
    if (m_Window == nullptr) {
        error = std::string("SDL_CreateWindow (OpenGL): ") + SDL_GetError();
        return false;
    }
    // On failure the window stays open; CreateBackend calls Destroy on a back end that fails
    // Create, and Destroy closes the window.
    m_Context = SDL_GL_CreateContext(m_Window);
    if (m_Context == nullptr) {
        error = std::string("SDL_GL_CreateContext: ") + SDL_GetError();
        return false;
    }
    // The lookup needs the new context to be current, so it must follow SDL_GL_CreateContext.
    LoadFramebufferCalls();
    // Sync is reported only when it was asked for and SDL accepted an interval of 1; a refused
    // request leaves PresentWaitsForDisplay false, so the frame loop keeps its own timing.
    m_VerticalSync = mode.VerticalSync && SDL_GL_SetSwapInterval(1) == 0;
    if (!mode.VerticalSync) SDL_GL_SetSwapInterval(0);
    m_ScreenWidth = m_SurfaceWidth = mode.Width;
    m_ScreenHeight = m_SurfaceHeight = mode.Height;
    // Until the renderer sets a rendering rectangle, the clip covers the whole window.
    m_Clip = TPixelRect{0, 0, mode.Width - 1, mode.Height - 1};

    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Texels with alpha 0 are discarded, so they write neither colour nor stencil;
    // DrawQuadToStencil depends on this.
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.0f);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_SCISSOR_TEST);
    glShadeModel(GL_SMOOTH);
    glDisable(GL_DEPTH_TEST);
    // The test stays off until SetDepth enables it; LEQUAL then lets equal depths draw over each
    // other.
    glDepthFunc(GL_LEQUAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    // Modulation multiplies each texel by the vertex colour, which is how tint, lightness and
    // opacity reach the picture.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    // Both matrices are the identity because Map already yields coordinates in -1..1.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glViewport(0, 0, mode.Width, mode.Height);
    LogDeviceCreated();
    return true;
}

void TOpenGLBackend::LogDeviceCreated() {
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    Log.LogStatus(std::string("OpenGL renderer: ") + (renderer != nullptr ? renderer : "?"),
                  "InitializeRenderer");
}

void TOpenGLBackend::Destroy() {
    if (m_Context != nullptr) {
        // The framebuffer and renderbuffer belong to this context, so the context is made current
        // before they are deleted.
        SDL_GL_MakeCurrent(m_Window, m_Context);
        if (m_Framebuffer != 0 && fbo.DeleteFramebuffers) fbo.DeleteFramebuffers(1, &m_Framebuffer);
        if (m_TargetDepthStencil != 0 && fbo.DeleteRenderbuffers) {
            fbo.DeleteRenderbuffers(1, &m_TargetDepthStencil);
        }
        // Zeroing the names and pointers makes a second Destroy, such as the one the destructor
        // runs, do nothing.
        m_Framebuffer = m_TargetDepthStencil = 0;
        SDL_GL_DeleteContext(m_Context);
        m_Context = nullptr;
    }
    if (m_Window != nullptr) {
        SDL_DestroyWindow(m_Window);
        m_Window = nullptr;
    }
}

void TOpenGLBackend::BeginFrame() {
    // The viewport and scissor are set again at each frame from the surface in use, which is the
    // screen or a target sprite.
    glViewport(0, 0, m_SurfaceWidth, m_SurfaceHeight);
    ApplyScissor();
}

void TOpenGLBackend::Present() {
    if (m_Window != nullptr) SDL_GL_SwapWindow(m_Window);
}

void TOpenGLBackend::Clear(float r, float g, float b) {
    // The scissor is turned off so that the whole surface is cleared, whatever the clip; it is
    // turned back on afterwards.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(r, g, b, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
}

void TOpenGLBackend::SetClipRect(const TPixelRect& rect) {
    m_Clip = rect;
    ApplyScissor();
}

void TOpenGLBackend::ApplyScissor() {
    // An empty rectangle, such as the default Right -1 against Left 0, gives a width of 0 and lets
    // nothing through.
    const int width = std::max(m_Clip.Right - m_Clip.Left + 1, 0);
    const int height = std::max(m_Clip.Bottom - m_Clip.Top + 1, 0);
    // The screen counts rows from the bottom; a target keeps the image's own row order.
    const int y = m_RenderingTarget ? m_Clip.Top : m_SurfaceHeight - 1 - m_Clip.Bottom;
    glScissor(m_Clip.Left, y, width, height);
}

unsigned TOpenGLBackend::TextureFormat(const TSprite& sprite) const {
    // Low-colour mode asks for 16-bit internal formats; sprites without alpha get RGB formats.
    const bool low = GetRenderState().LowColorMode;
    if (sprite.NoAlphaMode) return low ? GL_RGB5 : GL_RGB8;
    return low ? GL_RGBA4 : GL_RGBA8;
}

bool TOpenGLBackend::UploadTexture(TSprite& sprite) {
    if (!sprite.HasPixels()) return false;
    GLuint name = 0;
    glGenTextures(1, &name);
    // A zero texture name means GL made no texture, and the upload is abandoned before any
    // binding.
    if (name == 0) return false;
    const int channels = sprite.NoAlphaMode ? 3 : 4;
    const std::vector<uint8_t> pixels = PaddedPixels(sprite, nullptr, channels);
    glBindTexture(GL_TEXTURE_2D, name);
    // Byte alignment is needed because RGB rows of a width like 100 are 300 bytes long, which is
    // not a multiple of 4.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Clamping keeps the edges from sampling the opposite side of the texture; the duplicated
    // border covers filtering inside the image.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The filter is only an initial setting; BindForDraw sets it again for every draw.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(TextureFormat(sprite)),
                 sprite.OpenGLTextureWidth, sprite.OpenGLTextureHeight, 0,
                 channels == 4 ? GL_RGBA : GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    if (glGetError() != GL_NO_ERROR) {
        glDeleteTextures(1, &name);
        Log.LogError("Error creating OpenGL texture: " + sprite.m_Name, "RefreshSpriteData");
        return false;
    }
    // The GL name is kept in the sprite; -1 there means there is no texture.
    sprite.OpenGLTextureIndex = static_cast<int>(name);
    return true;
}

void TOpenGLBackend::ReleaseTexture(TSprite& sprite) {
    // Without a context there is nothing to delete, and the index is left as it is.
    if (sprite.OpenGLTextureIndex < 0 || m_Context == nullptr) return;
    const GLuint name = static_cast<GLuint>(sprite.OpenGLTextureIndex);
    glDeleteTextures(1, &name);
    sprite.OpenGLTextureIndex = -1;
}

void TOpenGLBackend::UpdateTexture(TSprite& sprite, const uint8_t* rgba) {
    // A sprite without a texture gets a full upload from its memory copy, and `rgba` goes unused.
    if (sprite.OpenGLTextureIndex < 0) {
        UploadTexture(sprite);
        return;
    }
    const int channels = sprite.NoAlphaMode ? 3 : 4;
    const std::vector<uint8_t> pixels = PaddedPixels(sprite, rgba, channels);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(sprite.OpenGLTextureIndex));
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The whole padded texture is replaced in place; its size and internal format stay as they
    // were at upload.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, sprite.OpenGLTextureWidth, sprite.OpenGLTextureHeight,
                    channels == 4 ? GL_RGBA : GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
}

TOpenGLBackend::TGLVertex TOpenGLBackend::Map(float x, float y, float u, float v,
                                              const TSprite& sprite) const {
    const TRenderState& state = GetRenderState();
    // The band maps the picture into the letterbox: with DX 0.125 and SX 0.75, x = 0 lands at
    // 0.125 and GL x = -0.75. During a target the renderer sets the bands to 0 and 1.
    const float sx = state.currentBandDX + x * state.currentBandSX;
    // Texture coordinates are scaled down to the image's part of the padded texture: Width 100 in
    // 128 texels gives 100/128 = 0.78125.
    const float tu = sprite.OpenGLTextureWidth > 0
                         ? static_cast<float>(sprite.Width) / sprite.OpenGLTextureWidth
                         : 1.0f;
    const float tv = sprite.OpenGLTextureHeight > 0
                         ? static_cast<float>(sprite.Height) / sprite.OpenGLTextureHeight
                         : 1.0f;
    // On the screen, y = 0 is at the top (+1). In a target, y = 0 goes to row 0, which holds the
    // image's first row as uploaded.
    return {2 * sx - 1, m_RenderingTarget ? 2 * y - 1 : 1 - 2 * y, u * tu, v * tv};
}

void TOpenGLBackend::SetBlendForAlpha(float firstAlpha) {
    // Above 1 the copy is opaque: no blending and no alpha test, so even transparent texels are
    // drawn.
    if (firstAlpha > 1.0f) {
        glDisable(GL_BLEND);
        glDisable(GL_ALPHA_TEST);
        return;
    }
    glEnable(GL_BLEND);
    glEnable(GL_ALPHA_TEST);
    // A non-negative alpha blends normally; a negative one adds the source onto the destination.
    glBlendFunc(GL_SRC_ALPHA, firstAlpha >= 0.0f ? GL_ONE_MINUS_SRC_ALPHA : GL_ONE);
}

void TOpenGLBackend::BindForDraw(TSprite& sprite, bool smoothed, float firstAlpha) {
    // A sprite whose texture is missing is refreshed from its memory copy first.
    if (!sprite.isLoadedInVRAM || sprite.OpenGLTextureIndex < 0) RefreshSpriteDataDirect(sprite);
    // If the refresh also failed, texture 0 is bound instead of a negative name.
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(std::max(sprite.OpenGLTextureIndex, 0)));
    // Filtering is per texture in GL, so it is set on every draw to honour `smoothed`.
    const GLint filter = smoothed ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    SetBlendForAlpha(firstAlpha);
}

void TOpenGLBackend::DrawTriangle(const TTriangleVertex (&v)[3], TTint tint, bool smoothed,
                                  TSprite& sprite) {
    if (!sprite.HasPixels()) return;
    // Blending is chosen once per primitive, from the first vertex's alpha only.
    BindForDraw(sprite, smoothed, v[0].alpha);
    const auto map = [&](float x, float y, float u, float w) { return Map(x, y, u, w, sprite); };
    glBegin(GL_TRIANGLES);
    for (const TTriangleVertex& c : v) EmitVertex(c, tint, map);
    glEnd();
}

void TOpenGLBackend::DrawQuad(const TRenderVertex (&v)[4], TTint tint, bool smoothed,
                              TSprite& sprite) {
    if (!sprite.HasPixels()) return;
    BindForDraw(sprite, smoothed, v[0].alpha);
    // The triangles (0, 1, 2) and (2, 3, 0), the same split the base class uses.
    static constexpr int ORDER[6] = {0, 1, 2, 2, 3, 0};
    const auto map = [&](float x, float y, float u, float w) { return Map(x, y, u, w, sprite); };
    glBegin(GL_TRIANGLES);
    for (int i : ORDER) EmitVertex(v[i], tint, map);
    glEnd();
}

bool TOpenGLBackend::SetRenderTarget(TSprite& dest, bool blitAlpha) {
    if (!fbo.Complete() || !dest.HasPixels()) return false;
    if (!dest.isLoadedInVRAM || dest.OpenGLTextureIndex < 0) RefreshSpriteDataDirect(dest);
    if (dest.OpenGLTextureIndex < 0) return false;
    // A single framebuffer object is made on first use and reused for every later target.
    if (m_Framebuffer == 0) fbo.GenFramebuffers(1, &m_Framebuffer);
    fbo.BindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
    fbo.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                             static_cast<GLuint>(dest.OpenGLTextureIndex), 0);
    // The depth-stencil buffer is made anew for each target, at the target's texture size, so
    // depth and stencil also work while drawing into a sprite.
    if (m_TargetDepthStencil != 0) fbo.DeleteRenderbuffers(1, &m_TargetDepthStencil);
    fbo.GenRenderbuffers(1, &m_TargetDepthStencil);
    fbo.BindRenderbuffer(GL_RENDERBUFFER, m_TargetDepthStencil);
    fbo.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, dest.OpenGLTextureWidth,
                            dest.OpenGLTextureHeight);
    fbo.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                m_TargetDepthStencil);
    // An incomplete framebuffer is unbound at once, so drawing goes back to the screen and the
    // caller sees a refusal.
    if (fbo.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        fbo.BindFramebuffer(GL_FRAMEBUFFER, 0);
        Log.LogError("Framebuffer incomplete for render target " + dest.m_Name, "SetRenderTarget");
        return false;
    }
    dest.isTarget = true;
    m_RenderingTarget = true;
    // The surface is the image, not the padded texture; the viewport covers only the first Width ×
    // Height texels, where the image sits.
    m_SurfaceWidth = dest.Width;
    m_SurfaceHeight = dest.Height;
    glViewport(0, 0, dest.Width, dest.Height);
    // The destination's alpha is written only when `blitAlpha` is set; the colour channels keep
    // the video filter.
    glColorMask(m_RedMask, m_GreenMask, m_BlueMask, blitAlpha);
    return true;
}

void TOpenGLBackend::StopRenderTarget() {
    if (!m_RenderingTarget) return;
    // Only the binding, sizes, viewport and masks are restored here; the renderer's
    // StopRenderTarget re-applies the rendering rectangle, which sets the scissor for the screen.
    fbo.BindFramebuffer(GL_FRAMEBUFFER, 0);
    m_RenderingTarget = false;
    m_SurfaceWidth = m_ScreenWidth;
    m_SurfaceHeight = m_ScreenHeight;
    glViewport(0, 0, m_ScreenWidth, m_ScreenHeight);
    glColorMask(m_RedMask, m_GreenMask, m_BlueMask, m_AlphaMask);
}

void TOpenGLBackend::EnableStencil() {
    // The stencil starts at 0 everywhere and the test asks for 1, so nothing draws until a mask
    // quad is drawn.
    glClearStencil(0);
    glClear(GL_STENCIL_BUFFER_BIT);
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_EQUAL, 1, 1);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

void TOpenGLBackend::DrawQuadToStencil(const TRenderVertex (&v)[4], TSprite& sprite) {
    if (!sprite.HasPixels()) return;
    // The shape is every texel that is not fully transparent; colours stay untouched.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    // Every fragment that passes the alpha test writes 1; a quad whose first alpha is above 1
    // turns that test off and marks its whole area.
    glStencilFunc(GL_ALWAYS, 1, 1);
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    DrawQuad(v, TTint{}, false, sprite);
    // The colour masks come back from the video filter, and the test returns to drawing only
    // inside the mask.
    glColorMask(m_RedMask, m_GreenMask, m_BlueMask, m_AlphaMask);
    glStencilFunc(GL_EQUAL, 1, 1);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

void TOpenGLBackend::DisableStencil() {
    glDisable(GL_STENCIL_TEST);
    // The test always passes after this, even if the stencil test is enabled again later.
    glStencilFunc(GL_ALWAYS, 0, 0xFFFFFFFF);
}

void TOpenGLBackend::SetDepth(bool use, bool test, bool write) {
    // Depth testing needs both `use` and `test`, and depth writing needs both `use` and `write`.
    if (use && test) {
        glEnable(GL_DEPTH_TEST);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    glDepthMask(use && write ? GL_TRUE : GL_FALSE);
}

void TOpenGLBackend::SetVideoFilter(bool showRed, bool showGreen, bool showBlue) {
    // The filter is kept so that starting and stopping a target can restore it; the alpha mask is
    // not part of the filter.
    m_RedMask = showRed;
    m_GreenMask = showGreen;
    m_BlueMask = showBlue;
    glColorMask(m_RedMask, m_GreenMask, m_BlueMask, m_AlphaMask);
}

bool TOpenGLBackend::ReadFrame(std::vector<uint8_t>& rgb, int& width, int& height) {
    // Nothing is read while a target is bound, or when there is no context.
    if (m_Context == nullptr || m_RenderingTarget) return false;
    width = m_ScreenWidth;
    height = m_ScreenHeight;
    std::vector<uint8_t> flipped(static_cast<size_t>(width) * height * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // The back buffer is read; the renderer calls this before Present, so the buffer holds the
    // frame about to be shown.
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, flipped.data());
    rgb.resize(flipped.size());
    const size_t row = static_cast<size_t>(width) * 3;
    // GL gives rows from the bottom up. With a height of 768, output row 0 is taken from row 767.
    for (int y = 0; y < height; ++y) {
        std::memcpy(&rgb[static_cast<size_t>(y) * row],
                    &flipped[static_cast<size_t>(height - 1 - y) * row], row);
    }
    return true;
}
