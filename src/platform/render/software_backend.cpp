// The software back end: window, frame buffer, render targets and presenting. The rasteriser
// and the blitter are in software_raster.cpp.

#include "platform/render/software_backend.h"

#include <SDL.h>
#include <immintrin.h>

#include <algorithm>
#include <cstring>

#include "platform/render/renderer.h"
#include "base/rounding.h"

namespace {

// One row of the 24-bit frame as 32-bit pixels A R G B (little-endian bytes B G R A), `alpha`
// in the top byte: what SDL_ConvertPixels writes for ARGB8888 (alpha 255) and for the X11
// window's RGB888 (0), eight pixels per step.
__attribute__((target("avx2"))) void RowTo32Avx2(const uint8_t* rgb, uint32_t* out, int width,
                                                 uint32_t alpha) {
    const __m256i order = _mm256_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1, 2,
                                           1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1);
    const __m256i top = _mm256_set1_epi32(static_cast<int>(alpha));
    int x = 0;
    // Each step reads 28 bytes from its first pixel: stop while they lie inside the row.
    for (; x + 10 <= width; x += 8) {
        const uint8_t* p = rgb + static_cast<ptrdiff_t>(x) * 3;
        const __m256i pixels =
            _mm256_setr_m128i(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x),
                            _mm256_or_si256(_mm256_shuffle_epi8(pixels, order), top));
    }
    for (; x < width; ++x) {
        const uint8_t* p = rgb + static_cast<ptrdiff_t>(x) * 3;
        out[x] = alpha | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
    }
}

void RowTo32(const uint8_t* rgb, uint32_t* out, int width, uint32_t alpha) {
    for (int x = 0; x < width; ++x) {
        const uint8_t* p = rgb + static_cast<ptrdiff_t>(x) * 3;
        out[x] = alpha | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
    }
}

}  // namespace

TSoftwareBackend::~TSoftwareBackend() {
    Destroy();
}

bool TSoftwareBackend::Create(const TDisplayMode& mode, std::string& error) {
    if (m_WithWindow) {
        // Our frame is already finished in memory: copy it to the window as it is. Left to
        // itself SDL would push every window frame through an OpenGL texture, which on a
        // machine without graphics hardware costs more than drawing the frame.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        Uint32 flags = SDL_WINDOW_SHOWN;
        if (mode.Fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        const int x = mode.XPos >= 0 ? mode.XPos : static_cast<int>(SDL_WINDOWPOS_CENTERED);
        const int y = mode.YPos >= 0 ? mode.YPos : static_cast<int>(SDL_WINDOWPOS_CENTERED);
        m_Window = SDL_CreateWindow(mode.Title.c_str(), x, y, mode.Width, mode.Height, flags);
        if (m_Window == nullptr) {
            error = std::string("SDL_CreateWindow: ") + SDL_GetError();
            return false;
        }
    }
    ResizeScreen(mode.Width, mode.Height);
    return true;
}

void TSoftwareBackend::Destroy() {
    if (m_Window != nullptr) {
        SDL_DestroyWindow(m_Window);
        m_Window = nullptr;
    }
    m_Screen.clear();
    m_Surface = nullptr;
    m_SurfaceAlpha = nullptr;
}

void TSoftwareBackend::ResizeScreen(int width, int height) {
    m_ScreenWidth = std::max(width, 0);
    m_ScreenHeight = std::max(height, 0);
    m_Screen.assign(static_cast<size_t>(m_ScreenWidth) * m_ScreenHeight * 3, 0);
    SelectScreenSurface();
    m_Clip = TPixelRect{0, 0, m_ScreenWidth - 1, m_ScreenHeight - 1};
}

void TSoftwareBackend::SelectScreenSurface() {
    m_Surface = m_Screen.data();
    m_SurfaceAlpha = nullptr;
    m_SurfaceWidth = m_ScreenWidth;
    m_SurfaceHeight = m_ScreenHeight;
    m_Pitch = m_ScreenWidth * 3;
    m_TargetAlpha = false;
}

void TSoftwareBackend::BeginFrame() {
    m_Locked = true;
}

void TSoftwareBackend::Present() {
    m_Locked = false;
    if (m_Window == nullptr || m_Screen.empty()) return;
    SDL_Surface* window = SDL_GetWindowSurface(m_Window);
    if (window == nullptr) return;
    ConvertFrameInto(window);
    SDL_UpdateWindowSurface(m_Window);
}

void TSoftwareBackend::ConvertFrameInto(SDL_Surface* target) {
    if (target == nullptr || m_Screen.empty()) return;
    const Uint32 format = target->format->format;
    if (target->w == m_ScreenWidth && target->h == m_ScreenHeight &&
        (format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888)) {
        // The usual window formats, converted here: SDL's general converter takes several times
        // as long. The bytes are those SDL_ConvertPixels writes.
        if (SDL_MUSTLOCK(target)) SDL_LockSurface(target);
        const uint32_t alpha = format == SDL_PIXELFORMAT_ARGB8888 ? 0xFF000000u : 0;
        static const bool avx2 = __builtin_cpu_supports("avx2");
        for (int y = 0; y < m_ScreenHeight; ++y) {
            const uint8_t* row = m_Screen.data() + static_cast<size_t>(y) * m_ScreenWidth * 3;
            auto* out = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(target->pixels) +
                                                    static_cast<ptrdiff_t>(y) * target->pitch);
            if (avx2) {
                RowTo32Avx2(row, out, m_ScreenWidth, alpha);
            } else {
                RowTo32(row, out, m_ScreenWidth, alpha);
            }
        }
        if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
        return;
    }
    if (target->w == m_ScreenWidth && target->h == m_ScreenHeight) {
        if (SDL_MUSTLOCK(target)) SDL_LockSurface(target);
        SDL_ConvertPixels(m_ScreenWidth, m_ScreenHeight, SDL_PIXELFORMAT_RGB24, m_Screen.data(),
                          m_ScreenWidth * 3, target->format->format, target->pixels, target->pitch);
        if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
        return;
    }
    SDL_Surface* frame =
        SDL_CreateRGBSurfaceWithFormatFrom(m_Screen.data(), m_ScreenWidth, m_ScreenHeight, 24,
                                           m_ScreenWidth * 3, SDL_PIXELFORMAT_RGB24);
    if (frame != nullptr) {
        SDL_BlitScaled(frame, nullptr, target, nullptr);
        SDL_FreeSurface(frame);
    }
}

