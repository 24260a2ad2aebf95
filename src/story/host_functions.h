#pragma once
// Host functions that act on the items of the live screen set: flags and properties, numbered
// and named variables, paths and positions.

#include "script/engine.h"

void RegisterItemFunctions(lumora::script::TScriptEngine& engine);
