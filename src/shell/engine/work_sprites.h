#pragma once
// The work sprites every back end needs at the picture's size: the render-target sprite and
// the software back screens. They are disposed before and made again after every change of the
// display device.

#include "platform/render/sprite.h"

extern TSprite targetSprite;
extern TSprite BackScreenSoftware;
extern TSprite BackScreenSoftwareZoom;

void CreateWorkSprites();
void DisposeWorkSprites();
