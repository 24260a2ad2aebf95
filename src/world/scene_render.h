#pragma once
// Scene rendering: a location of the live screen set composed from its three layers
// (background tiles, main painting, foreground) and its items in z-order, the moving
// transitions between two locations (slides, fade, zoom through a render target), the hover
// glow, the cursor that matches the item under the mouse, straight lines, and the debug overlay
// of item names and collision outlines. Everything goes through the renderer in the 1024 x 768
// reference frame with normalised positions. Main thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "world/level_records.h"

struct TSprite;

inline constexpr int VIEW_DISPLAY_MASK = LENS_NORMAL;

extern bool renderBackground;
extern bool renderForeground;
extern bool m_MouseCursorVisible;
// Paints item names and collision outlines over the scene (developer flag; see README).
extern bool showSceneDebugOverlay;

// The eased progress of a moving transition for `movingCoef` = c.
float TransitionEase(int transitionMoveType, float c);

void RenderScene(int displayMask);
void RenderLayer(int layerID, int locID, float xview, float yview, int displayMask, bool showItems);

// (z, item) pairs of one layer; QuickSortItems orders them highest z first, leaving equal z in
// the order this procedure leaves them (which decides which of two equal items is on top).
using TZOrderList = std::vector<std::pair<int, int>>;
void QuickSortItems(TZOrderList& list, int lo, int hi);

void RenderItem(int itemID, int animationID, int frameID, float xscreen, float yscreen,
                float anglescreen, float zoomScreenX, float zoomScreenY, float alphaScreen,
                uint8_t r, uint8_t g, uint8_t b);

// Straight line between two normalised points, `LineSegment` stretched and rotated.
void DrawLine(float xStart, float yStart, float xEnd, float yEnd, uint8_t r, uint8_t g, uint8_t b,
              float alpha);

// The cursor for the item under the mouse (or the pointer), with the held inventory item.
void RenderCursorAndLens();
void RenderItemCursor(int cursorID);
void SetCursorVisible(bool visible);
// Releases the current location's main picture when it is loaded on demand.
void PurgeOnDemandVisuals();
// Item names and collision outlines of the current location.
void RenderSceneDebugOverlay();
// Makes every debug outline (item shapes, scene-node collision volumes, markers) draw through
// DrawLine, so that it needs SceneImages().lineSegment.
void InstallDebugLineDrawer();

// Shared images: the full-screen black, the line, the zoom render target (owned by the
// caller) and the cursor kinds (frame lists, frame delay in ms).
struct TSceneImages {
    TSprite* black = nullptr;
    TSprite* lineSegment = nullptr;
    TSprite* renderTarget = nullptr;
    std::function<TSprite*(int cursorID, int frame)> cursorFrame;
    std::function<int(int cursorID)> cursorFrameCount;
    std::function<int(int cursorID)> cursorFrameDelay;
    // Text at a normalised position (debug overlay); absent draws no names.
    std::function<void(const std::string& text, float x, float y)> drawText;
    // The interface node under the mouse chooses the cursor: its kind, or -1 when no node is
    // hovered.
    std::function<int()> interfaceCursor;
    // The system cursor stands in for painted sprites (setting HardwareCursor).
    std::function<bool()> useSystemCursor;
    std::function<void(int cursorID)> selectSystemCursor;
};
TSceneImages& SceneImages();
