/*
 * Creates and frees the 1024×768 work sprites. When the game screen is current, it also has the
 * level images reloaded after creation or cleared after disposal.
 */
#include "shell/engine/work_sprites.h"

#include <algorithm>

#include "base/log.h"
#include "shell/engine/game_engine.h"
#include "shell/screens/screens.h"

TSprite targetSprite;
TSprite BackScreenSoftware;
TSprite BackScreenSoftwareZoom;

namespace {

constexpr int PICTURE_WIDTH = 1024;
constexpr int PICTURE_HEIGHT = 768;

}  // namespace

void CreateWorkSprites() {
    // Only if reservation succeeds is the target made opaque white: every colour byte and every
    // alpha byte is set to 255, then the data is pushed with RefreshSpriteData.
    if (ReserveSprite(PICTURE_WIDTH, PICTURE_HEIGHT, targetSprite)) {
        targetSprite.NoAlphaMode = false;
        std::fill(targetSprite.ColorData.begin(), targetSprite.ColorData.end(), 255);
        targetSprite.AlphaData.assign(static_cast<size_t>(PICTURE_WIDTH) * PICTURE_HEIGHT, 255);
        RefreshSpriteData(targetSprite);
    }
    ReserveSprite(PICTURE_WIDTH, PICTURE_HEIGHT, BackScreenSoftware);
    Log.LogStatus("Create Work Sprite", "CreateWorkSprites");
    if (currentScreen == SCREEN_GAME && EngineHooks().ReloadLevelImages) {
        EngineHooks().ReloadLevelImages();
    }
}

void DisposeWorkSprites() {
    DisposeSprite(targetSprite);
    DisposeSprite(BackScreenSoftware);
    DisposeSprite(BackScreenSoftwareZoom);
    if (currentScreen == SCREEN_GAME && EngineHooks().ClearLevelImages) {
        EngineHooks().ClearLevelImages();
    }
}
