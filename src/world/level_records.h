#pragma once
// The records of one screen set (TLevelCoreStuff) and its items (TItemCoreStuff), laid out as
// the game uses them. The binary file is written field by field by level_codec, not as an
// image of these structures.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "world/short_string.h"
#include "world/stored_hierarchy.h"
#include "world/world_constants.h"

struct TKeyWord {
    TShortString<32> key;
    int32_t id = -1;  // never trusted from a file: recomputed from `key`
};

// Tag for an item about to be read from a file: the file holds every byte of its script
// buffer, so the buffer is left for the reader to fill rather than zeroed first.
struct TFilledByReader {};

struct TScriptCode {
    int32_t size = 0;
    std::array<uint8_t, ITEM_MAX_SCRIPT_SIZE> script;

    TScriptCode() : script{} {}
    explicit TScriptCode(TFilledByReader) {}
};

// Exactly `size` characters of the source (a damaged size is clamped to the buffer).
std::string CodeToString(const TScriptCode& code);
// Stores `text`, cut to the buffer; the unused tail is zero-filled.
void StringToCode(std::string_view text, TScriptCode& code);

struct itemVar {
    float floatValue = 0;
    TShortString<ITEM_PARAM_SIZE> stringValue;
};

struct itemFriendlyVar {
    TShortString<ITEM_PARAM_SIZE> key;  // upper-cased
    float floatValue = 0;
    TShortString<ITEM_PARAM_SIZE> stringValue;
};

struct TLevelVisual {
    TKeyWord key;
    TMaxString filename;
    bool isMainLayerVisualToLoadOnDemand = false;
};

struct TLocationHint {
    int32_t order_id = 0;
    int32_t item_id = 0;
    int32_t item_path_id = 0;
    int32_t item_to_highlight_id = 0;
    int32_t count = 0;
    int32_t valueID = 0;
    itemVar valueQuant;
    bool valueUseString = false;
    bool valueUseFloat = false;
    bool itemOnScreen = false;
    bool path = false;
    bool value = false;
    TShortString<32> required_tool;
    TShortString<32> required_lens;
    bool showFlash = false;
    bool showTool = false;
    bool showLens = false;
    bool matched = false;  // runtime state, cleared on reset
};

struct TLevelLocation {
    TKeyWord key;
    TKeyWord mainLayer;
    TKeyWord frontLayer;
    int32_t BgX = 0;
    int32_t BgY = 0;
    int32_t nbAdjacentLevel = 0;
    std::array<int32_t, LEVEL_MAX_ADJACENT_LEVELS> adjacentLevelId{};
    int32_t nbHints = 0;
    std::array<TLocationHint, LEVEL_MAX_HINTS_PER_LOCATION> hints{};
};

struct TMoveStep {
    float x = 0, y = 0;
    float angle = 0;
    float zoomx = 100, zoomy = 100;
    float alpha = 100;
    int32_t dt = 0;
    uint8_t darkness = 255;
    TKeyWord animation;
    bool isAbsolute = false;
};

struct TItemMove {
    TKeyWord key;
    bool MoveLoop = false;
    bool doBezier = false;
    int32_t nbSteps = 0;
    std::vector<TMoveStep> step;
};

struct TItemAnimation {
    TKeyWord key;
    TKeyWord FrameVisual;
    int32_t FrameStart = 0;
    int32_t FrameEnd = 0;
    int32_t FrameDuration = 0;
    bool FrameLoop = false;
    bool FrameSwapX = false;
    bool FrameSwapY = false;
    int32_t CellWidth = 0;
    int32_t CellHeight = 0;
    float m_CenterX = 0, m_CenterY = 0;
    float m_HintOffsetX = 0, m_HintOffsetY = 0;
    TMaxString m_BoundingHierarchyName;
};

// The hierarchy name that makes an item unclickable while the animation plays.
inline constexpr std::string_view NO_BOUNDING_HIERARCHY = "*None*";

struct TItemCoreStuff {
    TItemCoreStuff() = default;
    explicit TItemCoreStuff(TFilledByReader tag) : source(tag) {}

