#pragma once
// The OpenGL back end on a compatibility context: immediate-mode textured triangles, power-of-two
// textures with a duplicated border, the rendering rectangle as a scissor, stencil masks, and
// render targets through framebuffer objects. The Direct3D stand-ins build on it.

#include <cstdint>
#include <vector>

#include "platform/render/render_backend.h"

struct SDL_Window;

class TOpenGLBackend : public TRenderBackend {
  public:
    TOpenGLBackend() = default;
    ~TOpenGLBackend() override;

    TRendererType Type() const override { return tOpenGL; }
    bool Create(const TDisplayMode& mode, std::string& error) override;
    void Destroy() override;
    SDL_Window* Window() const override { return m_Window; }

    void BeginFrame() override;
    void Present() override;
    bool PresentWaitsForDisplay() const override { return m_VerticalSync; }
    void Clear(float r, float g, float b) override;
    void SetClipRect(const TPixelRect& rect) override;

    bool UploadTexture(TSprite& sprite) override;
    void ReleaseTexture(TSprite& sprite) override;
    void UpdateTexture(TSprite& sprite, const uint8_t* rgba) override;

    void DrawTriangle(const TTriangleVertex (&v)[3], TTint tint, bool smoothed,
                      TSprite& sprite) override;
    void DrawQuad(const TRenderVertex (&v)[4], TTint tint, bool smoothed, TSprite& sprite) override;

    bool SetRenderTarget(TSprite& dest, bool blitAlpha) override;
    void StopRenderTarget() override;

    void EnableStencil() override;
    void DrawQuadToStencil(const TRenderVertex (&v)[4], TSprite& sprite) override;
    void DisableStencil() override;

    void SetDepth(bool use, bool test, bool write) override;
    void SetVideoFilter(bool showRed, bool showGreen, bool showBlue) override;
    bool ReadFrame(std::vector<uint8_t>& rgb, int& width, int& height) override;

  protected:
    // What the Direct3D stand-ins change.
    virtual void LogDeviceCreated();
    // Internal format of a sprite's texture (GL enum) and its bytes per texel.
    virtual unsigned TextureFormat(const TSprite& sprite) const;

    struct TGLVertex {
        float x, y, u, v;
    };
    // Sets blending, filtering and texture for a primitive whose first alpha is `firstAlpha`.
    void BindForDraw(TSprite& sprite, bool smoothed, float firstAlpha);
    void SetBlendForAlpha(float firstAlpha);
    TGLVertex Map(float x, float y, float u, float v, const TSprite& sprite) const;
    void ApplyScissor();

    SDL_Window* m_Window = nullptr;
    void* m_Context = nullptr;
    bool m_VerticalSync = false;
    int m_ScreenWidth = 0;
    int m_ScreenHeight = 0;
    // The surface drawn into: the screen or a target sprite.
    int m_SurfaceWidth = 0;
    int m_SurfaceHeight = 0;
    bool m_RenderingTarget = false;
    unsigned m_Framebuffer = 0;
    unsigned m_TargetDepthStencil = 0;
    TPixelRect m_Clip;
    bool m_BlendEnabled = true;
    bool m_RedMask = true, m_GreenMask = true, m_BlueMask = true, m_AlphaMask = true;
};
