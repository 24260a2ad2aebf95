#pragma once
// Render back ends that count the quads they are given: one that draws nothing (what the
// caller's side of a frame costs) and the software back end drawing as usual.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/render/render_backend.h"
#include "platform/render/software_backend.h"

namespace bench {

class TCountingNullBackend : public TRenderBackend {
  public:
    long long quads = 0;

    // Whether a render target can be set (drawing into it then draws nothing either).
    explicit TCountingNullBackend(bool vAcceptsRenderTargets)
        : m_AcceptsRenderTargets(vAcceptsRenderTargets) {}
    TRendererType Type() const override { return tOpenGL; }
    bool Create(const TDisplayMode&, std::string&) override { return true; }
    void Destroy() override {}
    void BeginFrame() override {}
    void Present() override {}
    void Clear(float, float, float) override {}
    void SetClipRect(const TPixelRect&) override {}
    bool UploadTexture(TSprite&) override { return true; }
    void ReleaseTexture(TSprite&) override {}
    void DrawTriangle(const TTriangleVertex (&)[3], TTint, bool, TSprite&) override {}
    void DrawQuad(const TRenderVertex (&)[4], TTint, bool, TSprite&) override { ++quads; }
    void Blit(const TBlit&, TSprite&) override { ++quads; }
    bool SetRenderTarget(TSprite&, bool) override { return m_AcceptsRenderTargets; }
    void StopRenderTarget() override {}
    void SetVideoFilter(bool, bool, bool) override {}
    bool ReadFrame(std::vector<uint8_t>&, int&, int&) override { return false; }

  private:
    bool m_AcceptsRenderTargets;
};

class TCountingSoftwareBackend : public TSoftwareBackend {
  public:
    long long quads = 0;

    TCountingSoftwareBackend() : TSoftwareBackend(false) {}
    void DrawQuad(const TRenderVertex (&v)[4], TTint t, bool s, TSprite& sprite) override {
        ++quads;
        TSoftwareBackend::DrawQuad(v, t, s, sprite);
    }
    void Blit(const TBlit& b, TSprite& sprite) override {
        ++quads;
        TSoftwareBackend::Blit(b, sprite);
    }
};

}  // namespace bench
