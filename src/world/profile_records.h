#pragma once
// The records that other parts of the game keep inside progress.save, as plain data: the
// completion tracker's screens, the task list, the inventory, the hidden-object lists, the
// close-up records, the dialog queue, the hint button and the scarf. Each has its stored form
// here (field after field, no tags or lengths between them) so that a profile holds them and
// writes them back unchanged even before the part that uses them is running. Plain data: any
// thread may build, encode and decode these.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "world/byte_stream.h"
#include "world/short_string.h"

// One screen registered with the completion tracker.
struct TScreenTrackerRecord {
    int32_t level = 0;
    int32_t screen = 0;
    int32_t currNumEvents = 0;
    int32_t totalNumEvents = 0;
    TShortString<32> screenSet;
};

// One task of the task list, in depth-first pre-order; top-level tasks name "ROOT" as parent.
struct TTaskRecord {
    TMaxString label;
    TMaxString parentLabel;
    int32_t hintLevel = 0;
};

struct TInventoryItemRecord {
    TMaxString name;
    TMaxString iconName;
    TMaxString cursorIconName;
    int32_t numItems = 1;
    int32_t numberOfUses = 1;
    int32_t numberOfUsesLeft = 1;
    bool renderCursorIconInInventory = false;
    std::vector<TMaxString> combineItems;
    std::vector<TMaxString> formedItems;
};

// A hidden object, alone in its list or a member of a group.
struct TItemToFindRecord {
    TMaxString itemName;
    TMaxString displayName;
    bool isTool = false;
    TMaxString inventoryName;
    TMaxString inventoryIconPath;
    TMaxString inventoryCursorPath;
    bool renderCursorIconInInventory = false;
    TMaxString screenSet;
    TMaxString combinations;
    int32_t screenID = 0;
    bool isLocked = false;
    bool isGrouped = false;
    int32_t numberOfUses = 1;
};

inline constexpr int32_t ITEM_TO_FIND_SINGLE = 0;
inline constexpr int32_t ITEM_TO_FIND_GROUP = 1;

// An entry of a hidden-object list: a single item, or a group with its members. The group's
// displayed name, screen set and screen are kept for the running game but not stored.
struct TItemToFindEntry {
    int32_t type = ITEM_TO_FIND_SINGLE;
    TItemToFindRecord single;
    TMaxString groupName;
    TMaxString groupDisplayName;
    TMaxString groupScreenSet;
    int32_t groupScreenID = 0;
    std::vector<TItemToFindRecord> members;
};

struct TSceneItemsToFindRecord {
    TMaxString sceneName;
    std::vector<TItemToFindEntry> entries;
};

// The hidden-object lists in table order; a list added under an existing name replaces it.
struct TItemsToFindRecords {
    std::vector<TSceneItemsToFindRecord> scenes;

    TSceneItemsToFindRecord* GetScene(std::string_view name);
    // The list of that name, appended when missing.
    TSceneItemsToFindRecord& SceneFor(std::string_view name);
    // Replaces a list of the same name where it stands, or appends it.
    void AddScene(TSceneItemsToFindRecord scene);
};

struct TDialogRecord {
    std::vector<TMaxString> labels;
    int32_t currentLabelIndex = 0;
    TMaxString avatarPath;
    int32_t xPos = 512;
    int32_t yPos = 384;
    int32_t maxTextWidth = -1;
    int32_t textJustification = 0;
    int32_t scriptItemTriggered = -1;
    int32_t vignetteTriggered = -1;
};

// A new profile's hint button: charged (its stencil up at y 2), never clicked, hidden until the
// story enables hints.
struct THintButtonRecord {
    bool charged = true;
    bool firstClick = true;
    bool visible = false;
    float stencilX = -5;
    float stencilY = 2;
    float stencilZ = 0;
};

// The close-up records as one block of fixed length; its bytes are kept as read so that every
// puzzle's fields survive a load and a save untouched.
struct TVignetteStatesRecord {
    std::vector<uint8_t> bytes;
};

// The stored close-up records, each at its defaults (a new profile's block).
std::vector<uint8_t> DefaultVignetteStateBlock();
// Length of that block; every stored block has it.
std::size_t VignetteStateBlockSize();

void EncodeScreenTracker(TLevelByteWriter& out, const std::vector<TScreenTrackerRecord>& list);
void DecodeScreenTracker(TLevelByteReader& in, std::vector<TScreenTrackerRecord>& list);
void EncodeTaskList(TLevelByteWriter& out, const std::vector<TTaskRecord>& tasks);
void DecodeTaskList(TLevelByteReader& in, std::vector<TTaskRecord>& tasks);
void EncodeInventory(TLevelByteWriter& out, const std::vector<TInventoryItemRecord>& items);
void DecodeInventory(TLevelByteReader& in, std::vector<TInventoryItemRecord>& items);
void EncodeItemsToFind(TLevelByteWriter& out, const TItemsToFindRecords& lists);
void DecodeItemsToFind(TLevelByteReader& in, TItemsToFindRecords& lists);
void EncodeVignetteStates(TLevelByteWriter& out, const TVignetteStatesRecord& states);
void DecodeVignetteStates(TLevelByteReader& in, TVignetteStatesRecord& states);
void EncodeDialogs(TLevelByteWriter& out, const std::vector<TDialogRecord>& dialogs);
void DecodeDialogs(TLevelByteReader& in, std::vector<TDialogRecord>& dialogs);
void EncodeHintButton(TLevelByteWriter& out, const THintButtonRecord& hint);
void DecodeHintButton(TLevelByteReader& in, THintButtonRecord& hint);
