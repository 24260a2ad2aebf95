// Loading images into sprites: data name -> file -> decoded pixels -> the sprite's memory copy.

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <memory>
#include <string>

#include "base/log.h"
#include "platform/archive/packer.h"
#include "platform/render/renderer.h"
#include "platform/render/sprite.h"

namespace {

struct SurfaceDeleter {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// Through the archive: loose folders first, then data.pak, letter case ignored.
std::string DefaultResolve(std::string_view dataName) {
    return pck_LoadFile(std::string(dataName));
}

TDataNameResolver& Resolver() {
    static TDataNameResolver resolver = DefaultResolve;
    return resolver;
}

std::string UpperExtension(std::string_view name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return {};
    std::string ext(name.substr(dot + 1));
    const auto notSpace = [](unsigned char c) { return c != ' ' && c != '\t'; };
    ext.erase(ext.begin(), std::find_if(ext.begin(), ext.end(), notSpace));
    ext.erase(std::find_if(ext.rbegin(), ext.rend(), notSpace).base(), ext.end());
    for (char& c : ext) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return ext;
}

SurfacePtr Decode(const std::string& path) {
    if (path.empty()) return nullptr;
    return SurfacePtr(IMG_Load(path.c_str()));
}

bool HasOwnAlpha(const SDL_Surface& surface) {
    if (surface.format->BytesPerPixel == 4 && surface.format->Amask != 0) return true;
    return SDL_HasColorKey(const_cast<SDL_Surface*>(&surface)) == SDL_TRUE;
}

// Copies the colour (and, when present, the image's own alpha) into the sprite.
bool FillFromColour(SDL_Surface& colour, TSprite& sprite, bool& alphaFilled) {
    const bool ownAlpha = HasOwnAlpha(colour);
    SurfacePtr rgba(SDL_ConvertSurfaceFormat(&colour, SDL_PIXELFORMAT_RGBA32, 0));
    if (!rgba) return false;
    const int w = sprite.Width;
    const int h = sprite.Height;
    for (int y = 0; y < h; ++y) {
        const auto* row = static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch;
        for (int x = 0; x < w; ++x) {
            const size_t i = static_cast<size_t>(y) * w + x;
            sprite.ColorData[i * 3] = row[x * 4];
            sprite.ColorData[i * 3 + 1] = row[x * 4 + 1];
            sprite.ColorData[i * 3 + 2] = row[x * 4 + 2];
            if (ownAlpha) sprite.AlphaData[i] = row[x * 4 + 3];
        }
    }
    alphaFilled = ownAlpha;
    return true;
}

// Opacity from a separate image: its palette index when 8-bit, else its first byte per pixel.
bool FillFromAlphaImage(SDL_Surface& alpha, TSprite& sprite) {
    if (alpha.w != sprite.Width || alpha.h != sprite.Height) return false;
    if (SDL_MUSTLOCK(&alpha) && SDL_LockSurface(&alpha) != 0) return false;
    const int bpp = alpha.format->BytesPerPixel;
    for (int y = 0; y < sprite.Height; ++y) {
        const auto* row = static_cast<const uint8_t*>(alpha.pixels) + y * alpha.pitch;
        for (int x = 0; x < sprite.Width; ++x) {
            sprite.AlphaData[static_cast<size_t>(y) * sprite.Width + x] = row[x * bpp];
        }
    }
    if (SDL_MUSTLOCK(&alpha)) SDL_UnlockSurface(&alpha);
    return true;
}

bool IsRefusedName(std::string_view name) {
    return name.empty() || name == "nil" || name == ".jpg";
}

bool LoadPixels(std::string_view ColorFilename, std::string_view AlphaFilename, TSprite& Sprite);

// A missing ".png" falls back to the JPEG pair: name + ".jpg" and name + "_a.jpg".
bool LoadJpegFallback(std::string_view ColorFilename, TSprite& Sprite) {
    const std::string base(ColorFilename.substr(0, ColorFilename.find('.')));
    return LoadPixels(base + ".jpg", base + "_a.jpg", Sprite);
}

bool LoadPixels(std::string_view ColorFilename, std::string_view AlphaFilename, TSprite& Sprite) {
    if (IsRefusedName(ColorFilename)) {
        Log.LogError("error loading image:" + std::string(ColorFilename), "LoadSprite");
        return false;
    }
    const std::string ext = UpperExtension(ColorFilename);
    // Only the name resolution needs the lock: decoding stays outside it so that several
    // threads can decode pictures at once.
    std::unique_lock lock(graphicsCS());
    const std::string colourPath = Resolver()(ColorFilename);
    const std::string alphaPath = AlphaFilename.empty() ? std::string() : Resolver()(AlphaFilename);
    lock.unlock();
    if (ext == "PNG" && colourPath.empty()) return LoadJpegFallback(ColorFilename, Sprite);
    SurfacePtr colour = Decode(colourPath);
    SurfacePtr alpha;
    if (!AlphaFilename.empty()) alpha = Decode(alphaPath);
    if (!colour) {
        Log.LogError("error loading image:" + std::string(ColorFilename), "LoadSprite");
        return false;
    }

    // Reserved and filled under the lock: a device change walking the registry never meets a
    // sprite half filled by the loading thread.
    std::lock_guard fill(graphicsCS());
    Sprite.m_Name = std::string(ColorFilename);
    ReserveSprite(colour->w, colour->h, Sprite);
    bool alphaFilled = false;
    if (!FillFromColour(*colour, Sprite, alphaFilled)) {
        Log.LogError("error loading image:" + std::string(ColorFilename), "LoadSprite");
        return false;
    }
    // Only a picture with neither its own alpha channel nor an alpha picture (a JPEG alone) is
    // drawn without alpha; textures of every other picture carry it.
    Sprite.NoAlphaMode = AlphaFilename.empty() && !alphaFilled;
    if (alphaFilled) return true;
    if (!AlphaFilename.empty()) {
        if (alpha && FillFromAlphaImage(*alpha, Sprite)) return true;
        // A missing or mismatched alpha image must not read past its pixels: opaque instead.
        Log.LogWarning(
            "alpha image missing or of another size, drawn opaque:" + std::string(AlphaFilename),
            "LoadSprite");
        std::fill(Sprite.AlphaData.begin(), Sprite.AlphaData.end(), uint8_t{255});
        return true;
    }
    const bool transparentSquare = Sprite.Width == 1024 && Sprite.Height == 1024;
    std::fill(Sprite.AlphaData.begin(), Sprite.AlphaData.end(),
              transparentSquare ? uint8_t{0} : uint8_t{255});
    return true;
}

}  // namespace

void SetSpriteFileResolver(TDataNameResolver resolver) {
    std::lock_guard lock(graphicsCS());
    Resolver() = resolver ? std::move(resolver) : TDataNameResolver(DefaultResolve);
}

bool LoadSpriteWithoutRefreshing(std::string_view ColorFilename, std::string_view AlphaFilename,
                                 TSprite& Sprite) {
    // Runs on loading threads and never touches the device, so a failure here is the file's,
    // not the renderer's: it is logged and the renderer is left alone.
    try {
        return LoadPixels(ColorFilename, AlphaFilename, Sprite);
    } catch (const std::exception& error) {
        Log.LogError(std::string("Error Loading Sprite without refreshing:") + error.what() + ":" +
                         std::string(ColorFilename),
                     "LoadSpriteWithoutRefreshing");
        return false;
    }
}

bool LoadSprite(std::string_view ColorFilename, std::string_view AlphaFilename, TSprite& Sprite) {
    try {
        // A file that could not be loaded is reported as such, not as success.
        if (!LoadPixels(ColorFilename, AlphaFilename, Sprite)) return false;
        RefreshSpriteData(Sprite);
        return true;
    } catch (const std::exception& error) {
        if (IsThreadSafeGfxRunning()) return false;
        Log.LogError(std::string("Error Loading Sprite:") + error.what() +
                         ",Reinitializing renderer in SOFTWARE",
                     "LoadSprite");
        RestoreRenderer();
        return false;
    }
}

bool LoadSpritePNGorJPGWithAlpha(std::string_view PNGFilename, TSprite& Sprite) {
    return LoadSprite(PNGFilename, {}, Sprite);
}
