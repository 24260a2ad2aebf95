#pragma once
// The implementations of the host functions, one registration per family. Each binds the
// functions of its family into an engine where DeclareHostFunctions has declared the catalogue;
// RegisterHostFunctions binds them all.

#include <cstdint>

#include "script/engine.h"

// Items: flags and properties, numbered and named variables, paths and positions.
void RegisterItemFunctions(lumora::script::TScriptEngine& engine);
// The profile's story variables and the navigation between locations and screen sets.
void RegisterStoryFunctions(lumora::script::TScriptEngine& engine);
// Progression, interface and game; the cutscenes, mini-games, labels and the functions that
// answer with constants.
void RegisterGameFunctions(lumora::script::TScriptEngine& engine);
// Sound effects, looping sounds and the background music.
void RegisterSoundFunctions(lumora::script::TScriptEngine& engine);

void RegisterHostFunctions(lumora::script::TScriptEngine& engine);

// Fixes the sequence of RandomNumber and Rand (tests, recorded runs).
void SeedScriptRandom(uint32_t seed);
