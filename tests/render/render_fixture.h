/*
 * Provides what the renderer tests build on. SoftwareScreen installs a window-less software back
 * end of a given size and reads its buffer back as RGB. MakeFlatSprite and SetTexel fill a
 * sprite's colour and alpha data before it is uploaded. CountingBackend stands in for a device and
 * counts creations, uploads, releases and presents in static counters, which tests clear with
 * ResetCounts. A back end is removed by installing nullptr.
 */
#pragma once
// Shared set-up of the renderer tests: a window-less software back end of a given size and
// small sprites built pixel by pixel.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>

#include "platform/render/null_backend.h"
#include "platform/render/renderer.h"
#include "platform/render/software_backend.h"
#include "platform/render/sprite.h"

struct RGB {
    uint8_t r, g, b;
    bool operator==(const RGB&) const = default;
};

// The channels are cast to int so they print as numbers rather than characters.
inline std::ostream& operator<<(std::ostream& out, const RGB& c) {
    return out << "(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << ")";
}

class SoftwareScreen : public ::testing::Test {
  protected:
    // m_Backend keeps a raw pointer for reading pixels after InstallRenderBackend has taken
    // ownership; it is valid only until the next install.
    void Install(int width, int height) {
        auto backend = std::make_unique<TSoftwareBackend>(false);
        backend->ResizeScreen(width, height);
        m_Backend = backend.get();
        InstallRenderBackend(std::move(backend), width, height);
    }
    void SetUp() override { Install(16, 12); }
    void TearDown() override {
        // An open frame is ended before its back end is removed.
        if (IsRendering()) EndRendering();
        InstallRenderBackend(nullptr, 0, 0);
    }

    // Rows are Pitch bytes apart and pixels 3 bytes wide: with a pitch of 48, pixel (3, 3) starts
    // at 3 * 48 + 9 = 153. There is no bounds check.
    RGB Pixel(int x, int y) const {
        const uint8_t* p = m_Backend->Pixels() + y * m_Backend->Pitch() + x * 3;
        return {p[0], p[1], p[2]};
    }
    void Fill(RGB c) { ClearScreen(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f); }

    TSoftwareBackend* m_Backend = nullptr;
};

// A sprite of one colour and opacity.
inline void MakeFlatSprite(TSprite& sprite, int w, int h, RGB c, uint8_t alpha) {
    // ReserveSprite sizes the sprite to w by h; the loop then gives each pixel 3 colour bytes and
    // 1 alpha byte.
    ReserveSprite(w, h, sprite);
    for (int i = 0; i < w * h; ++i) {
        sprite.ColorData[i * 3] = c.r;
        sprite.ColorData[i * 3 + 1] = c.g;
        sprite.ColorData[i * 3 + 2] = c.b;
        sprite.AlphaData[i] = alpha;
    }
}

inline void SetTexel(TSprite& sprite, int x, int y, RGB c, uint8_t alpha) {
    // The index is row-major, counted in pixels: (2, 1) in a 4-wide sprite is 1 * 4 + 2 = 6.
    const int i = y * sprite.Width + x;
    sprite.ColorData[i * 3] = c.r;
    sprite.ColorData[i * 3 + 1] = c.g;
    sprite.ColorData[i * 3 + 2] = c.b;
    sprite.AlphaData[i] = alpha;
}

#include <atomic>
#include <thread>

// A back end without a device that counts what it is asked to do; `fail` refuses creation.
class CountingBackend : public TNullBackend {
  public:
    explicit CountingBackend(TRendererType type, bool fail = false)
        : TNullBackend(type), m_Fail(fail) {}

    // The requested size is recorded even when creation is refused; refusal returns false with
    // error text.
    bool Create(const TDisplayMode& mode, std::string& error) override {
        ++creates;
        width = mode.Width;
        height = mode.Height;
        if (m_Fail) error = "refused by the test";
        return !m_Fail;
    }
    void Present() override { ++presents; }
    bool UploadTexture(TSprite&) override {
        ++uploads;
        // Uploads made from any thread other than mainThread are counted separately as well.
        if (std::this_thread::get_id() != mainThread) ++offThreadUploads;
        return true;
    }
    void ReleaseTexture(TSprite&) override { ++releases; }
    // Targets are refused only while refuseTargets is set, and even then a back end of software
    // type accepts them.
    bool SetRenderTarget(TSprite&, bool) override { return !refuseTargets || Type() == tSoftware; }

    // The counters are static and shared by all instances, so they keep counting across the back
    // ends that device changes destroy and recreate.
    static inline std::atomic<int> creates{0};
    static inline std::atomic<int> uploads{0};
    static inline std::atomic<int> offThreadUploads{0};
    static inline std::atomic<int> releases{0};
    static inline std::atomic<int> presents{0};
    static inline std::thread::id mainThread = std::this_thread::get_id();
    // Hardware back ends refuse render targets (the software one always has them).
    static inline bool refuseTargets = false;
    // Called at the start of each test because the statics outlast each test; it also makes the
    // calling thread the main thread.
    static void ResetCounts() {
        refuseTargets = false;
        creates = uploads = offThreadUploads = releases = presents = 0;
        mainThread = std::this_thread::get_id();
    }
    // The size passed to the last Create.
    int width = 0;
    int height = 0;

  private:
    bool m_Fail;
};
