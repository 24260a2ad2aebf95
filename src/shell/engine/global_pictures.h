#pragma once
// The pictures shared by the whole game: loaded once on the start-up loading thread (pixels only;
// uploads wait for the main thread) and freed with the game data.

#include "platform/render/sprite.h"

extern TSprite BlackSprite;       // "data\black.jpg": darkening layers
extern TSprite WhiteSprite;       // "data\white.jpg": flashes and fades
extern TSprite LineSegment;       // "data\line.png": stretched into drawn lines
extern TSprite PhotoFlashSprite;  // "data\photoFlash.png": the lens flash

// The shared images and the loading-screen pictures; false when one of them is missing (each
// missing one is logged by name).
bool LoadGlobalPictures();
// The game data's own pictures.
bool LoadGameDataPictures();
// Frees everything the two loaders made.
void FreeGlobalPictures();
