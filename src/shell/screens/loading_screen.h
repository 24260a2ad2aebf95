#pragma once
// Inside the screen flow: the splash logos and loading pictures the loading screen owns.

void FreeSplashLogos();
// One cleared frame, or just a clear when a frame is already being rendered.
void ClearScreenOnce();
