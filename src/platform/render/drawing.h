#pragma once
// The drawing calls: sprites as textured quads and triangles at normalised positions over the
// game picture (x 0 left .. 1 right, y 0 top .. 1 bottom). All between BeginRendering and
// EndRendering. Alpha above 1 draws an opaque copy; negative alpha adds at that strength.

#include <cstdint>
#include <span>

#include "platform/render/sprite.h"

// A 4 by 4 row-major matrix in the 1024 by 768 pixel space (points are row vectors, translation
// in elements 12..14), as the scene toolkit's TMatrix stores it.
using TRenderMatrix = std::span<const float, 16>;

// Gives `sprite` the 2x2 opaque white picture used for outlines and flat colours.
void MakeWhiteSprite(TSprite& sprite);

void RenderSprite(float Left, float Top, float Width, float Height, float Alpha, bool Smoothed,
                  TSprite& Sprite);
// The scene-node form.
void RenderSprite(uint8_t vRed, uint8_t vGreen, uint8_t vBlue, float vLightness, float vAlpha,
                  bool vSmoothed, int vSourceW, int vSourceH, TRenderMatrix vWorldMatrix,
                  TSprite& vSprite, float vU1, float vV1, float vU2, float vV2, float vU3,
                  float vV3, float vU4, float vV4, bool vRenderBoundingBox);
void RenderSpriteColoured(float Left, float Top, float Width, float Height, float Alpha, uint8_t R,
                          uint8_t G, uint8_t B, bool Smoothed, TSprite& Sprite);
void RenderSpriteSubArea(float Left, float Top, float Width, float Height, int SrcLeft, int SrcTop,
                         int SrcWidth, int SrcHeight, float Alpha, bool FlipX, bool FlipY,
                         bool Smoothed, uint8_t RTint, uint8_t GTint, uint8_t BTint,
                         TSprite& Sprite);
void RenderRotatedSprite(float CenterLeft, float CenterTop, float Angle, float Width, float Height,
                         float Alpha, uint8_t RTint, uint8_t GTint, uint8_t BTint, bool Smoothed,
                         TSprite& Sprite);
void RenderRotatedSpriteArbitrary(float xA, float yA, float xB, float yB, float destX, float destY,
                                  float angle, float centerX, float centerY, float zoom,
                                  float alpha, bool flipX, bool flipY, bool Smoothed, uint8_t RTint,
                                  uint8_t GTint, uint8_t BTint, TSprite& Sprite);
void RenderRotatedSpriteArbitraryXY(float xA, float yA, float xB, float yB, float destX,
                                    float destY, float angle, float centerX, float centerY,
                                    float zoomX, float zoomY, float alpha, bool flipX, bool flipY,
                                    bool Smoothed, uint8_t RTint, uint8_t GTint, uint8_t BTint,
                                    TSprite& Sprite);
// The general quad; every other sprite call ends here.
void RenderStretchedSprite(float x1, float y1, float u1, float v1, float a1, float l1, float x2,
                           float y2, float u2, float v2, float a2, float l2, float x3, float y3,
                           float u3, float v3, float a3, float l3, float x4, float y4, float u4,
                           float v4, float a4, float l4, bool Smoothed, uint8_t RTint,
                           uint8_t GTint, uint8_t BTint, TSprite& Sprite);
void RenderTriangle(float x1, float y1, float z1, float u1, float v1, float l1, float a1, float x2,
                    float y2, float z2, float u2, float v2, float l2, float a2, float x3, float y3,
                    float z3, float u3, float v3, float l3, float a3, uint8_t RTint, uint8_t GTint,
                    uint8_t BTint, bool Smoothed, TSprite& Sprite);

// Batches: many quads of one sprite.
void BeginBatchDrawing(TSprite& vSprite, bool doAdditive);
void AddBatchedBlit(float x1, float y1, float u1, float v1, float a1, float l1, float x2, float y2,
                    float u2, float v2, float a2, float l2, float x3, float y3, float u3, float v3,
                    float a3, float l3, float x4, float y4, float u4, float v4, float a4, float l4,
                    uint8_t RTint, uint8_t GTint, uint8_t BTint);
void AddBatchedBlit(uint8_t vRed, uint8_t vGreen, uint8_t vBlue, float vLightness, float vAlpha,
                    int vSourceW, int vSourceH, TRenderMatrix vWorldMatrix, int vSpriteWidth,
                    int vSpriteHeight);
void AddBatchTriangle(float x1, float y1, float z1, float u1, float v1, float l1, float a1,
                      float x2, float y2, float z2, float u2, float v2, float l2, float a2,
                      float x3, float y3, float z3, float u3, float v3, float l3, float a3,
                      uint8_t RTint, uint8_t GTint, uint8_t BTint);
void EndBatchDrawing();

// Stencil masks (the software back end has none and ignores them).
void RenderSpriteToStencil(uint8_t vRed, uint8_t vGreen, uint8_t vBlue, float vLightness,
                           float vAlpha, bool vSmoothed, int vSourceW, int vSourceH,
                           TRenderMatrix vWorldMatrix, TSprite& vSprite);
