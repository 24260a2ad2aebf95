// The colour fades that cover screen changes.

#include <algorithm>

#include "platform/render/drawing.h"
#include "platform/render/renderer.h"
#include "base/clock.h"
#include "shell/screens/screens.h"

// 1 means fully covered; the fade-in lowers it to 0.
float fadingInCoef = 0;
float fadingOutCoef = 0;
// -1 means no screen is launched when the fade ends.
int fadingOutNextScreen = -1;
uint8_t fadingR = 0, fadingG = 0, fadingB = 0;
float m_FadingDuration = 500;
float m_FadingPauseDuration = 0;
bool m_IsFadingPaused = false;
bool fadingIn = false;

namespace {

// A 2×2 white sprite is built on first use; RenderSpriteColoured tints it with the fade colour.
TSprite& FadeSprite() {
    static TSprite white;
    if (!white.HasPixels()) {
        ReserveSprite(2, 2, white);
        std::fill(white.ColorData.begin(), white.ColorData.end(), uint8_t{255});
        std::fill(white.AlphaData.begin(), white.AlphaData.end(), uint8_t{255});
        white.m_Name = "fade";
        RefreshSpriteData(white);
    }
    return white;
}

void Cover(float opacity) {
    if (opacity <= 0) return;
    RenderSpriteColoured(0, 0, 1, 1, opacity, fadingR, fadingG, fadingB, false, FadeSprite());
}

// Fraction of the fade done in one frame: 16 ms against 500 ms gives 0.032, about 31 frames. A
// duration of zero or less ends the fade in a single frame.
float FadeStep() {
    return m_FadingDuration > 0 ? FRAME_ELAPSED_TIME / m_FadingDuration : 1.0f;
}

}  // namespace

void launchCloseTransition(int nextScreen, uint8_t fadeR, uint8_t fadeG, uint8_t fadeB,
                           float vFadeDuration, float vPauseDuration) {
    // Starting at 1, the cover's opacity 1 - fadingOutCoef grows from 0 to full.
    fadingOutCoef = 1;
    fadingOutNextScreen = nextScreen;
    fadingR = fadeR;
    fadingG = fadeG;
    fadingB = fadeB;
    m_FadingDuration = vFadeDuration;
    m_FadingPauseDuration = vPauseDuration;
}

void ManageAndRenderTransitions() {
    if (fadingInCoef > 0) {
        fadingInCoef = std::max(fadingInCoef - FadeStep(), 0.0f);
        Cover(fadingInCoef);
    }
    if (fadingOutCoef > 0) {
        fadingOutCoef -= FadeStep();
        // Landing exactly on 0 must also end the fade, or the next screen never comes.
        if (fadingOutCoef <= 0) {
            fadingOutCoef = 0;
            m_IsFadingPaused = true;
        }
        Cover(1 - fadingOutCoef);
    }
    // During the pause the screen stays fully covered. Once the pause runs out, the launched
    // screen's CommonTail sets fadingInCoef to 1, so its fade-in starts from the same full cover.
    if (m_IsFadingPaused) {
        m_FadingPauseDuration -= FRAME_ELAPSED_TIME;
        if (m_FadingPauseDuration <= 0) {
            m_IsFadingPaused = false;
            if (fadingOutNextScreen >= 0) launchScreen(fadingOutNextScreen);
        }
        Cover(1 - fadingOutCoef);
    }
}
