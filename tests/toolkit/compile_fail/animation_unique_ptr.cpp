// Must not compile: only MakeAnimation creates animations, so that releasing one stops it.
#include <memory>

#include "toolkit/animation/predefined/timing_animations.h"

void Wait() {
    auto delay = std::make_unique<TDelayAnim>(100.0f);
    delay->StartAnimation();
}
