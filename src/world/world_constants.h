/*
 * Compile-time limits and codes shared across the world model; nothing here runs. The capacities
 * size fixed arrays and cap counts read from files, as WORLD_MAX_SCREENSETS does for the world
 * definition's screen-set table. The enumerations give meaning to single bytes and indices kept in
 * item records. Event numbers index both an item's event table and EVENT_NAMES, so the two must
 * stay in step.
 */
#pragma once
// Limits and shared enumerations of the world model: screen-set capacities, item roles,
// cursor kinds, layers, script events and lens bits.

#include <array>
#include <cstdint>
#include <string_view>

inline constexpr uint16_t LEVEL_FORMAT = 38;
// Size of TWorldDefinition::screenSet. LoadWorldDefinitionFromText cuts a larger count down to it,
// and FindScreenSetByFile clamps its scan to it. The warning text there spells out 100, so it must
// change together with this value.
inline constexpr int WORLD_MAX_SCREENSETS = 100;
inline constexpr int LEVEL_MAX_LOCATIONS = 15;
inline constexpr int LEVEL_MAX_VISUALS = 400;
inline constexpr int LEVEL_BG_MAX_X = 3;
inline constexpr int LEVEL_BG_MAX_Y = 3;
inline constexpr int LEVEL_MAX_HINTS_PER_LOCATION = 64;
inline constexpr int LEVEL_MAX_ADJACENT_LEVELS = 100;
inline constexpr int ITEM_MAX_ANIMATIONS = 64;
inline constexpr int ITEM_MAX_PARAMS = 64;
inline constexpr int ITEM_PARAM_SIZE = 64;
inline constexpr int ITEM_MAX_SCRIPT_SIZE = 16384;
inline constexpr int ITEM_MAX_NUM_PARTICLE_EMITTERS = 10;
// Number of event slots and the size of EVENT_NAMES. Events 0 to 18 fill 19 of them, so slot 19
// keeps an empty name. A new event can take slot 19; any event past that needs this count to grow.
inline constexpr int EVENTS_MAX_TYPES = 20;

// Item roles (TItemCoreStuff::specificRole).
inline constexpr uint8_t ITEM_ROLE_STANDARD = 0;
// Roles and cursor kinds are held as single bytes, so each value must fit in 0 to 255.
inline constexpr uint8_t ITEM_ROLE_TRAVEL = 1;
inline constexpr uint8_t ITEM_ROLE_NOPHOTO = 2;
inline constexpr uint8_t ITEM_ROLE_TOOL = 3;
inline constexpr uint8_t ITEM_ROLE_PUZZLE = 4;

// Cursor kinds (TItemCoreStuff::specificCursor).
inline constexpr uint8_t CURSOR_NONE = 0;
inline constexpr uint8_t CURSOR_TALK = 1;
inline constexpr uint8_t CURSOR_LEFT = 2;
inline constexpr uint8_t CURSOR_RIGHT = 3;
inline constexpr uint8_t CURSOR_UP = 4;
inline constexpr uint8_t CURSOR_DOWN = 5;
inline constexpr uint8_t CURSOR_VIGNETTE = 6;
inline constexpr uint8_t CURSOR_UP_RIGHT = 7;
inline constexpr uint8_t CURSOR_DOWN_RIGHT = 8;
inline constexpr uint8_t CURSOR_DOWN_LEFT = 9;
inline constexpr uint8_t CURSOR_UP_LEFT = 10;
inline constexpr uint8_t CURSOR_IN = 11;
inline constexpr uint8_t CURSOR_OUT = 12;
inline constexpr uint8_t CURSOR_PUZZLE = 13;
inline constexpr uint8_t CURSOR_HAND = 14;
inline constexpr uint8_t CURSOR_EXITPAINTING = 15;
inline constexpr uint8_t CURSOR_POINTER = 16;
// One past the highest kind. CURSOR_POINTER is 16, so kinds run from 0 to 16, and a table indexed
// by kind needs 17 entries.
inline constexpr int CURSOR_MAX = 17;
inline constexpr int CURSOR_MAXFRAMES = 16;

// Layers (TItemCoreStuff::layer).
inline constexpr uint8_t LAYER_BACKGROUND = 0;
// The layer byte picks one of these three, the background, main and front layers that scene
// rendering composes separately.
inline constexpr uint8_t LAYER_MAIN = 1;
inline constexpr uint8_t LAYER_FRONT = 2;

// Script events: index into TItemCoreStuff::handleEvent.
inline constexpr int EVENT_ONPHOTO = 0;
inline constexpr int EVENT_ONPHOTO_FLASH = 1;
inline constexpr int EVENT_ONMOUSE_OVER = 2;
inline constexpr int EVENT_ONMOUSE_OVER_LOST = 3;
inline constexpr int EVENT_ONPATH_NODE_REACH = 4;
inline constexpr int EVENT_ONPATH_END = 5;
inline constexpr int EVENT_ONPATH_START = 6;
inline constexpr int EVENT_ONDIALOG_CLICKED = 7;
inline constexpr int EVENT_ONMINIGAME_COMPLETED = 8;
inline constexpr int EVENT_ONANIMATION_FRAME = 9;
inline constexpr int EVENT_ONPLAYER_SHOWSCREEN = 10;
inline constexpr int EVENT_ONPLAYER_EXITSCREEN = 11;
inline constexpr int EVENT_ONSCREEN_LOAD = 12;
inline constexpr int EVENT_ONSCREEN_UNLOAD = 13;
inline constexpr int EVENT_ONHINT = 14;
inline constexpr int EVENT_ONHINTDIALOG_CLICKED = 15;
inline constexpr int EVENT_ONCUTSCENE_COMPLETED = 16;
inline constexpr int EVENT_ONVIDEO_COMPLETED = 17;
// The highest event number; its name sits at index 18 of EVENT_NAMES.
inline constexpr int EVENT_ONVIGNETTE_CLOSED = 18;

// Names used by the content tools for the event table; slot 19 has no event.
inline constexpr std::array<std::string_view, EVENTS_MAX_TYPES> EVENT_NAMES = {
    "OnPhoto",
    "OnPhotoFlash",
    "OnMouseOver",
    "OnMouseOverLost",
    "OnPathNodeReach",
    "OnPathEnd",
    "OnPathStart",
    "OnDialogClick",
    "OnMinigameCompleted",
    "OnAnimationFrame",
    "OnPlayerShowScreen",
    "OnPlayerExitScreen",
    "OnScreenSetLoad",
    "OnScreenSetUnload",
    "OnHint",
    "OnHintDialogClicked",
    "OnCutsceneCompleted",
    "OnVideoCompleted",
    "OnVignetteClosed",
    ""};

// Lens bits (TItemCoreStuff::displayMask).
inline constexpr int LENS_ORDINARY = 0;
// Each lens is a single bit, so one mask can hold several lenses. For example, LENS_NORMAL |
// LENS_XRAY is 3, and testing a mask uses bitwise AND. LENS_ORDINARY sets no bit, so an AND test
// against it never matches.
inline constexpr int LENS_NORMAL = 1;
inline constexpr int LENS_XRAY = 2;
inline constexpr int LENS_UNDERWATER = 4;
inline constexpr int LENS_SLOWMOTION = 8;
inline constexpr int LENS_LIGHT = 16;
inline constexpr int LENS_SPIRIT = 32;
inline constexpr int LENS_INFRARED = 64;
inline constexpr int LENS_TELEPHOTO = 128;
