/*
 * Renders UTF-8 text through SDL_ttf onto a Canvas, keeping one opened font per point size. Width,
 * LineHeight, FitSize and DrawCentred all get their font through FontAt, which opens it on first
 * use. DrawCentred renders the text in white with alpha. Blit converts that image to RGBA and
 * blends each pixel's alpha coverage into the canvas in the requested colour, drawing the
 * translucent black shadow copy first.
 */
#include "tools/content/text_painter.h"

#include <cmath>
#include <stdexcept>

namespace content {

namespace {

// Frees SDL surfaces when their owner leaves scope, including when an exception is thrown.
struct SurfaceDeleter {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

}  // namespace

TextPainter::TextPainter(std::filesystem::path fontFile) : m_FontFile(std::move(fontFile)) {
    if (TTF_Init() != 0) throw std::runtime_error(std::string("font library: ") + TTF_GetError());
}

TextPainter::~TextPainter() {
    // Fonts must be closed before TTF_Quit, and members are destroyed only after this body runs,
    // so the map is cleared here first.
    m_Fonts.clear();
    TTF_Quit();
}

TTF_Font* TextPainter::FontAt(int pointSize) {
    // operator[] inserts an empty slot; if opening fails the slot stays empty and the next call
    // tries again.
    auto& slot = m_Fonts[pointSize];
    if (!slot) {
        slot.reset(TTF_OpenFont(m_FontFile.c_str(), pointSize));
        if (!slot)
            throw std::runtime_error("cannot open font " + m_FontFile.string() + ": " +
                                     TTF_GetError());
    }
    return slot.get();
}

int TextPainter::Width(std::string_view text, int pointSize) {
    int w = 0, h = 0;
    // SDL_ttf needs a null-terminated string, which a string_view does not guarantee.
    std::string copy(text);
    // A measuring failure is reported as width 0.
    if (TTF_SizeUTF8(FontAt(pointSize), copy.c_str(), &w, &h) != 0) return 0;
    return w;
}

int TextPainter::LineHeight(int pointSize) {
    return TTF_FontLineSkip(FontAt(pointSize));
}

int TextPainter::FitSize(std::string_view text, int maxWidth, int preferred, int smallest) {
    int size = preferred;
    while (size > smallest && Width(text, size) > maxWidth) --size;
    return size;
}

void TextPainter::Blit(Canvas& canvas, SDL_Surface* glyphs, int left, int top, Colour colour) {
    SurfacePtr rgba(SDL_ConvertSurfaceFormat(glyphs, SDL_PIXELFORMAT_RGBA32, 0));
    if (!rgba) return;
    for (int y = 0; y < rgba->h; ++y) {
        const auto* row = static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch;
        for (int x = 0; x < rgba->w; ++x)
            canvas.BlendPixel(left + x, top + y, colour, row[x * 4 + 3] / 255.0);
    }
}

void TextPainter::DrawCentred(Canvas& canvas, std::string_view text, int pointSize, double centreX,
                              int top, Colour colour, bool shadow) {
    if (text.empty()) return;
    std::string copy(text);
    SurfacePtr glyphs(
        TTF_RenderUTF8_Blended(FontAt(pointSize), copy.c_str(), {255, 255, 255, 255}));
    if (!glyphs) throw std::runtime_error(std::string("cannot render text: ") + TTF_GetError());
    // For example, a rendered width of 100 centred on 320 gives a left edge of 270.
    int left = static_cast<int>(std::lround(centreX - glyphs->w / 2.0));
    if (shadow) {
        // The shadow offset is one sixteenth of the point size, at least 1 pixel: 32 pt gives 2
        // pixels.
        int offset = std::max(1, pointSize / 16);
        Blit(canvas, glyphs.get(), left + offset, top + offset, {0, 0, 0, 150});
    }
    Blit(canvas, glyphs.get(), left, top, colour);
}

}  // namespace content
