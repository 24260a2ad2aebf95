// Must not compile: an animation on the stack would be freed behind the engine's back.
#include "toolkit/animation/predefined/timing_animations.h"

void Wait() {
    TDelayAnim delay(100.0f);
    delay.StartAnimation();
}
