#pragma once
// The frames of a visual: sprites it owns, or one sprite borrowed from someone else through a
// checked link (a borrowed sprite that its owner frees reads as no frame).

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/weak_ref.h"
#include "platform/render/sprite.h"

class TFrameSprite {
  public:
    std::vector<TSprite> m_Frames;
    int m_NumFrames = 0;
    bool m_IsUsingSpritePointer = false;
    TWeakRef<TSprite> m_SpritePointer;

    TFrameSprite() = default;
    // Frame k comes from vFolderPath + "\" + vAnimationName + (vStartNumber + k, at least
    // vNumDigits digits) + vFileType. With vRAMOnly nothing is uploaded.
    TFrameSprite(std::string_view vFolderPath, std::string_view vAnimationName, int vNumFrames,
                 std::string_view vFileType, int vStartNumber, int vNumDigits, bool vRAMOnly);
    // One frame, or none for an empty name.
    TFrameSprite(std::string_view vFileName, bool vRAMOnly);
    explicit TFrameSprite(TSprite* vSprite);
    // Frames made elsewhere (generated pictures, tests).
    explicit TFrameSprite(std::vector<TSprite> vFrames);
    TFrameSprite(const TFrameSprite&) = delete;
    TFrameSprite& operator=(const TFrameSprite&) = delete;

    // Owned frames are copied sprite by sprite; a borrowed sprite stays shared.
    std::unique_ptr<TFrameSprite> Clone() const;
    // The borrowed sprite whatever the index (null once it is gone), else frame vIndex; null out
    // of range.
    TSprite* GetFrame(int vIndex);
    void UnloadImageFromVRAM();
    void LoadImageIntoVRAM();

    // The file name of frame vIndex, as the loading constructor builds it.
    static std::string FrameFileName(std::string_view vFolderPath, std::string_view vAnimationName,
                                     int vNumber, int vNumDigits, std::string_view vFileType);
};
