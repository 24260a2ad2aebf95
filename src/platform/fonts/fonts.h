#pragma once
// TrueType text. A TFont owns a glyph cache: the first time a character is needed it is
// rasterised once into a white sprite whose alpha is the glyph's coverage (and, for outlined
// fonts, a second sprite with the coverage widened by one pixel); every later occurrence is one
// tinted quad. Sizes are given for a reference screen and scaled to the renderer's normalised
// coordinates. Text may hold two control characters: § (167) breaks the line, ^ switches between
// the normal and the highlight colour.
//
// Threads: glyphs may be created on the loading thread (text nodes built there). The cache is
// append-only: a slot, once published through nbCharacters, never changes, so the main thread
// reads it without a lock; creating a slot takes the font's lock, and the font library itself is
// used under one process-wide lock. A glyph made off the main thread never touches the device:
// its upload is deferred as every sprite's is. Drawing (the Display... calls) is main thread only.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/sprite.h"

// Slots of one font's cache; the character after the last slot is not cached and draws nothing.
inline constexpr int MAX_FONT_CHARACTERS = 5001;
inline constexpr char16_t LINE_BREAK_CHAR = 0xA7;  // §
inline constexpr char16_t HIGHLIGHT_CHAR = u'^';

// One character as a glyph source hands it over: a tight coverage bitmap (rows top to bottom)
// whose top row lies `Top` pixels above the baseline and whose left column is the pen position
// plus MinX, with the raw metrics of the font library.
struct TGlyphImage {
    int Width = 0;
    int Height = 0;
    std::vector<uint8_t> Coverage;
    int Top = 0;
    int MinX = 0, MaxX = 0, MinY = 0, MaxY = 0, Advance = 0;
};

struct TFontMetrics {
    int Ascent = 0;
    int Descent = 0;
    int Height = 0;
    int LineSkip = 0;
};

// Where a font's glyphs come from: a TrueType face, the built-in face, or a test's stub.
class TGlyphSource {
  public:
    virtual ~TGlyphSource() = default;
    virtual TFontMetrics Metrics() const = 0;
    // False when the face has no glyph for the character (it then draws nothing).
    virtual bool Render(char16_t character, TGlyphImage& image) = 0;
    // For log lines: the file the face came from.
    virtual std::string Name() const = 0;
};

// One cache slot. Published slots are read-only except mustRefresh.
struct TGlyph {
    char16_t codeChar = 0;
    std::atomic<bool> mustRefresh{false};
    TSprite visual;          // white, alpha = coverage, one transparent pixel on every side
    TSprite visual_outline;  // white, two pixels larger on every side, coverage widened by one
    int deltaX = 0;          // the glyph's minimum x
    int deltaY = 0;          // the top of `visual`'s ink above the baseline
    int advance = 0;         // pixels to advance in the Display... calls
    int m_MaxX = 0, m_MaxY = 0, m_MinX = 0, m_MinY = 0, m_Advance = 0;
    bool isMissing = false;  // the face lacks the character: nothing is drawn, nothing advances
    bool isBlank = false;    // no ink (space): only the advance counts
};

struct TFont {
    bool isTTF = false;
    bool makeOutline = false;
    uint8_t FontR = 255, FontG = 255, FontB = 255;
    uint8_t FontHR = 255, FontHG = 255, FontHB = 255;
    std::unique_ptr<TGlyphSource> TTFFont;  // null: every character draws nothing
    int TTFSize = 0;
    int TTFAscent = 0;  // the face's ascent + 1
    int m_LineSkip = 0, m_Ascent = 0, m_FontHeight = 0;
    std::atomic<int> nbCharacters{0};
    int ReferenceWidth = 1024;
    int ReferenceHeight = 768;
    int kernel = 0;   // extra pixels on every advance
    int kernely = 0;  // extra pixels on every line
    bool _CurrentCharHighlighted = false;
    std::string m_Name;  // the file it was loaded from, for log lines

    TFont();
    ~TFont();
    TFont(const TFont&) = delete;
    TFont& operator=(const TFont&) = delete;

    // The published slot `index`, or null.
    const TGlyph* Character(int index) const;
    // The slot of a character already cached, or -1 (never creates one).
    int FindCharacter(char16_t value) const;

    // --- the cache's storage; use getCharIndex rather than these ----------------------------
    static constexpr int PAGE_SIZE = 64;
    static constexpr int PAGE_COUNT = (MAX_FONT_CHARACTERS + PAGE_SIZE - 1) / PAGE_SIZE;
    static constexpr int DIRECT_CODES = 512;  // codes below this are found without a scan
    std::array<std::unique_ptr<TGlyph[]>, PAGE_COUNT> m_Pages;
    std::array<std::atomic<int16_t>, DIRECT_CODES> m_DirectSlot;
    std::mutex m_CacheLock;  // creation of slots
    bool m_FullLogged = false;
    bool m_MissingLogged = false;
};

// Start and stop the font library. Stopping closes every face still open.
void InitTTFEngine();
void EndTTFEngine();

