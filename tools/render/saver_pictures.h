// The saver's two pictures as the renderer writes them: the screen and sprite 0.
#pragma once

#include "picture_file.h"

// Whether the saver's set-up made its screen, and its sprite 0: either may
// fail for want of memory, which the saver survives but a render cannot.
bool HasSaverScreen();
bool HasSaverSprite();

// What the last flip presented; empty while no screen is open.
// False when there is no memory for the picture (its size is set).
bool ReadScreenPicture(Picture* picture);
// The texels of sprite 0 without their alpha; empty when there is no sprite.
// False when there is no memory for the picture (its size is set).
bool ReadSpritePicture(Picture* picture);
