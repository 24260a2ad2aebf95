// The glyph cache: loading a font record, creating slots, and rasterising glyphs into sprites.

#include "platform/fonts/fonts.h"

#include <algorithm>
#include <charconv>
#include <thread>

#include "base/labels.h"
#include "base/log.h"
#include "platform/render/renderer.h"

namespace {

// The thread that runs static initialisation is the one that owns the device.
const std::thread::id MAIN_THREAD = std::this_thread::get_id();

bool OnMainThread() {
    return std::this_thread::get_id() == MAIN_THREAD;
}

// Formats a UTF-16 unit for log lines as upper-case hex padded to four digits, so 0xE9 becomes
// "U+00E9"; eight bytes hold the at most four digits of any char16_t.
std::string CodeText(char16_t value) {
    char buffer[8];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<unsigned>(value), 16);
    std::string digits(buffer, result.ptr);
    for (char& c : digits) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    while (digits.size() < 4) digits.insert(digits.begin(), '0');
    return "U+" + digits;
}

// Uploads now on the main thread; from another thread only marks the sprites, so the device is
// touched where it belongs (thread-safe mode uploads the marks when it ends, and the hardware
// back ends upload an unloaded sprite when it is first drawn).
void UploadGlyph(TGlyph& glyph) {
    if (!OnMainThread()) {
        std::lock_guard lock(graphicsCS());
        // Both marks are set under graphicsCS. mustRefresh is the flag getCharIndex later checks
        // on the main thread to upload the glyph.
        glyph.visual._mustRefresh = glyph.visual.HasPixels();
        glyph.visual_outline._mustRefresh = glyph.visual_outline.HasPixels();
        glyph.mustRefresh.store(true);
        return;
    }
    if (glyph.visual.HasPixels()) RefreshSpriteData(glyph.visual);
    if (glyph.visual_outline.HasPixels()) RefreshSpriteData(glyph.visual_outline);
}

// `visual`: the coverage with one transparent pixel on every side.
void MakeVisual(const TGlyphImage& image, char16_t character, TSprite& visual) {
    // A 10 by 12 coverage gives a 12 by 14 sprite. Every colour byte is white so the draw call's
    // tint decides the colour, and the alpha frame stays 0.
    const int w = image.Width + 2;
    const int h = image.Height + 2;
    ReserveSprite(w, h, visual);
    std::fill(visual.ColorData.begin(), visual.ColorData.end(), uint8_t{255});
    std::fill(visual.AlphaData.begin(), visual.AlphaData.end(), uint8_t{0});
    for (int y = 0; y < image.Height; ++y) {
        for (int x = 0; x < image.Width; ++x) {
            // Source pixel (x, y) lands at (x + 1, y + 1), inside the transparent frame.
            visual.AlphaData[static_cast<size_t>(y + 1) * w + (x + 1)] =
                image.Coverage[static_cast<size_t>(y) * image.Width + x];
        }
    }
    visual.NoAlphaMode = false;
    visual.m_Name = Utf16ToUtf8(std::u16string_view(&character, 1));
}

// `visual_outline`: two pixels larger on every side; each pixel takes the strongest coverage of
// the 3 x 3 pixels of `visual` around it.
void MakeOutline(const TSprite& visual, TSprite& outline) {
    // Outline pixel (x, y) sits over visual pixel (x - 2, y - 2). For x = 0, all three sampled
    // columns (-3..-1) lie outside, so the outermost ring is always transparent; a 12 by 14 visual
    // gives a 16 by 18 outline.
    const int w = visual.Width + 4;
    const int h = visual.Height + 4;
    ReserveSprite(w, h, outline);
    std::fill(outline.ColorData.begin(), outline.ColorData.end(), uint8_t{255});
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t strongest = 0;
            for (int dy = -1; dy <= 1; ++dy) {
                const int sy = y - 2 + dy;
                if (sy < 0 || sy >= visual.Height) continue;
                for (int dx = -1; dx <= 1; ++dx) {
                    const int sx = x - 2 + dx;
                    if (sx < 0 || sx >= visual.Width) continue;
                    strongest = std::max(
                        strongest, visual.AlphaData[static_cast<size_t>(sy) * visual.Width + sx]);
                }
            }
            outline.AlphaData[static_cast<size_t>(y) * w + x] = strongest;
        }
    }
    outline.NoAlphaMode = false;
    outline.m_Name = visual.m_Name + " outline";
}

