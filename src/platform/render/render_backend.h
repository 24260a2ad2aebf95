#pragma once
// The one interface every back end implements. The Render... calls reduce every drawing request
// to these primitives; the back end owns its window and device. A test may install its own
// implementation (see InstallRenderBackend in renderer.h) to record what is drawn.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/render/sprite.h"

struct SDL_Window;

// One corner of a quad: normalised position over the game picture, texture coordinates 0..1
// over the image, opacity (above 1: opaque copy, negative: additive) and lightness.
struct TRenderVertex {
    float x = 0, y = 0;
    float u = 0, v = 0;
    float alpha = 1;
    float lightness = 1;
};

// One corner of a triangle, with the depth the hardware back ends may use.
struct TTriangleVertex {
    float x = 0, y = 0, z = 0;
    float u = 0, v = 0;
    float lightness = 1;
    float alpha = 1;
};

struct TTint {
    uint8_t r = 255, g = 255, b = 255;
    bool IsWhite() const { return r == 255 && g == 255 && b == 255; }
};

// An axis-aligned copy of part of an image (source in pixels) into a normalised rectangle.
struct TBlit {
    float Left = 0, Top = 0, Width = 0, Height = 0;
    int SrcLeft = 0, SrcTop = 0, SrcWidth = 0, SrcHeight = 0;
    float Alpha = 1;
    TTint Tint;
};

// What a back end is asked to open.
struct TDisplayMode {
    int Width = 1024;  // window or display size in pixels
    int Height = 768;
    int XPos = -1;  // window position; -1 lets the window system choose
    int YPos = -1;
    bool Fullscreen = false;
    std::string Title;
    bool VerticalSync = false;  // ask presents to wait for the display's refresh, where offered
};

// Pixel bounds of the rendering rectangle, inclusive.
struct TPixelRect {
    int Left = 0, Top = 0, Right = -1, Bottom = -1;
};

class TRenderBackend {
  public:
    virtual ~TRenderBackend() = default;

    virtual TRendererType Type() const = 0;
    // Opens the window and the device. On failure returns false and says why in `error`.
    virtual bool Create(const TDisplayMode& mode, std::string& error) = 0;
    virtual void Destroy() = 0;
    virtual SDL_Window* Window() const { return nullptr; }

    virtual void BeginFrame() = 0;
    virtual void Present() = 0;
    // True when Present waits for the display's refresh, so the frame loop need not sleep.
    virtual bool PresentWaitsForDisplay() const { return false; }
    virtual void Clear(float r, float g, float b) = 0;
    // The rendering rectangle changed (pixel bounds and the bands are in GetRenderState()).
    virtual void SetClipRect(const TPixelRect& rect) = 0;

    // Texture of a sprite from its memory copy; false when the device refused it.
    virtual bool UploadTexture(TSprite& sprite) = 0;
    virtual void ReleaseTexture(TSprite& sprite) = 0;
    // Replace a texture's contents from RGBA pixels of the sprite's size.
    virtual void UpdateTexture(TSprite& sprite, const uint8_t* rgba) {
        (void)rgba;
        UploadTexture(sprite);
    }

    virtual void DrawTriangle(const TTriangleVertex (&v)[3], TTint tint, bool smoothed,
                              TSprite& sprite) = 0;
    // The general quad; by default the triangles (1, 2, 3) and (3, 4, 1).
    virtual void DrawQuad(const TRenderVertex (&v)[4], TTint tint, bool smoothed, TSprite& sprite);
    // Axis-aligned unscaled-texture copy; by default drawn as a quad.
    virtual void Blit(const TBlit& blit, TSprite& sprite);

    // Batches of one sprite. By default every triangle is drawn at once, smoothed.
    virtual void BeginBatch(TSprite& sprite, bool doAdditive);
    virtual void AddBatchTriangle(const TTriangleVertex (&v)[3], TTint tint);
    virtual void EndBatch();

    // Drawing into a sprite; false when this back end cannot.
    virtual bool SetRenderTarget(TSprite& dest, bool blitAlpha) = 0;
    virtual void StopRenderTarget() = 0;

    virtual void EnableStencil() {}
    virtual void DrawQuadToStencil(const TRenderVertex (&v)[4], TSprite& sprite) {
        (void)v;
        (void)sprite;
    }
    virtual void DisableStencil() {}

    virtual void SetDepth(bool use, bool test, bool write) {
        (void)use;
        (void)test;
        (void)write;
    }
    virtual void SetVideoFilter(bool showRed, bool showGreen, bool showBlue) = 0;

    // The picture last presented, at window size, 3 bytes per pixel, rows top to bottom.
    virtual bool ReadFrame(std::vector<uint8_t>& rgb, int& width, int& height) = 0;

  protected:
    TSprite* m_BatchSprite = nullptr;
    bool m_BatchAdditive = false;
};
