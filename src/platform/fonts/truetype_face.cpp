// The font library (SDL2_ttf over FreeType): starting and stopping it, faces opened from data
// files or from the built-in face, and one glyph rendered and cut to its ink.

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "base/log.h"
#include "base/text.h"
#include "platform/archive/packer.h"
#include "platform/fonts/fonts.h"

// The built-in face: DejaVu Sans Bold, copied into the program when it is built, so that text
// still draws when the data's fonts are missing or broken.
extern "C" const unsigned char lumora_builtin_face[];
extern "C" const unsigned char lumora_builtin_face_end[];
__asm__(
    ".pushsection .rodata\n"
    ".balign 16\n"
    ".global lumora_builtin_face\n"
    "lumora_builtin_face:\n"
    ".incbin \"" LUMORA_BUILTIN_FONT
    "\"\n"
    ".global lumora_builtin_face_end\n"
    "lumora_builtin_face_end:\n"
    ".popsection\n");

namespace {

class TTrueTypeFace;

// The font library is not safe to use from two threads at once: every call goes under this lock,
// which also guards the set of open faces.
struct TFontLibrary {
    std::mutex lock;
    bool started = false;
    std::set<TTrueTypeFace*> faces;
};

// Never destroyed: faces held by other static objects close through it at exit, in whatever
// order the statics go.
TFontLibrary& Library() {
    static TFontLibrary* const library = new TFontLibrary;
    return *library;
}

bool StartLocked() {
    auto& library = Library();
    if (library.started) return true;
    if (TTF_Init() != 0) {
        Log.LogError(std::string("Unable to start the font library: ") + TTF_GetError(),
                     "InitTTFEngine");
        return false;
    }
    library.started = true;
    return true;
}

using TFontBytes = std::shared_ptr<const std::vector<uint8_t>>;

class TTrueTypeFace : public TGlyphSource {
  public:
    TTrueTypeFace(TTF_Font* face, std::string name, TFontBytes bytes)
        : m_Face(face), m_Name(std::move(name)), m_Bytes(std::move(bytes)) {
        Library().faces.insert(this);
        m_Metrics.Ascent = TTF_FontAscent(face);
        m_Metrics.Descent = TTF_FontDescent(face);
        m_Metrics.Height = TTF_FontHeight(face);
        m_Metrics.LineSkip = TTF_FontLineSkip(face);
    }
    ~TTrueTypeFace() override {
        std::lock_guard lock(Library().lock);
        CloseLocked();
        Library().faces.erase(this);
    }

    // The library is stopping: the face goes now, the object stays without it.
    void CloseLocked() {
        if (m_Face != nullptr) TTF_CloseFont(m_Face);
        m_Face = nullptr;
    }

    TFontMetrics Metrics() const override { return m_Metrics; }
    std::string Name() const override { return m_Name; }

    bool Render(char16_t character, TGlyphImage& image) override {
        std::lock_guard lock(Library().lock);
        if (m_Face == nullptr || TTF_GlyphIsProvided32(m_Face, character) == 0) return false;
        if (TTF_GlyphMetrics32(m_Face, character, &image.MinX, &image.MaxX, &image.MinY,
                               &image.MaxY, &image.Advance) != 0) {
            return false;
        }
        SDL_Surface* surface = TTF_RenderGlyph32_Shaded(
            m_Face, character, SDL_Color{255, 255, 255, 255}, SDL_Color{0, 0, 0, 255});
        if (surface == nullptr) return false;
        CutToInk(*surface, image);
        SDL_FreeSurface(surface);
        return true;
    }