// With 64 slots per page, index 130 is page 2, entry 2; the page must already have been allocated
// by getCharIndex.
TGlyph& SlotOf(TFont& font, int index) {
    return font.m_Pages[static_cast<size_t>(index / TFont::PAGE_SIZE)]
                       [static_cast<size_t>(index % TFont::PAGE_SIZE)];
}

}  // namespace

TFont::TFont() {
    // -1 in a direct slot means the code is not cached yet.
    for (auto& slot : m_DirectSlot) slot.store(-1, std::memory_order_relaxed);
}

TFont::~TFont() = default;

const TGlyph* TFont::Character(int index) const {
    // The acquire load pairs with the release store at the end of getCharIndex, so any slot below
    // the count is fully written. A -1 from a full cache gives null.
    if (index < 0 || index >= nbCharacters.load(std::memory_order_acquire)) return nullptr;
    return &m_Pages[static_cast<size_t>(index / PAGE_SIZE)][static_cast<size_t>(index % PAGE_SIZE)];
}

int TFont::FindCharacter(char16_t value) const {
    // Codes below 512 are answered from the table. Others scan the published slots in creation
    // order, so their cost grows with the number of characters cached.
    if (value < DIRECT_CODES) return m_DirectSlot[value].load(std::memory_order_acquire);
    const int count = nbCharacters.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i) {
        const auto& glyph =
            m_Pages[static_cast<size_t>(i / PAGE_SIZE)][static_cast<size_t>(i % PAGE_SIZE)];
        if (glyph.codeChar == value) return i;
    }
    return -1;
}

void LoadFontFromSource(std::unique_ptr<TGlyphSource> Source, int PointSize, uint8_t R, uint8_t G,
                        uint8_t B, int RefWidth, int RefHeight, int KernelShiftX, int KernelShiftY,
                        bool willUseOutline, TFont& Font) {
    // Freeing first lets a record that is already loaded be loaded again. With a null source the
    // metrics stay 0 and the name stays empty.
    FreeTTFFont(Font);
    // A zero reference size would divide by zero at every glyph.
    Font.ReferenceWidth = RefWidth > 0 ? RefWidth : 1024;
    Font.ReferenceHeight = RefHeight > 0 ? RefHeight : 768;
    Font.kernel = KernelShiftX;
    Font.kernely = KernelShiftY;
    Font.TTFSize = PointSize;
    Font.TTFFont = std::move(Source);
    const TFontMetrics metrics = Font.TTFFont ? Font.TTFFont->Metrics() : TFontMetrics{};
    Font.m_LineSkip = metrics.LineSkip;
    Font.m_Ascent = metrics.Ascent;
    Font.m_FontHeight = metrics.Height;
    Font.TTFAscent = metrics.Ascent + 1;
    Font.m_Name = Font.TTFFont ? Font.TTFFont->Name() : std::string();
    Font.isTTF = true;
    Font.makeOutline = willUseOutline;
    // Both colours start as (R, G, B); callers that want another highlight colour set it
    // afterwards.
    SetFontColor(R, G, B, Font);
    SetFontHighlightColor(R, G, B, Font);
}

void FreeTTFFont(TFont& Font) {
    try {
        Font.TTFFont.reset();
    } catch (...) {
        // Closing a face never stops a shut-down.
    }
    // This runs without m_CacheLock: the pages are freed outright and the count is set to 0, so no
    // other thread may be using the font meanwhile.
    for (auto& page : Font.m_Pages) page.reset();
    for (auto& slot : Font.m_DirectSlot) slot.store(-1, std::memory_order_relaxed);
    Font.nbCharacters.store(0);
    // The once-per-font log flags are reset, so a reloaded font reports again.
    Font.m_FullLogged = false;
    Font.m_MissingLogged = false;
    Font._CurrentCharHighlighted = false;
}

