#pragma once
// The Direct3D 9 and Direct3D 7 back ends. There is no Direct3D here: both stand in on the
// hardware path (OpenGL) and follow what those devices did differently: batches of up to
// DEFAULT_MAX_TRIS_IN_BATCH triangles in one draw, blending chosen by the batch flag, their
// colour-filter rule, their texture formats and their capability checks.

#include <vector>

#include "platform/render/opengl_backend.h"

class TDirect3DBackend : public TOpenGLBackend {
  public:
    void BeginBatch(TSprite& sprite, bool doAdditive) override;
    void AddBatchTriangle(const TTriangleVertex (&v)[3], TTint tint) override;
    void EndBatch() override;
    // Red on: every channel is written; red off: only alpha.
    void SetVideoFilter(bool showRed, bool showGreen, bool showBlue) override;
    bool SetRenderTarget(TSprite& dest, bool blitAlpha) override;

    // Triangles sent so far in batch draw calls and the number of those calls (for tests).
    int BatchDrawCalls() const { return m_BatchDrawCalls; }

  protected:
    // The capability check of the Direct3D devices: textures of at least 1024 by 1024.
    bool CapsAcceptable(const char* header, const char* okLine) const;

  private:
    struct TBatchVertex {
        float x, y, u, v, r, g, b, a;
    };
    void FlushBatch();

    std::vector<TBatchVertex> m_Batch;
    int m_BatchDrawCalls = 0;
};

class TDirect3D9Backend : public TDirect3DBackend {
  public:
    TRendererType Type() const override { return tDirect3D9; }
    bool Create(const TDisplayMode& mode, std::string& error) override;

  protected:
    void LogDeviceCreated() override;
    unsigned TextureFormat(const TSprite& sprite) const override;
};

class TDirect3D7Backend : public TDirect3DBackend {
  public:
    TRendererType Type() const override { return tDirect3D7; }
    bool Create(const TDisplayMode& mode, std::string& error) override;

  protected:
    void LogDeviceCreated() override;
    unsigned TextureFormat(const TSprite& sprite) const override;
};