// Loads `Filename` (a data name) at PointSize points for a RefWidth by RefHeight screen. A file
// that is missing or is not a font is logged and replaced by the built-in face, so the font
// always draws. The normal and the highlight colour both become (R, G, B).
void LoadTTFFont(std::string_view Filename, int PointSize, uint8_t R, uint8_t G, uint8_t B,
                 int RefWidth, int RefHeight, int KernelShiftX, int KernelShiftY, bool isBold,
                 bool isItalic, bool isUnderline, bool willUseOutline, TFont& Font);
// The same with a given glyph source (the built-in face, tests' stub fonts).
void LoadFontFromSource(std::unique_ptr<TGlyphSource> Source, int PointSize, uint8_t R, uint8_t G,
                        uint8_t B, int RefWidth, int RefHeight, int KernelShiftX, int KernelShiftY,
                        bool willUseOutline, TFont& Font);
// Closes the face and frees every glyph; the record can be loaded again.
void FreeTTFFont(TFont& Font);

// The built-in face (compiled into the program) at a point size and style (bold 1, italic 2,
// underline 4); null only when the font library cannot start.
std::unique_ptr<TGlyphSource> OpenBuiltInFace(int PointSize, int Style);

// The glyph slot of a character, creating it when missing; -1 when the cache is full.
int getCharIndex(char16_t value, TFont& font, bool upLoadToVRAM);
// Rasterises `character` into slot charIndex (called by getCharIndex).
void generateTTFChar(char16_t character, TFont& font, int charIndex, bool upLoadToVRAM);

void SetFontColor(uint8_t R, uint8_t G, uint8_t B, TFont& Font);
void SetFontHighlightColor(uint8_t R, uint8_t G, uint8_t B, TFont& Font);

// --- Drawing (between BeginRendering and EndRendering, main thread) -------------------------
// x, y are normalised over the game picture, y the top of the first line; sizeCoef scales the
// font (1 = as designed); alpha 0..1. Texts are UTF-16; the std::string_view forms read
// Windows-1252 bytes. Each call starts in the normal colour.

// The widest line of the last DisplayPaddedText or DisplayCenteredPaddedText.
extern float _MaxDisplayedTextLength;

// One run of text from (x, y); § returns to x one line lower. Returns the width covered.
float DisplayText(std::u16string_view Text, bool smoothing, TFont& Font, float x, float y,
                  float alpha, float sizeCoef);
float DisplayText(std::string_view Text, bool smoothing, TFont& Font, float x, float y, float alpha,
                  float sizeCoef);
// Centred on x; returns the width, -1 for an empty text.
float DisplayCenteredText(std::u16string_view Text, bool smoothing, TFont& Font, float x, float y,
                          float alpha, float sizeCoef);
float DisplayCenteredText(std::string_view Text, bool smoothing, TFont& Font, float x, float y,
                          float alpha, float sizeCoef);
// Wrapped into lines at most PadSize wide (between words, or between ideographs); returns the
// height used and sets _MaxDisplayedTextLength.
float DisplayPaddedText(std::u16string_view Text, bool smoothing, TFont& Font, float x, float y,
                        float alpha, float PadSize, float sizeCoef);
float DisplayPaddedText(std::string_view Text, bool smoothing, TFont& Font, float x, float y,
                        float alpha, float PadSize, float sizeCoef);
// The same with each line centred on x.
float DisplayCenteredPaddedText(std::u16string_view Text, bool smoothing, TFont& Font, float x,
                                float y, float alpha, float PadSize, float sizeCoef);
float DisplayCenteredPaddedText(std::string_view Text, bool smoothing, TFont& Font, float x,
                                float y, float alpha, float PadSize, float sizeCoef);
// Text written along `angle` (radians, clockwise on screen), left-aligned at, centred on or
// right-aligned to (x, y); § starts a new line beside the previous one.
void DisplayRotatedText(std::u16string_view Text, bool smoothing, TFont& Font, float x, float y,
                        float angle, float alpha, float sizeCoef);
void DisplayCenteredRotatedText(std::u16string_view Text, bool smoothing, TFont& Font, float x,
                                float y, float angle, float alpha, float sizeCoef);
void DisplayRightRotatedText(std::u16string_view Text, bool smoothing, TFont& Font, float x,
                             float y, float angle, float alpha, float sizeCoef);
// Lines separated by §, each aligned by `alignement`: 0 left, 1 centred, 2 right.
void DisplayRotatedAndPaddedTextAligned(std::u16string_view Text, uint8_t alignement,
                                        bool smoothing, float x, float y, float angle, float alpha,
                                        float sizeCoef, TFont& Font);

// Width in normalised units of a text as DisplayText lays it out (the widest line when it holds
// §; ^ takes no room).
float GetDisplayedTextWidth(std::u16string_view Text, TFont& Font, float sizeCoef);
// Height of one line of DisplayPaddedText, normalised.
float GetDisplayedLineHeight(const TFont& Font, float sizeCoef);
