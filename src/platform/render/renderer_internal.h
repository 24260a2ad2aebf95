#pragma once
// Between the sprite registry, the drawing calls and the device: not for callers outside the
// renderer.

#include <cstdint>

#include "platform/render/sprite.h"

// Creates or replaces the sprite's texture on the current back end and counts its bytes.
void UploadSpriteTexture(TSprite& sprite);
// Drops the sprite's texture (unless a device change is under way) and uncounts its bytes.
void ReleaseSpriteTexture(TSprite& sprite);
void UpdateSpriteTexture(TSprite& sprite, const uint8_t* rgba);
// True between BeginRendering and EndRendering with a device present.
bool IsRenderingActive();
