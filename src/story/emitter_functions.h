#pragma once
// Host functions that act on particle emitters: the engine's running emitters by name and the
// emitter slots of the current item.

#include "script/engine.h"

void RegisterEmitterFunctions(lumora::script::TScriptEngine& engine);
