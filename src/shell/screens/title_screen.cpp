// The title screen until the main menu exists: the picture the menu will be built on, centred.

#include "shell/screens/title_screen.h"

#include "platform/render/drawing.h"
#include "platform/render/renderer.h"
#include "platform/render/sprite.h"
#include "platform/sound/sound.h"

namespace {

constexpr const char* TITLE_PICTURE = "data_i18n\\Art\\UI\\title\\background.jpg";
constexpr const char* TITLE_MUSIC = "data\\Music\\Final_Cuts\\625090609 Extended Intro re-cut.ogg";

// `Tried` limits loading to one attempt between frees, so a failed load is not retried on every
// launch.
struct TPlainTitle {
    TSprite Picture;
    bool Tried = false;
};

TPlainTitle& T() {
    static TPlainTitle title;
    return title;
}

}  // namespace

void LaunchPlainTitle() {
    // The track is restarted only when different music is playing, so relaunching the title keeps
    // it going.
    if (GetCurrentlyPlayingMusic() != TITLE_MUSIC) PlayMusicFadeIn(TITLE_MUSIC);
    if (T().Tried) return;
    T().Tried = true;
    LoadSpritePNGorJPGWithAlpha(TITLE_PICTURE, T().Picture);
}

void RenderPlainTitle() {
    ClearScreen(0.05f, 0.05f, 0.12f);
    const TSprite& picture = T().Picture;
    if (!picture.HasPixels()) return;
    // Sizes are fractions of a 1024×768 screen; a 512×384 picture gets 0.5 × 0.5 and is placed at
    // 0.25, 0.25.
    const float width = picture.Width / 1024.0f;
    const float height = picture.Height / 768.0f;
    RenderSprite((1 - width) / 2, (1 - height) / 2, width, height, 1, true, T().Picture);
}

// Clearing `Tried` lets the next launch load the picture again.
void FreePlainTitle() {
    DisposeSprite(T().Picture);
    T().Tried = false;
}
