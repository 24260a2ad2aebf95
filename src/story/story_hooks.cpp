/*
 * Holds the screen-flow request strings and the single hook table, built on first use.
 */
#include "story/story_hooks.h"

std::string screenSetToLaunch;
std::string screenSetToLoad;
std::string debugMessage;

TStoryHooks& StoryHooks() {
    static TStoryHooks hooks;
    return hooks;
}
