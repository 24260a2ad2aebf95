#pragma once
// The name of the profile being played, for the settings file: "" when there is no current
// profile or the tutorial is being played. Main thread only.

#include <string>

std::string CurrentProfileName();