    TMaxString filename;
    TKeyWord key;
    TKeyWord location;
    TKeyWord icon;
    TKeyWord glowImage;
    uint8_t specificRole = ITEM_ROLE_STANDARD;
    uint8_t specificCursor = CURSOR_NONE;
    TScriptCode source;
    std::array<bool, EVENTS_MAX_TYPES> handleEvent{};
    TKeyWord defaultMove;
    float XStart = 0, YStart = 0;
    float ANStart = 0;
    float ZoomStartX = 100, ZoomStartY = 100;
    uint8_t layer = LAYER_MAIN;
    uint8_t slowMotionFactor = 100;
    int32_t displayMask = LENS_NORMAL;
    int32_t zOrder = 0;
    bool visible = true, active = true, showHint = false;
    int32_t glowFactor = 0;
    float glowCenterX = 0, glowCenterY = 0;
    int32_t glowZOrder = 0;
    TShortString<32> hintName;
    std::array<itemVar, ITEM_MAX_PARAMS> variable{};
    int32_t nbFriendlyVariables = 0;
    std::array<itemFriendlyVar, ITEM_MAX_PARAMS> friendlyVariable{};
    int32_t nbAnimations = 0;
    std::array<TItemAnimation, ITEM_MAX_ANIMATIONS> animation{};
    int32_t nbMoves = 0;
    std::vector<TItemMove> move;
    float X = 0, Y = 0, Angle = 0, SizeX = 1, SizeY = 1, Alpha = 1;
    uint8_t Darkness = 255;
    int32_t DisableCoef = 0;
    int32_t IdleCoef = 0;
    TShortString<64> currentPopupID;
    uint8_t currentPopupState = 0;
    float currentPopupCoef = 0;
    int32_t currentPopupDX = 0, currentPopupDY = 0;
    int32_t currentAnimation = 0;
    float currentFrameChrono = 0;
    int32_t currentFrame = 0;
    int32_t currentMove = 0;
    bool isMouseOver = false;
    int32_t currentStep = 0;
    float StepChrono = 0;
    bool MoveFinished = false;
    bool MustPlayStartPathEvent = false;
    bool MustApplyClipping = false;
    float ClipX = 0, ClipY = 0, ClipWidth = 1, ClipHeight = 1;
    int32_t m_NumEmitters = 0;
    std::array<TMaxString, ITEM_MAX_NUM_PARTICLE_EMITTERS> m_Emitters{};
    std::array<bool, ITEM_MAX_NUM_PARTICLE_EMITTERS> m_RenderEmitterAboveItem{};
    std::array<bool, ITEM_MAX_NUM_PARTICLE_EMITTERS> m_EmitterInheritItemRotation{};
    std::array<bool, ITEM_MAX_NUM_PARTICLE_EMITTERS> m_EmitterInheritItemScale{};
    std::array<bool, ITEM_MAX_NUM_PARTICLE_EMITTERS> m_EmitterInheritItemAlpha{};
    // Collision hierarchies by name, in file order (the first entry with a name wins a lookup).
    std::vector<TItemHierarchy> m_BoundingHierarchy;

    // The hierarchy stored under `name` (case-insensitive), or nullptr.
    const TStoredHierarchy* FindBoundingHierarchy(std::string_view name) const;
};

struct TLevelCoreStuff {
    uint16_t format = LEVEL_FORMAT;
    TMaxString labelsFile;
    int32_t nbVisuals = 0;
    std::array<TLevelVisual, LEVEL_MAX_VISUALS> visual{};
    int32_t nbItems = 0;
    std::vector<TItemCoreStuff> item;
    // First index = column, second = row.
    std::array<std::array<TKeyWord, LEVEL_BG_MAX_Y>, LEVEL_BG_MAX_X> backgroundLayer{};
    TKeyWord defaultLocation;
    int32_t nbLocations = 0;
    std::array<TLevelLocation, LEVEL_MAX_LOCATIONS> location{};
    int32_t currentLocation = 0;
    TShortString<255> lastGameMusicPlayed;
    int32_t HintItem = -1;
    float HintItemCoef = 0;
};

// The previous file format holds the same fields; the distinct types mark which reader filled
// a record and keep a previous-format record from being saved by mistake.
struct TItemCoreStuffPrevious : TItemCoreStuff {};
struct TLevelCoreStuffPrevious : TLevelCoreStuff {};
