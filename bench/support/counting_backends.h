#pragma once
// Render back ends that count the quads they are given: one that draws nothing (what the
// caller's side of a frame costs) and the software back end drawing as usual.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/render/null_backend.h"
#include "platform/render/render_backend.h"
#include "platform/render/software_backend.h"

namespace bench {

class TCountingNullBackend : public TNullBackend {
  public:
    long long quads = 0;

    // Whether a render target can be set (drawing into it then draws nothing either).
    explicit TCountingNullBackend(bool vAcceptsRenderTargets)
        : m_AcceptsRenderTargets(vAcceptsRenderTargets) {}
    void DrawQuad(const TRenderVertex (&)[4], TTint, bool, TSprite&) override { ++quads; }
    void Blit(const TBlit&, TSprite&) override { ++quads; }
    bool SetRenderTarget(TSprite&, bool) override { return m_AcceptsRenderTargets; }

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