  private:
    // The library renders a glyph on a full line (baseline at the ascent's row); the cache wants
    // the tight picture of its ink and how far its top lies above the baseline.
    void CutToInk(SDL_Surface& surface, TGlyphImage& image) const {
        const SDL_Palette* palette = surface.format->palette;
        const auto coverage = [&](int x, int y) -> uint8_t {
            const uint8_t index =
                static_cast<const uint8_t*>(surface.pixels)[y * surface.pitch + x];
            return palette != nullptr && index < palette->ncolors ? palette->colors[index].r
                                                                  : index;
        };
        int left = surface.w, right = -1, top = surface.h, bottom = -1;
        for (int y = 0; y < surface.h; ++y) {
            for (int x = 0; x < surface.w; ++x) {
                if (coverage(x, y) == 0) continue;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
        image.Coverage.clear();
        if (right < left) {
            image.Width = image.Height = image.Top = 0;
            return;
        }
        image.Width = right - left + 1;
        image.Height = bottom - top + 1;
        image.Top = m_Metrics.Ascent - top;
        image.Coverage.resize(static_cast<size_t>(image.Width) * image.Height);
        for (int y = 0; y < image.Height; ++y) {
            for (int x = 0; x < image.Width; ++x) {
                image.Coverage[static_cast<size_t>(y) * image.Width + x] =
                    coverage(left + x, top + y);
            }
        }
    }

    TTF_Font* m_Face;
    std::string m_Name;
    TFontBytes m_Bytes;  // the file, read once: glyphs are read from memory, not with seeks
    TFontMetrics m_Metrics;
};

// Font files in memory by data name, shared by the faces opened from them (the font bank opens
// the same few files at many sizes).
TFontBytes ReadFontFile(const std::string& dataName) {
    static std::mutex lock;
    static std::map<std::string, std::weak_ptr<const std::vector<uint8_t>>> files;
    const std::string key = lumora::UpperCase1252(dataName);
    std::lock_guard guard(lock);
    if (TFontBytes shared = files[key].lock()) return shared;
    const std::string path = pck_LoadFile(dataName, true);
    if (path.empty()) return nullptr;
    std::ifstream in(path, std::ios::binary);
    auto bytes = std::make_shared<std::vector<uint8_t>>(std::istreambuf_iterator<char>(in),
                                                        std::istreambuf_iterator<char>());
    pck_EndFile(path);
    files[key] = bytes;
    return bytes;
}

int StyleFlags(bool isBold, bool isItalic, bool isUnderline) {
    int style = 0;
    if (isBold) style |= TTF_STYLE_BOLD;
    if (isItalic) style |= TTF_STYLE_ITALIC;
    if (isUnderline) style |= TTF_STYLE_UNDERLINE;
    return style;
}

// Opens a face from bytes in memory that stay alive as long as `keep`; null when the bytes are
// not a font.
std::unique_ptr<TGlyphSource> OpenFace(const uint8_t* data, size_t size, TFontBytes keep,
                                       int pointSize, int style, const std::string& name) {
    std::lock_guard lock(Library().lock);
    if (data == nullptr || size == 0 || size > INT32_MAX || !StartLocked()) return nullptr;
    SDL_RWops* stream = SDL_RWFromConstMem(data, static_cast<int>(size));
    if (stream == nullptr) return nullptr;
    TTF_Font* face = TTF_OpenFontRW(stream, 1, std::max(pointSize, 1));
    if (face == nullptr) return nullptr;
    TTF_SetFontStyle(face, style);
    return std::make_unique<TTrueTypeFace>(face, name, std::move(keep));
}

}  // namespace

void InitTTFEngine() {
    std::lock_guard lock(Library().lock);
    StartLocked();
}

void EndTTFEngine() {
    auto& library = Library();
    std::lock_guard lock(library.lock);
    if (!library.started) return;
    // A face still open would outlive the library that frees it.
    for (TTrueTypeFace* face : library.faces) face->CloseLocked();
    TTF_Quit();
    library.started = false;
}

std::unique_ptr<TGlyphSource> OpenBuiltInFace(int PointSize, int Style) {
    const auto size = static_cast<size_t>(lumora_builtin_face_end - lumora_builtin_face);
    return OpenFace(lumora_builtin_face, size, nullptr, PointSize, Style, "built-in font");
}

void LoadTTFFont(std::string_view Filename, int PointSize, uint8_t R, uint8_t G, uint8_t B,
                 int RefWidth, int RefHeight, int KernelShiftX, int KernelShiftY, bool isBold,
                 bool isItalic, bool isUnderline, bool willUseOutline, TFont& Font) {
    const std::string name(Filename);
    const int style = StyleFlags(isBold, isItalic, isUnderline);
    const TFontBytes bytes = ReadFontFile(name);
    std::unique_ptr<TGlyphSource> face;
    if (bytes) face = OpenFace(bytes->data(), bytes->size(), bytes, PointSize, style, name);
    if (!face) {
        Log.LogError("Font " + name + (bytes ? " is not a usable font" : " is missing") +
                         ", the built-in font stands in",
                     "LoadTTFFont");
        face = OpenBuiltInFace(PointSize, style);
    }
    LoadFontFromSource(std::move(face), PointSize, R, G, B, RefWidth, RefHeight, KernelShiftX,
                       KernelShiftY, willUseOutline, Font);
    if (Font.TTFFont) Font.m_Name = name;
}
