#pragma once
// A back end without a device: it opens nothing, draws nothing and accepts every texture.
// Tests and measurements derive from it and override only what they record or count.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/render/render_backend.h"

class TNullBackend : public TRenderBackend {
  public:
    explicit TNullBackend(TRendererType vType = tOpenGL) : m_Type(vType) {}

    TRendererType Type() const override { return m_Type; }
    bool Create(const TDisplayMode&, std::string&) override { return true; }
    void Destroy() override {}
    void BeginFrame() override {}
    void Present() override {}
    void Clear(float, float, float) override {}
    void SetClipRect(const TPixelRect&) override {}
    bool UploadTexture(TSprite&) override { return true; }
    void ReleaseTexture(TSprite&) override {}
    void DrawTriangle(const TTriangleVertex (&)[3], TTint, bool, TSprite&) override {}
    // Refused: a caller then draws straight to the screen, which draws nothing either.
    bool SetRenderTarget(TSprite&, bool) override { return false; }
    void StopRenderTarget() override {}
    void SetVideoFilter(bool, bool, bool) override {}
    bool ReadFrame(std::vector<uint8_t>&, int&, int&) override { return false; }

  private:
    TRendererType m_Type;
};
