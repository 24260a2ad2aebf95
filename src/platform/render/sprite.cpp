// Sprite records, the registry and the memory side of loading; uploads go to the back end.

#include "platform/render/sprite.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <unordered_set>
#include <utility>

#include "platform/render/renderer.h"
#include "platform/render/renderer_internal.h"
#include "base/log.h"

namespace {

// Recursive: a device change walks the registry under it, and what it calls on the way
// (uploads, disposing work sprites) may take it again.
std::recursive_mutex& RegistryLock() {
    static std::recursive_mutex lock;
    return lock;
}

// Sprites that hold memory, by address. Guarded by graphicsCS.
std::unordered_set<TSprite*>& Registry() {
    static std::unordered_set<TSprite*> sprites;
    return sprites;
}

std::atomic<bool> threadSafeGfx{false};

void RegisterLocked(TSprite& sprite) {
    auto& registry = Registry();
    if (registry.count(&sprite) != 0) return;
    if (static_cast<int>(registry.size()) >= MAX_NUMBER_OF_SPRITES) {
        Log.LogError("Too many sprites, not registered:" + sprite.m_Name, "ReserveSprite");
        return;
    }
    registry.insert(&sprite);
}

void UnregisterLocked(TSprite& sprite) {
    Registry().erase(&sprite);
}

}  // namespace

std::recursive_mutex& graphicsCS() {
    return RegistryLock();
}

// The texture is released before the sprite leaves the registry, so the back end still sees a
// listed sprite while it releases.
TSprite::~TSprite() {
    if (isLoadedInVRAM) ReleaseSpriteTexture(*this);
    std::lock_guard lock(graphicsCS());
    UnregisterLocked(*this);
}

TSprite::TSprite(TSprite&& other) noexcept {
    *this = std::move(other);
}

// The sprite's own texture and registry entry are dropped first. Then every field is taken from
// `other`, which is left in the same empty state that `CreateSprite` produces. The life token is
// not assigned, so each object keeps its own.
TSprite& TSprite::operator=(TSprite&& other) noexcept {
    if (this == &other) return *this;
    if (isLoadedInVRAM) ReleaseSpriteTexture(*this);
    std::lock_guard lock(graphicsCS());
    UnregisterLocked(*this);
    ColorData = std::move(other.ColorData);
    AlphaData = std::move(other.AlphaData);
    Width = std::exchange(other.Width, 0);
    Height = std::exchange(other.Height, 0);
    NoAlphaMode = std::exchange(other.NoAlphaMode, false);
    OpenGLTextureIndex = std::exchange(other.OpenGLTextureIndex, -1);
    OpenGLTextureWidth = std::exchange(other.OpenGLTextureWidth, 0);
    OpenGLTextureHeight = std::exchange(other.OpenGLTextureHeight, 0);
    TextureBytes = std::exchange(other.TextureBytes, 0);
    isTarget = std::exchange(other.isTarget, false);
    _mustRefresh = std::exchange(other._mustRefresh, false);
    _mustDispose = std::exchange(other._mustDispose, false);
    m_Name = std::move(other.m_Name);
    isLoadedInVRAM = std::exchange(other.isLoadedInVRAM, false);
    // `erase` returns how many entries it removed, so this sprite inherits a registry entry only
    // when `other` held one.
    if (Registry().erase(&other) != 0) Registry().insert(this);
    // A moved-from vector is valid but its contents are unspecified; clearing it makes `other`
    // reliably empty.
    other.ColorData.clear();
    other.AlphaData.clear();
    return *this;
}

