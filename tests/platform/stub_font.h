#pragma once
// Fonts for tests: a glyph source with fixed metrics whose glyphs are solid boxes, and a back
// end that records the glyph quads it is asked to draw.

#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/log.h"
#include "platform/fonts/fonts.h"
#include "platform/render/null_backend.h"
#include "platform/render/render_backend.h"
#include "platform/render/renderer.h"

namespace test {

// Lines of the log's excerpt (the first 30 and the 12 latest) that hold `text`.
inline int LogLinesContaining(const std::string& text) {
    const TLogger::Excerpt excerpt = Log.GetExcerpt();
    int count = 0;
    for (const std::string& line : excerpt.TopLine) count += line.find(text) != std::string::npos;
    for (const std::string& line : excerpt.BottomLine)
        count += line.find(text) != std::string::npos;
    return count;
}

// Ascent 8, descent -2, height 10, line skip 11. Every glyph is a solid box `Width` wide and 6
// high whose top is 6 pixels above the baseline; the face advances 5 for a blank. Characters in
// `Lacking` have no glyph; spaces have no ink.
class StubFace : public TGlyphSource {
  public:
    int Width = 4;
    std::set<char16_t> Lacking;
    std::function<int(char16_t)> WidthOf;  // overrides Width when set
    int Renders = 0;

    TFontMetrics Metrics() const override { return {8, -2, 10, 11}; }
    std::string Name() const override { return "stub"; }
    bool Render(char16_t c, TGlyphImage& image) override {
        ++Renders;
        if (Lacking.count(c) != 0) return false;
        image.Advance = 5;
        image.MinX = 0;
        image.MinY = 0;
        if (c == u' ') return true;
        image.Width = WidthOf ? WidthOf(c) : Width;
        image.Height = 6;
        image.Top = 6;
        image.MaxX = image.Width;
        image.MaxY = 6;
        image.Coverage.assign(static_cast<size_t>(image.Width) * image.Height, 255);
        return true;
    }
};

// Loads a stub face into `font` (reference 1024 by 768, white, highlight red) and returns it.
inline StubFace& LoadStub(TFont& font, bool outline = false, int kernel = 0, int kernely = 0) {
    auto face = std::make_unique<StubFace>();
    StubFace& stub = *face;
    LoadFontFromSource(std::move(face), 10, 255, 255, 255, 1024, 768, kernel, kernely, outline,
                       font);
    SetFontHighlightColor(255, 0, 0, font);
    return stub;
}

// One glyph drawn: its quad in screen pixels of a 1024 by 768 picture.
struct DrawnGlyph {
    float left, top, width, height;
    TTint tint;
    const TSprite* sprite;
};

class RecordingBackend : public TNullBackend {
  public:
    explicit RecordingBackend(TRendererType type = tSoftware) : TNullBackend(type) {}
    bool UploadTexture(TSprite&) override {
        ++uploads;
        if (std::this_thread::get_id() != m_Owner) ++offThreadUploads;
        return true;
    }
    void DrawQuad(const TRenderVertex (&v)[4], TTint tint, bool, TSprite& sprite) override {
        stencilOrder.push_back('Q');
        quads.push_back({v[0].x * 1024, v[0].y * 768, (v[2].x - v[0].x) * 1024,
                         (v[2].y - v[0].y) * 768, tint, &sprite});
        centres.push_back({(v[0].x + v[2].x) / 2 * 1024, (v[0].y + v[2].y) / 2 * 768});
    }
    void Blit(const TBlit& b, TSprite& sprite) override {
        stencilOrder.push_back('Q');
        quads.push_back(
            {b.Left * 1024, b.Top * 768, b.Width * 1024, b.Height * 768, b.Tint, &sprite});
        centres.push_back({(b.Left + b.Width / 2) * 1024, (b.Top + b.Height / 2) * 768});
    }
    void EnableStencil() override {
        ++stencilEnables;
        stencilOrder.push_back('E');
    }
    void DrawQuadToStencil(const TRenderVertex (&)[4], TSprite&) override {
        ++stencilQuads;
        stencilOrder.push_back('M');
    }
    void DisableStencil() override {
        ++stencilDisables;
        stencilOrder.push_back('D');
    }
    void BeginBatch(TSprite&, bool doAdditive) override {
        ++batchBegins;
        batchAdditive = doAdditive;
    }
    void AddBatchTriangle(const TTriangleVertex (&v)[3], TTint tint) override {
        for (const auto& corner : v) batchCorners.push_back({corner.x * 1024, corner.y * 768});
        batchTint = tint;
    }
    void EndBatch() override { ++batchEnds; }
    bool SetRenderTarget(TSprite&, bool) override { return true; }

    std::vector<DrawnGlyph> quads;
    std::vector<std::pair<float, float>> centres;
    // Stencil calls and drawing in order: E enable, M mask, Q quad, D disable.
    std::vector<char> stencilOrder;
    int stencilEnables = 0, stencilQuads = 0, stencilDisables = 0;
    int batchBegins = 0, batchEnds = 0;
    bool batchAdditive = false;
    std::vector<std::pair<float, float>> batchCorners;  // pixels, three per triangle
    TTint batchTint;
    std::atomic<int> uploads{0};
    std::atomic<int> offThreadUploads{0};

  private:
    std::thread::id m_Owner = std::this_thread::get_id();
};

// Installs a recording back end on a 1024 by 768 screen and begins a frame.
inline RecordingBackend& RecordFrame(TRendererType type = tSoftware) {
    auto backend = std::make_unique<RecordingBackend>(type);
    RecordingBackend& recorder = *backend;
    InstallRenderBackend(std::move(backend), 1024, 768);
    BeginRendering();
    return recorder;
}

}  // namespace test
