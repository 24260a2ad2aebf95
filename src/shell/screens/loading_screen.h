#pragma once
// Inside the screen flow: the splash logos and loading pictures the loading screen owns.

void FreeSplashLogos();
// One cleared frame, or just a clear when a frame is already being rendered.
void ClearScreenOnce();
// The current screen set's loading picture and the spinning indicator (the game's waiting
// frame paints them while a screen set loads).
void RenderWaitingPicture();
