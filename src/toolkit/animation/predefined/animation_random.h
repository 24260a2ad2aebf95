#pragma once
// The uniform [0, 1) numbers the predefined animations draw; tests install a fixed source.

#include <functional>

double AnimationRandom();
// An empty function restores the default generator.
void SetAnimationRandomSource(std::function<double()> vSource);
