/*
 * One shared TWorldHooks, built on the first call and empty until owners fill it.
 */
#include "world/world_hooks.h"

TWorldHooks& WorldHooks() {
    static TWorldHooks hooks;
    return hooks;
}
