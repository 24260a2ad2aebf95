/*
 * Loads the shared sprites and the loading-screen pictures, and frees them all in one call.
 */
#include "shell/engine/global_pictures.h"

#include "shell/screens/screens.h"

TSprite BlackSprite;
TSprite WhiteSprite;
TSprite LineSegment;
TSprite PhotoFlashSprite;

bool LoadGlobalPictures() {
    bool ok = LoadSpritePNGorJPGWithAlpha("data\\black.jpg", BlackSprite);
    // Each load is called before `&& ok`, so every file is still tried after one fails, and the
    // result is false if any failed.
    ok = LoadSpritePNGorJPGWithAlpha("data\\white.jpg", WhiteSprite) && ok;
    ok = LoadSpritePNGorJPGWithAlpha("data\\line.png", LineSegment) && ok;
    return LoadLoadingScreenPictures() && ok;
}

bool LoadGameDataPictures() {
    return LoadSpritePNGorJPGWithAlpha("data\\photoFlash.png", PhotoFlashSprite);
}

void FreeGlobalPictures() {
    for (TSprite* sprite : {&BlackSprite, &WhiteSprite, &LineSegment, &PhotoFlashSprite}) {
        DisposeSprite(*sprite);
    }
    FreeLoadingScreenPictures();
}