// Resets the sprite to a fresh, unregistered record with no texture and no pixels. The texture is
// released before the fields that describe it are cleared.
void CreateSprite(TSprite& Sprite) {
    if (Sprite.isLoadedInVRAM) ReleaseSpriteTexture(Sprite);
    {
        std::lock_guard lock(graphicsCS());
        UnregisterLocked(Sprite);
    }
    Sprite.ColorData.clear();
    Sprite.AlphaData.clear();
    Sprite.Width = Sprite.Height = 0;
    Sprite.NoAlphaMode = false;
    Sprite.OpenGLTextureIndex = -1;
    Sprite.OpenGLTextureWidth = Sprite.OpenGLTextureHeight = 0;
    Sprite.TextureBytes = 0;
    Sprite.isTarget = Sprite._mustRefresh = Sprite._mustDispose = false;
    Sprite.isLoadedInVRAM = false;
    Sprite.m_Name.clear();
}

// Negative sizes clamp to 0. Buffers are reallocated, zero-filled, only when the size changes or
// there are no pixels yet. For example, 64x32 gives 2048 pixels: 6144 colour bytes and 2048 alpha
// bytes. At the same size the old pixels, name and `NoAlphaMode` stay. The sprite is registered in
// every case, and the function always returns true, even when the registry is full.
bool ReserveSprite(int SpriteWidth, int SpriteHeight, TSprite& Sprite) {
    SpriteWidth = std::max(SpriteWidth, 0);
    SpriteHeight = std::max(SpriteHeight, 0);
    const bool sizeDiffers = Sprite.Width != SpriteWidth || Sprite.Height != SpriteHeight;
    if (sizeDiffers || Sprite.ColorData.empty()) {
        if (Sprite.isLoadedInVRAM) ReleaseSpriteTexture(Sprite);
        const size_t pixels = static_cast<size_t>(SpriteWidth) * static_cast<size_t>(SpriteHeight);
        Sprite.ColorData.assign(pixels * 3, 0);
        Sprite.AlphaData.assign(pixels, 0);
        Sprite.Width = SpriteWidth;
        Sprite.Height = SpriteHeight;
        Sprite.isTarget = false;
        Sprite._mustRefresh = false;
        Sprite._mustDispose = false;
        Sprite.isLoadedInVRAM = false;
    }
    std::lock_guard lock(graphicsCS());
    RegisterLocked(Sprite);
    return true;
}

void RefreshSpriteData(TSprite& Sprite) {
    // While the loading thread runs, the upload is only marked. `StopThreadSafeGfx` performs it
    // later.
    if (threadSafeGfx.load()) {
        std::lock_guard lock(graphicsCS());
        Sprite._mustRefresh = true;
        return;
    }
    RefreshSpriteDataDirect(Sprite);
}

void RefreshSpriteDataDirect(TSprite& Sprite) {
    // Sprites without pixels have nothing to upload.
    if (Sprite.ColorData.empty()) return;
    UploadSpriteTexture(Sprite);
}

void UpdateSpriteData(TSprite& Sprite, std::span<const uint8_t> sourceRGBA32Data) {
    const size_t pixels = static_cast<size_t>(Sprite.Width) * static_cast<size_t>(Sprite.Height);
    // The source must hold Width x Height x 4 bytes. For example, 320x240 needs 307200 bytes;
    // shorter input or an empty sprite leaves everything untouched.
    if (pixels == 0 || sourceRGBA32Data.size() < pixels * 4) return;
    if (Sprite.ColorData.size() < pixels * 3) return;
    // Only R, G and B are kept in memory and `AlphaData` is unchanged, but the back end receives
    // the full RGBA buffer.
    for (size_t i = 0; i < pixels; ++i) {
        Sprite.ColorData[i * 3] = sourceRGBA32Data[i * 4];
        Sprite.ColorData[i * 3 + 1] = sourceRGBA32Data[i * 4 + 1];
        Sprite.ColorData[i * 3 + 2] = sourceRGBA32Data[i * 4 + 2];
    }
    UpdateSpriteTexture(Sprite, sourceRGBA32Data.data());
}

bool DisposeSprite(TSprite& Sprite) {
    return DisposeSpriteDetailed(Sprite, true, true);
}

