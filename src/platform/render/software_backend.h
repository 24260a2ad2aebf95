#pragma once
// The software back end: the processor draws into a 24-bit frame buffer that is copied to the
// window at every present. The fall-back on machines without usable graphics and the back end
// of every headless run, test, screenshot and benchmark.

#include <array>
#include <cstdint>
#include <vector>

#include "platform/render/render_backend.h"

struct SDL_Surface;
struct SDL_Window;

class TSoftwareBackend : public TRenderBackend {
  public:
    // Without a window the frame buffer is only kept in memory (tests, benchmarks).
    explicit TSoftwareBackend(bool withWindow = true) : m_WithWindow(withWindow) {}
    ~TSoftwareBackend() override;

    TRendererType Type() const override { return tSoftware; }
    bool Create(const TDisplayMode& mode, std::string& error) override;
    void Destroy() override;
    SDL_Window* Window() const override { return m_Window; }

    void BeginFrame() override;
    void Present() override;
    void Clear(float r, float g, float b) override;
    void SetClipRect(const TPixelRect& rect) override;

    bool UploadTexture(TSprite& sprite) override;
    void ReleaseTexture(TSprite& sprite) override;
    void UpdateTexture(TSprite& sprite, const uint8_t* rgba) override;

    void DrawTriangle(const TTriangleVertex (&v)[3], TTint tint, bool smoothed,
                      TSprite& sprite) override;
    void DrawQuad(const TRenderVertex (&v)[4], TTint tint, bool smoothed, TSprite& sprite) override;
    void Blit(const TBlit& blit, TSprite& sprite) override;

    bool SetRenderTarget(TSprite& dest, bool blitAlpha) override;
    void StopRenderTarget() override;
    void SetVideoFilter(bool showRed, bool showGreen, bool showBlue) override;
    bool ReadFrame(std::vector<uint8_t>& rgb, int& width, int& height) override;

    // The surface drawn into now (the screen or the target), for tests.
    const uint8_t* Pixels() const { return m_Surface; }
    int Pitch() const { return m_Pitch; }
    // The present's work without a window: the 24-bit frame converted into `target`'s pixel
    // format (scaled when the sizes differ). Benchmarks time it as part of the frame.
    void ConvertFrameInto(SDL_Surface* target);
    // Sets the screen size without a window (used by InstallRenderBackend users).
    void ResizeScreen(int width, int height);

    // A triangle corner in surface pixels and image texels, with its fade.
    struct TScanVertex {
        float x, y, u, v, t;
    };
    using TScanVertexList = std::array<TScanVertex, 3>;

  private:
    void SelectScreenSurface();
    void TextureMapTriangleFlat(const TScanVertex (&v)[3], bool allOpaque, bool additive,
                                TTint tint, const TSprite& sprite);
    void TextureMapTriangleFlatFiltering(const TScanVertex (&v)[3], bool allOpaque, bool additive,
                                         TTint tint, const TSprite& sprite);

    bool m_WithWindow;
    SDL_Window* m_Window = nullptr;
    int m_ScreenWidth = 0;
    int m_ScreenHeight = 0;
    std::vector<uint8_t> m_Screen;
    // The surface drawn into: the screen buffer or a target sprite's buffers.
    uint8_t* m_Surface = nullptr;
    uint8_t* m_SurfaceAlpha = nullptr;
    int m_SurfaceWidth = 0;
    int m_SurfaceHeight = 0;
    int m_Pitch = 0;
    bool m_TargetAlpha = false;
    bool m_Locked = false;
    TPixelRect m_Clip;
    bool m_ShowRed = true, m_ShowGreen = true, m_ShowBlue = true;
};
