#pragma once
// Sprites: every picture the game shows. A sprite keeps its pixels in memory for its whole life
// and, while a device exists, a texture made from them; the registry lists every sprite that
// holds memory so that a device change can drop and re-create all textures without the callers
// reloading anything.

#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/weak_ref.h"

enum TRendererType : int {
    tNone = 0,
    tOpenGL = 1,
    tSoftware = 2,
    tDirect3D7 = 3,
    tDirect3D9 = 4,
};

inline constexpr int MAX_NUMBER_OF_SPRITES = 10000;
inline constexpr int VRAM_LIMIT_SWAP_LOW_COLOR_MODE = 24;  // megabytes
inline constexpr int TEXTURE_SIZE_MINI_HARD = 1024;
inline constexpr int HARDWARE_RESET_WAIT = 30;  // seconds
inline constexpr int DEFAULT_MAX_TRIS_IN_BATCH = 1000;

// Blend modes of the scene nodes.
inline constexpr int RENDER_NOALPHA = 0;
inline constexpr int RENDER_ALPHABLEND = 1;
inline constexpr int RENDER_ALPHABLEND_TINT = 2;
inline constexpr int RENDER_ADDITIVEALPHA = 3;
inline constexpr int RENDER_ADDITIVEALPHA_TINT = 4;

// One picture. The caller owns the record; the renderer owns the texture it refers to. A sprite
// that holds memory is listed in the registry by address: moving it keeps the listing right,
// destroying it disposes it.
struct TSprite {
    std::vector<uint8_t> ColorData;  // Width x Height x 3, rows top to bottom, R G B
    std::vector<uint8_t> AlphaData;  // Width x Height, 0 transparent .. 255 opaque
    int Width = 0;
    int Height = 0;
    bool NoAlphaMode = false;
    // Texture of the hardware back ends (a GL texture name); -1 when none.
    int OpenGLTextureIndex = -1;
    int OpenGLTextureWidth = 0;
    int OpenGLTextureHeight = 0;
    // Bytes this sprite's texture adds to the video-memory count.
    int64_t TextureBytes = 0;
    bool isTarget = false;
    bool _mustRefresh = false;
    bool _mustDispose = false;
    std::string m_Name;
    bool isLoadedInVRAM = false;

    TSprite() = default;
    ~TSprite();
    // For checked links (TWeakRef<TSprite>) from those who show a sprite they do not own.
    const TLifeToken& GetLifeToken() const { return m_LifeToken; }
    TSprite(const TSprite&) = delete;
    TSprite& operator=(const TSprite&) = delete;
    TSprite(TSprite&& other) noexcept;
    TSprite& operator=(TSprite&& other) noexcept;

    bool HasPixels() const { return !ColorData.empty() && Width > 0 && Height > 0; }

  private:
    TLifeToken m_LifeToken;
};

// The registry lock: file resolution, image decoding and registry changes run under it.
std::recursive_mutex& graphicsCS();

void CreateSprite(TSprite& Sprite);
bool ReserveSprite(int SpriteWidth, int SpriteHeight, TSprite& Sprite);
bool LoadSprite(std::string_view ColorFilename, std::string_view AlphaFilename, TSprite& Sprite);
bool LoadSpriteWithoutRefreshing(std::string_view ColorFilename, std::string_view AlphaFilename,
                                 TSprite& Sprite);
bool LoadSpritePNGorJPGWithAlpha(std::string_view PNGFilename, TSprite& Sprite);
void RefreshSpriteData(TSprite& Sprite);
void RefreshSpriteDataDirect(TSprite& Sprite);
// Replaces the texture contents from 32-bit RGBA pixels of the sprite's size (video frames).
void UpdateSpriteData(TSprite& Sprite, std::span<const uint8_t> sourceRGBA32Data);
bool DisposeSprite(TSprite& Sprite);
bool DisposeSpriteDetailed(TSprite& Sprite, bool doRemoveCoreData, bool doRemoveVRAMData);
void CopySprite(const TSprite& vSourceSprite, TSprite& vDestSprite);
int GetNextPowerOf2(int Number);
// Bytes: Width x Height x 4 summed over the registered sprites.
int64_t getVRAMUsage();
int GetRegisteredSpriteCount();

// While the loading thread runs, uploads are only marked and done later on the main thread.
void StartThreadSafeGfx();
void StopThreadSafeGfx();
bool IsThreadSafeGfxRunning();

// Turns a data name ("data\Art\x.png") into a readable file path, or "" when there is none.
// The default goes through the data archive (pck_LoadFile); tests may install their own.
using TDataNameResolver = std::function<std::string(std::string_view dataName)>;
void SetSpriteFileResolver(TDataNameResolver resolver);

// Calls `visit` for every sprite registered when the call starts.
void ForEachRegisteredSprite(const std::function<void(TSprite&)>& visit);
