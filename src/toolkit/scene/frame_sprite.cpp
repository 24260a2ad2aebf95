/*
 * Holds an animation's frames as sprites, either owning a vector of frames or pointing at one
 * sprite it does not load. FrameFileName builds each frame's path from folder, name, zero-padded
 * number and file type, and LoadFrame loads the file either into RAM only or as a PNG or JPG with
 * alpha. In pointer mode, GetFrame ignores the index, the VRAM calls do nothing, and Clone's copy
 * points at the same sprite.
 */
#include "toolkit/scene/frame_sprite.h"

#include <algorithm>
#include <charconv>

namespace {
void LoadFrame(std::string_view vFileName, bool vRAMOnly, TSprite& vSprite) {
    if (vRAMOnly)
        LoadSpriteWithoutRefreshing(vFileName, {}, vSprite);
    else
        LoadSpritePNGorJPGWithAlpha(vFileName, vSprite);
}
}  // namespace

std::string TFrameSprite::FrameFileName(std::string_view vFolderPath,
                                        std::string_view vAnimationName, int vNumber,
                                        int vNumDigits, std::string_view vFileType) {
    std::string name(vFolderPath);
    // A backslash is added only when the folder is empty or lacks one, so "anim" and "anim\" both
    // give "anim\walk...".
    if (name.empty() || name.back() != '\\') name += '\\';
    name += vAnimationName;
    char digits[16];
    // Digits come from the magnitude, with the sign put before the padding: folder "anim", name
    // "walk", number -7, 3 digits, ".png" gives "anim\walk-007.png".
    const auto [end, ec] =
        std::to_chars(digits, digits + sizeof digits, vNumber < 0 ? -vNumber : vNumber);
    const int written = ec == std::errc() ? static_cast<int>(end - digits) : 0;
    if (vNumber < 0) name += '-';
    // Padding is capped at 16 and never negative, so a number with more digits than vNumDigits is
    // written in full.
    name.append(static_cast<size_t>(std::max(0, std::min(vNumDigits, 16) - written)), '0');
    name.append(digits, static_cast<size_t>(written));
    name += vFileType;
    return name;
}

TFrameSprite::TFrameSprite(std::string_view vFolderPath, std::string_view vAnimationName,
                           int vNumFrames, std::string_view vFileType, int vStartNumber,
                           int vNumDigits, bool vRAMOnly) {
    // A negative count loads nothing and leaves zero frames.
    const int count = std::max(0, vNumFrames);
    m_Frames.resize(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k)
        LoadFrame(
            FrameFileName(vFolderPath, vAnimationName, vStartNumber + k, vNumDigits, vFileType),
            vRAMOnly, m_Frames[static_cast<size_t>(k)]);
    m_NumFrames = count;
}

TFrameSprite::TFrameSprite(std::string_view vFileName, bool vRAMOnly) {
    // An empty name yields a sprite with no frames.
    if (vFileName.empty()) return;
    m_Frames.resize(1);
    LoadFrame(vFileName, vRAMOnly, m_Frames[0]);
    m_NumFrames = 1;
}

TFrameSprite::TFrameSprite(TSprite* vSprite)
    : m_NumFrames(vSprite ? 1 : 0),
      m_IsUsingSpritePointer(vSprite != nullptr),
      m_SpritePointer(vSprite) {}

TFrameSprite::TFrameSprite(std::vector<TSprite> vFrames)
    : m_Frames(std::move(vFrames)), m_NumFrames(static_cast<int>(m_Frames.size())) {}

std::unique_ptr<TFrameSprite> TFrameSprite::Clone() const {
    if (m_IsUsingSpritePointer) {
        auto copy = std::make_unique<TFrameSprite>();
        copy->m_IsUsingSpritePointer = true;
        copy->m_SpritePointer = m_SpritePointer;
        copy->m_NumFrames = m_NumFrames;
        return copy;
    }
    std::vector<TSprite> frames(m_Frames.size());
    for (size_t i = 0; i < m_Frames.size(); ++i) CopySprite(m_Frames[i], frames[i]);
    return std::make_unique<TFrameSprite>(std::move(frames));
}

TSprite* TFrameSprite::GetFrame(int vIndex) {
    // The pointed-at sprite is returned whatever vIndex is.
    if (m_IsUsingSpritePointer) return m_SpritePointer.Get();
    if (vIndex < 0 || vIndex >= static_cast<int>(m_Frames.size())) return nullptr;
    return &m_Frames[static_cast<size_t>(vIndex)];
}

void TFrameSprite::UnloadImageFromVRAM() {
    if (m_IsUsingSpritePointer) return;
    for (auto& frame : m_Frames) DisposeSpriteDetailed(frame, false, true);
}

void TFrameSprite::LoadImageIntoVRAM() {
    if (m_IsUsingSpritePointer) return;
    for (auto& frame : m_Frames) RefreshSpriteData(frame);
}
