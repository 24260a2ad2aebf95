#pragma once
// Draws captions on placeholder pictures with one TrueType font (DejaVu from Debian), opened
// once per point size.

#include <SDL2/SDL_ttf.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "tools/content/canvas.h"

namespace content {

class TextPainter {
  public:
    // Starts the font library; throws std::runtime_error when it cannot.
    explicit TextPainter(std::filesystem::path fontFile);
    ~TextPainter();
    TextPainter(const TextPainter&) = delete;
    TextPainter& operator=(const TextPainter&) = delete;

    int Width(std::string_view text, int pointSize);
    int LineHeight(int pointSize);
    // The largest size from `preferred` down to `smallest` at which the text fits `maxWidth`.
    int FitSize(std::string_view text, int maxWidth, int preferred, int smallest);
    // Draws UTF-8 text with its top edge at `top`, horizontally centred on `centreX`, with a
    // soft dark shadow so that it reads on any background.
    void DrawCentred(Canvas& canvas, std::string_view text, int pointSize, double centreX, int top,
                     Colour colour, bool shadow = true);

  private:
    struct FontCloser {
        void operator()(TTF_Font* font) const { TTF_CloseFont(font); }
    };
    TTF_Font* FontAt(int pointSize);
    void Blit(Canvas& canvas, SDL_Surface* glyphs, int left, int top, Colour colour);

    std::filesystem::path m_FontFile;
    std::map<int, std::unique_ptr<TTF_Font, FontCloser>> m_Fonts;
};

}  // namespace content