int getCharIndex(char16_t value, TFont& font, bool upLoadToVRAM) {
    int slot = font.FindCharacter(value);
    if (slot >= 0) {
        TGlyph& glyph = SlotOf(font, slot);
        // A pending upload is done only on the main thread and not while a render target is being
        // drawn; exchange(false) lets only one caller do it for each mark.
        if (upLoadToVRAM && glyph.mustRefresh.load(std::memory_order_relaxed) && OnMainThread() &&
            !GetRenderState().IsRenderingTarget && glyph.mustRefresh.exchange(false)) {
            UploadGlyph(glyph);
        }
        return slot;
    }
    // The font's lock serialises creation. The lookup is repeated under it because two threads can
    // miss the same character.
    std::lock_guard lock(font.m_CacheLock);
    slot = font.FindCharacter(value);  // another thread may have made it meanwhile
    if (slot >= 0) return slot;
    const int index = font.nbCharacters.load(std::memory_order_relaxed);
    // There are 5001 slots, indices 0..5000, in 79 pages of 64. The next new character returns -1,
    // and the error is logged once per font.
    if (index >= MAX_FONT_CHARACTERS) {
        if (!font.m_FullLogged) {
            font.m_FullLogged = true;
            Log.LogError("Glyph cache full (" + std::to_string(MAX_FONT_CHARACTERS) +
                             " characters) for font " + font.m_Name +
                             "; further new characters draw nothing",
                         "getCharIndex");
        }
        return -1;
    }
    auto& page = font.m_Pages[static_cast<size_t>(index / TFont::PAGE_SIZE)];
    // A page is allocated only when its first slot is needed.
    if (!page) page = std::make_unique<TGlyph[]>(TFont::PAGE_SIZE);
    generateTTFChar(value, font, index, upLoadToVRAM);
    // A glyph made while drawing into a target is uploaded again once the target is done.
    if (GetRenderState().IsRenderingTarget) SlotOf(font, index).mustRefresh.store(true);
    // The slot is filled before the direct entry and the count are stored, and the count is
    // published last with release, so readers never see an unfinished glyph.
    if (value < TFont::DIRECT_CODES) {
        font.m_DirectSlot[value].store(static_cast<int16_t>(index), std::memory_order_release);
    }
    font.nbCharacters.store(index + 1, std::memory_order_release);
    return index;
}

void generateTTFChar(char16_t character, TFont& font, int charIndex, bool upLoadToVRAM) {
    TGlyph& glyph = SlotOf(font, charIndex);
    glyph.codeChar = character;
    TGlyphImage image;
    // A null face and a character the face lacks both give a missing glyph; only the second case
    // is logged.
    if (!font.TTFFont || !font.TTFFont->Render(character, image)) {
        glyph.isMissing = true;
        if (font.TTFFont && !font.m_MissingLogged) {
            font.m_MissingLogged = true;
            Log.LogWarning("Font " + font.m_Name + " has no glyph for " + CodeText(character) +
                               "; characters it lacks draw nothing (logged once per font)",
                           "generateTTFChar");
        }
        return;
    }
    glyph.m_MinX = image.MinX;
    glyph.m_MaxX = image.MaxX;
    glyph.m_MinY = image.MinY;
    glyph.m_MaxY = image.MaxY;
    glyph.m_Advance = image.Advance;
    // deltaY is the bitmap's top above the baseline; the drawing code subtracts it from the
    // baseline to place the sprite.
    glyph.deltaX = image.MinX;
    glyph.deltaY = image.Top;
    // A glyph without ink (space, no-break space) advances as the face says; others by their
    // picture's width.
    const bool blank = image.Width == 0 || image.Height == 0;
    // For example, a picture 10 pixels wide advances 11, and a space whose face advance is 6
    // advances 7.
    glyph.advance = (blank ? image.Advance : image.Width) + 1;
    glyph.isBlank = blank;
    MakeVisual(image, character, glyph.visual);
    // The outline is built from the framed visual, and only for fonts loaded with willUseOutline.
    if (font.makeOutline) MakeOutline(glyph.visual, glyph.visual_outline);
    if (upLoadToVRAM) UploadGlyph(glyph);
}

void SetFontColor(uint8_t R, uint8_t G, uint8_t B, TFont& Font) {
    Font.FontR = R;
    Font.FontG = G;
    Font.FontB = B;
}

void SetFontHighlightColor(uint8_t R, uint8_t G, uint8_t B, TFont& Font) {
    Font.FontHR = R;
    Font.FontHG = G;
    Font.FontHB = B;
}