void TSoftwareBackend::Clear(float r, float g, float b) {
    if (m_Surface == nullptr) return;
    const auto toByte = [](float value) {
        return static_cast<uint8_t>(std::clamp<int64_t>(lumora::Round(value * 255.0f), 0, 255));
    };
    const uint8_t rgb[3] = {toByte(r), toByte(g), toByte(b)};
    if (m_SurfaceHeight <= 0 || m_SurfaceWidth <= 0) return;
    // One row pixel by pixel, then whole-row copies of it.
    uint8_t* first = m_Surface;
    for (int x = 0; x < m_SurfaceWidth; ++x) std::memcpy(first + x * 3, rgb, 3);
    const size_t rowBytes = static_cast<size_t>(m_SurfaceWidth) * 3;
    for (int y = 1; y < m_SurfaceHeight; ++y) {
        std::memcpy(m_Surface + static_cast<size_t>(y) * m_Pitch, first, rowBytes);
    }
    if (m_SurfaceAlpha != nullptr) {
        std::memset(m_SurfaceAlpha, 0, static_cast<size_t>(m_SurfaceWidth) * m_SurfaceHeight);
    }
}

void TSoftwareBackend::SetClipRect(const TPixelRect& rect) {
    m_Clip = rect;
}

bool TSoftwareBackend::UploadTexture(TSprite& sprite) {
    // The rasteriser reads the memory copy directly: nothing to create.
    (void)sprite;
    return true;
}

void TSoftwareBackend::ReleaseTexture(TSprite& sprite) {
    (void)sprite;
}

void TSoftwareBackend::UpdateTexture(TSprite& sprite, const uint8_t* rgba) {
    (void)sprite;
    (void)rgba;
}

bool TSoftwareBackend::SetRenderTarget(TSprite& dest, bool blitAlpha) {
    if (!dest.HasPixels()) return false;
    m_Surface = dest.ColorData.data();
    m_SurfaceWidth = dest.Width;
    m_SurfaceHeight = dest.Height;
    m_Pitch = dest.Width * 3;
    m_TargetAlpha = blitAlpha && dest.AlphaData.size() >= static_cast<size_t>(dest.Width) *
                                                              static_cast<size_t>(dest.Height);
    m_SurfaceAlpha = m_TargetAlpha ? dest.AlphaData.data() : nullptr;
    return true;
}

void TSoftwareBackend::StopRenderTarget() {
    SelectScreenSurface();
}

void TSoftwareBackend::SetVideoFilter(bool showRed, bool showGreen, bool showBlue) {
    m_ShowRed = showRed;
    m_ShowGreen = showGreen;
    m_ShowBlue = showBlue;
}

bool TSoftwareBackend::ReadFrame(std::vector<uint8_t>& rgb, int& width, int& height) {
    if (m_Screen.empty()) return false;
    rgb = m_Screen;
    width = m_ScreenWidth;
    height = m_ScreenHeight;
    return true;
}