// The sprite leaves the registry whichever flags are given. So a sprite that keeps its pixels but
// is unlisted is skipped by device changes and by `getVRAMUsage`.
bool DisposeSpriteDetailed(TSprite& Sprite, bool doRemoveCoreData, bool doRemoveVRAMData) {
    Sprite._mustDispose = false;
    if (doRemoveCoreData) {
        Sprite.ColorData.clear();
        Sprite.ColorData.shrink_to_fit();
        Sprite.AlphaData.clear();
        Sprite.AlphaData.shrink_to_fit();
    }
    {
        std::lock_guard lock(graphicsCS());
        UnregisterLocked(Sprite);
    }
    if (doRemoveVRAMData && Sprite.isLoadedInVRAM) ReleaseSpriteTexture(Sprite);
    if (doRemoveVRAMData) Sprite.isLoadedInVRAM = false;
    return true;
}

void CopySprite(const TSprite& vSourceSprite, TSprite& vDestSprite) {
    // Reserving first sizes and registers the destination. The copied buffers then replace the
    // zeroed ones.
    ReserveSprite(vSourceSprite.Width, vSourceSprite.Height, vDestSprite);
    vDestSprite.ColorData = vSourceSprite.ColorData;
    vDestSprite.AlphaData = vSourceSprite.AlphaData;
    vDestSprite.NoAlphaMode = vSourceSprite.NoAlphaMode;
    vDestSprite.isTarget = vSourceSprite.isTarget;
    vDestSprite.m_Name = vSourceSprite.m_Name;
    RefreshSpriteData(vDestSprite);
}

// Doubling starts at 2, so 0 and 1 give 2, 64 gives 64 and 100 gives 128. The loop stops at 1<<30,
// which keeps `power` from overflowing `int`.
int GetNextPowerOf2(int Number) {
    int power = 2;
    while (power < Number && power < (1 << 30)) power *= 2;
    return power;
}

int64_t getVRAMUsage() {
    std::lock_guard lock(graphicsCS());
    int64_t total = 0;
    for (const TSprite* sprite : Registry()) {
        // Counts 4 bytes per pixel from each sprite's size, not its `TextureBytes`. For example,
        // 256x128 adds 131072.
        total += static_cast<int64_t>(sprite->Width) * sprite->Height * 4;
    }
    return total;
}

int GetRegisteredSpriteCount() {
    std::lock_guard lock(graphicsCS());
    return static_cast<int>(Registry().size());
}

void StartThreadSafeGfx() {
    threadSafeGfx.store(true);
}

bool IsThreadSafeGfxRunning() {
    return threadSafeGfx.load();
}

void StopThreadSafeGfx() {
    // The flag is cleared first, so refreshes requested from now on upload directly instead of
    // being marked.
    threadSafeGfx.store(false);
    std::vector<TSprite*> marked;
    {
        std::lock_guard lock(graphicsCS());
        for (TSprite* sprite : Registry()) {
            if (sprite->_mustRefresh) marked.push_back(sprite);
        }
    }
    // Uploads run after the lock is released, from a snapshot of the marked sprites.
    for (TSprite* sprite : marked) {
        sprite->_mustRefresh = false;
        RefreshSpriteDataDirect(*sprite);
    }
}

void ForEachRegisteredSprite(const std::function<void(TSprite&)>& visit) {
    // Under the lock for the whole walk: a loading thread fills and frees sprites under it too,
    // so no sprite changes or goes away while it is visited.
    std::lock_guard lock(graphicsCS());
    // The walk iterates a copy because `visit` may register or unregister sprites; the lock is
    // recursive, so that is allowed. The `count` check skips sprites that were removed during the
    // walk.
    std::vector<TSprite*> sprites(Registry().begin(), Registry().end());
    for (TSprite* sprite : sprites) {
        if (Registry().count(sprite) != 0) visit(*sprite);
    }
}
