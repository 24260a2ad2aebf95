/*
 * Reads and writes a profile's saved records as one binary stream: completion screens, tasks,
 * inventory, hidden-object lists, close-up states, dialogs and the hint button. Nothing in the
 * stream marks fields, so each Encode/Decode pair must keep the same field order. Lists are an
 * int32 count followed by their records. Decoders pass each count to the reader's Count with a cap
 * and a smallest record size. On a bad flag, a negative count or an out-of-range value they throw
 * TFileFormatError through Refuse, with the byte offset. The close-up states are an opaque block
 * of fixed size whose default layout BuildDefaultVignetteBlock writes.
 */
#include "world/profile_records.h"

#include <array>
#include <string>


namespace {

// Limits that no game comes near; a count above them is a damaged or hostile file.
constexpr int32_t MAX_TRACKED_SCREENS = 100000;
constexpr int32_t MAX_TASKS = 10000;
constexpr int32_t MAX_INVENTORY_ITEMS = 10000;
constexpr int32_t MAX_ITEM_COMBINATIONS = 1000;
constexpr int32_t MAX_ITEM_LISTS = 10000;
constexpr int32_t MAX_LIST_ENTRIES = 10000;
constexpr int32_t MAX_GROUP_MEMBERS = 10000;
constexpr int32_t MAX_DIALOGS = 1000;
constexpr int32_t MAX_DIALOG_LABELS = 1000;

// Every string slot is counted at TMaxString::BYTES. Each size below is a sum of string slots,
// 4-byte integers or floats, and 1-byte flags.
constexpr std::size_t STRING_BYTES = TMaxString::BYTES;
// Four int32 fields (level, screen and the two event counts) followed by the screen set name.
// Every stored completion entry has exactly this size.
constexpr std::size_t SCREEN_TRACKER_BYTES = 4 * 4 + TShortString<32>::BYTES;
// Label, parent label and hint level, matching EncodeTaskList field for field.
constexpr std::size_t TASK_BYTES = 2 * STRING_BYTES + 4;
// The smallest stored forms, so that a count is checked against the bytes left.
constexpr std::size_t MIN_INVENTORY_ITEM_BYTES = 3 * STRING_BYTES + 3 * 4 + 1 + 2 * 4;
// Exact size of one hidden-object record: seven strings, four flags and two int32 fields, in the
// order EncodeItemToFind writes them.
constexpr std::size_t ITEM_TO_FIND_BYTES = 7 * STRING_BYTES + 4 * 1 + 2 * 4;
// A scene name and an entry count, for a list with no entries.
constexpr std::size_t MIN_LIST_BYTES = STRING_BYTES + 4;
// An entry type, a group name and a zero member count. A single entry (type plus a whole record)
// is larger, so this is the smallest case.
constexpr std::size_t MIN_ENTRY_BYTES = 4 + STRING_BYTES + 4;
// Label count, label index, avatar path and the six trailing int32 fields, for a dialog with no
// labels.
constexpr std::size_t MIN_DIALOG_BYTES = 4 + 4 + STRING_BYTES + 6 * 4;

// Never returns. Every decoder rejection leaves through this throw, carrying the offset where the
// bad record or field starts.
void Refuse(const std::string& why, std::size_t offset) {
    throw TFileFormatError(why + " at offset " + std::to_string(offset));
}

// A stored Boolean other than 0 or 1 is not what any writer puts there.
bool CheckedBool(TLevelByteReader& in, const char* what) {
    // The position is taken before the read, so the error points at the flag byte itself. For
    // example, a stored 2 in the hint's visible flag gives "bad hint visible flag 2 at offset"
    // followed by that byte's position.
    const std::size_t at = in.Position();
    const uint8_t value = in.U8();
    if (value > 1) Refuse(std::string("bad ") + what + " flag " + std::to_string(value), at);
    return value != 0;
}

void EncodeStrings(TLevelByteWriter& out, const std::vector<TMaxString>& list) {
    // Count first, then each string in order. DecodeStrings accepts at most MAX_ITEM_COMBINATIONS
    // entries per list.
    out.I32(static_cast<int32_t>(list.size()));
    for (const TMaxString& text : list) out.Short(text);
}

void DecodeStrings(TLevelByteReader& in, std::vector<TMaxString>& list, const char* what) {
    const int32_t count = in.Count(what, MAX_ITEM_COMBINATIONS, STRING_BYTES);
    // assign drops any old contents and makes count default strings, which the loop then
    // overwrites in stored order.
    list.assign(static_cast<std::size_t>(count), TMaxString{});
    for (TMaxString& text : list) in.Short(text);
}

// The flags sit between the strings, not grouped at the end. DecodeItemToFind must read them at
// these same positions.
void EncodeItemToFind(TLevelByteWriter& out, const TItemToFindRecord& item) {
    out.Short(item.itemName);
    out.Short(item.displayName);
    out.Bool(item.isTool);
    out.Short(item.inventoryName);
    out.Short(item.inventoryIconPath);
    out.Short(item.inventoryCursorPath);
    out.Bool(item.renderCursorIconInInventory);
    out.Short(item.screenSet);
    out.Short(item.combinations);
    out.I32(item.screenID);
    out.Bool(item.isLocked);
    out.Bool(item.isGrouped);
    out.I32(item.numberOfUses);
}

void DecodeItemToFind(TLevelByteReader& in, TItemToFindRecord& item) {
    in.Short(item.itemName);
    in.Short(item.displayName);
    // Each flag goes through CheckedBool, so any byte above 1 stops the whole decode.
    item.isTool = CheckedBool(in, "hidden-object tool");
    in.Short(item.inventoryName);
    in.Short(item.inventoryIconPath);
    in.Short(item.inventoryCursorPath);
    item.renderCursorIconInInventory = CheckedBool(in, "hidden-object cursor");
    in.Short(item.screenSet);
    in.Short(item.combinations);
    item.screenID = in.I32();
    item.isLocked = CheckedBool(in, "hidden-object locked");
    item.isGrouped = CheckedBool(in, "hidden-object grouped");
    item.numberOfUses = in.I32();
}

// Builds the default close-up block: one call per stored record, in the manager's order.
class TVignetteBlockBuilder {
  public:
    // The base fields: not completed, an empty gauge of `gaugeMs`, charging.
    TVignetteBlockBuilder& Base(float gaugeMs) {
        m_Out.Bool(false);
        m_Out.F32(0);
        m_Out.F32(gaugeMs);
        m_Out.Bool(true);
        return *this;
    }
    // Writes count copies of one byte. Flags, Unset and Strings are all built on this.
    TVignetteBlockBuilder& Bytes(int count, uint8_t value) {
        for (int i = 0; i < count; ++i) m_Out.U8(value);
        return *this;
    }
    TVignetteBlockBuilder& Flags(int count) { return Bytes(count, 0); }
    // Enumerations whose default is -1 are stored as the byte 255.
    TVignetteBlockBuilder& Unset(int count) { return Bytes(count, 255); }
    // Writes count int32 copies of value; for example, Ints(3, -1) adds twelve bytes.
    TVignetteBlockBuilder& Ints(int count, int32_t value) {
        for (int i = 0; i < count; ++i) m_Out.I32(value);
        return *this;
    }
    TVignetteBlockBuilder& Floats(int count) {
        for (int i = 0; i < count; ++i) m_Out.F32(0);
        return *this;
    }
    // Each string slot is STRING_BYTES zero bytes, so Strings(38) adds 38 * STRING_BYTES bytes.
    TVignetteBlockBuilder& Strings(int count) { return Bytes(count * STRING_BYTES, 0); }
    // Moves the written buffer out, so a builder yields its block only once.
    std::vector<uint8_t> Take() { return std::move(m_Out.Buffer()); }

  private:
    TLevelByteWriter m_Out;
};

// Each line writes one record in the order the block is read back. Adding, dropping or reordering
// a call shifts every later record. It also changes VignetteStateBlockSize, which is the exact
// byte count DecodeVignetteStates reads from every stream.
std::vector<uint8_t> BuildDefaultVignetteBlock() {
    TVignetteBlockBuilder b;
    b.Base(10000).Flags(6);                       // scarecrow
    b.Base(10000).Flags(3);                       // gnome house
    b.Base(10000).Flags(4).Unset(2);              // translator
    b.Base(75000).Flags(8);                       // potion
    b.Base(10000).Flags(2);                       // squirrel
    b.Base(10000).Flags(1);                       // rabbit
    b.Base(10000).Flags(4);                       // pumpkins
    b.Base(60000);                                // foyer chest, then its two inner records
    b.Base(10000).Flags(10);                      // interior
    b.Base(10000).Flags(7);                       // exterior
    b.Base(10000);                                // hallway note
    b.Base(75000).Flags(7).Floats(12).Floats(6);  // hallway window
    b.Base(10000);                                // scarf message
    b.Base(10000);                                // stairs note
    b.Base(10000).Unset(3);                       // staff
    b.Base(10000);                                // stairs chalk drawing
    b.Base(10000).Flags(3);                       // cloud
    b.Base(90000).Flags(4);                       // spider
    b.Base(90000);                                // tree house
    for (int i = 0; i < 8; ++i) b.Base(10000);    // book ... tower tarot
    b.Base(10000).Flags(2);                       // chalkboard
    b.Base(105000).Flags(15).Bytes(13, 0).Ints(21, -1).Flags(2).Ints(3, -1).Flags(1);
    b.Base(120000).Flags(2);  // discs, then holders and positions
    // Three holder groups of five int32 each: five 12s, five 13s, then five 15s, fifteen values in
    // all.
    for (const int32_t holder : {12, 13, 15}) b.Ints(5, holder);
    // The positions cycle 0, 1, 2, 3, 4 three times, giving fifteen int32 values.
    for (int i = 0; i < 15; ++i) b.Ints(1, i % 5);
    b.Base(10000).Flags(3);                        // table
    b.Base(105000);                                // checkers
    b.Base(105000);                                // flood fill
    b.Base(10000).Flags(3);                        // upper script
    b.Base(120000).Flags(3).Ints(7, -1).Flags(1);  // rabbit eye
    b.Base(10000).Flags(1);                        // window
    // The bytes after the base are one 0, one 255, one 0, seven 255s (Unset(1) then Unset(6)),
    // three 0s, an int32 0 and a final 0.
    b.Base(120000).Flags(1).Unset(1).Flags(1).Unset(1).Unset(6).Flags(3).Ints(1, 0).Flags(1);
    // Bytes(1, 1) is the only byte 1 written outside Base's own fields.
    b.Base(120000).Flags(2).Bytes(1, 1).Flags(1).Strings(38).Flags(2);  // cave drawing
    b.Base(10000).Flags(1);                                             // chisel
    // Two identical records, each made of the base, twelve int32 zeros and twelve int32 values of
    // -1.
    for (int lion = 0; lion < 2; ++lion) b.Base(10000).Ints(12, 0).Ints(12, -1);
    b.Base(10000).Flags(2);    // gnome
    b.Base(135000).Flags(11);  // chest
    b.Base(10000).Flags(1);    // griffin chest
    b.Base(10000).Flags(3);    // pedestal
    return b.Take();
}

}  // namespace

// Linear search for the first scene whose name matches exactly. Returns null when none does.
TSceneItemsToFindRecord* TItemsToFindRecords::GetScene(std::string_view name) {
    for (TSceneItemsToFindRecord& scene : scenes) {
        if (scene.sceneName.View() == name) return &scene;
    }
    return nullptr;
}

// Returns the existing scene, or appends an empty one with that name, so a name appears at most
// once in scenes.
TSceneItemsToFindRecord& TItemsToFindRecords::SceneFor(std::string_view name) {
    if (TSceneItemsToFindRecord* found = GetScene(name)) return *found;
    TSceneItemsToFindRecord scene;
    scene.sceneName = name;
    scenes.push_back(std::move(scene));
    return scenes.back();
}

// Replacing in place keeps the scene's position, so the written order follows first appearance.
// With lists A, B, A read in turn, B stays second and A holds the last A list.
void TItemsToFindRecords::AddScene(TSceneItemsToFindRecord scene) {
    if (TSceneItemsToFindRecord* found = GetScene(scene.sceneName.View())) {
        *found = std::move(scene);
        return;
    }
    scenes.push_back(std::move(scene));
}

std::vector<uint8_t> DefaultVignetteStateBlock() {
    // Built once, on the first call. Each call returns its own copy.
    static const std::vector<uint8_t> block = BuildDefaultVignetteBlock();
    return block;
}

std::size_t VignetteStateBlockSize() {
    // Builds the block separately from DefaultVignetteStateBlock. The two always agree because the
    // builder takes no input.
    static const std::size_t size = BuildDefaultVignetteBlock().size();
    return size;
}

void EncodeScreenTracker(TLevelByteWriter& out, const std::vector<TScreenTrackerRecord>& list) {
    // Count, then records. DecodeScreenTracker accepts at most MAX_TRACKED_SCREENS entries.
    out.I32(static_cast<int32_t>(list.size()));
    for (const TScreenTrackerRecord& entry : list) {
        out.I32(entry.level);
        out.I32(entry.screen);
        out.I32(entry.currNumEvents);
        out.I32(entry.totalNumEvents);
        out.Short(entry.screenSet);
    }
}

void DecodeScreenTracker(TLevelByteReader& in, std::vector<TScreenTrackerRecord>& list) {
    const int32_t count = in.Count("completion screen", MAX_TRACKED_SCREENS, SCREEN_TRACKER_BYTES);
    list.assign(static_cast<std::size_t>(count), TScreenTrackerRecord{});
    for (TScreenTrackerRecord& entry : list) {
        // Taken before any field is read, so a refusal points at the entry's first byte, not at
        // the bad count.
        const std::size_t at = in.Position();
        entry.level = in.I32();
        entry.screen = in.I32();
        entry.currNumEvents = in.I32();
        entry.totalNumEvents = in.I32();
        in.Short(entry.screenSet);
        // Only negatives are refused; currNumEvents above totalNumEvents still passes.
        if (entry.currNumEvents < 0 || entry.totalNumEvents < 0) {
            Refuse("negative completion count", at);
        }
    }
}

void EncodeTaskList(TLevelByteWriter& out, const std::vector<TTaskRecord>& tasks) {
    out.I32(static_cast<int32_t>(tasks.size()));
    for (const TTaskRecord& task : tasks) {
        out.Short(task.label);
        out.Short(task.parentLabel);
        out.I32(task.hintLevel);
    }
}

void DecodeTaskList(TLevelByteReader& in, std::vector<TTaskRecord>& tasks) {
    // Count runs before assign, so a count it rejects never sizes the vector.
    const int32_t count = in.Count("task", MAX_TASKS, TASK_BYTES);
    tasks.assign(static_cast<std::size_t>(count), TTaskRecord{});
    for (TTaskRecord& task : tasks) {
        const std::size_t at = in.Position();
        in.Short(task.label);
        in.Short(task.parentLabel);
        task.hintLevel = in.I32();
        // A hint level of 0 is accepted; only negative values are refused.
        if (task.hintLevel < 0) Refuse("negative task hint level", at);
    }
}

void EncodeInventory(TLevelByteWriter& out, const std::vector<TInventoryItemRecord>& items) {
    out.I32(static_cast<int32_t>(items.size()));
    for (const TInventoryItemRecord& item : items) {
        out.Short(item.name);
        out.Short(item.iconName);
        out.Short(item.cursorIconName);
        out.I32(item.numItems);
        out.I32(item.numberOfUses);
        out.I32(item.numberOfUsesLeft);
        out.Bool(item.renderCursorIconInInventory);
        // The two string lists follow the fixed fields, each with its own count.
        EncodeStrings(out, item.combineItems);
        EncodeStrings(out, item.formedItems);
    }
}

void DecodeInventory(TLevelByteReader& in, std::vector<TInventoryItemRecord>& items) {
    // The minimum treats both string lists as empty: three strings, three counts, the flag and two
    // zero list counts.
    const int32_t count = in.Count("inventory item", MAX_INVENTORY_ITEMS, MIN_INVENTORY_ITEM_BYTES);
    items.assign(static_cast<std::size_t>(count), TInventoryItemRecord{});
    for (TInventoryItemRecord& item : items) {
        const std::size_t at = in.Position();
        in.Short(item.name);
        in.Short(item.iconName);
        in.Short(item.cursorIconName);
        item.numItems = in.I32();
        item.numberOfUses = in.I32();
        item.numberOfUsesLeft = in.I32();
        item.renderCursorIconInInventory = CheckedBool(in, "inventory cursor");
        // The flag byte is read before this check, but the offset reported is the item's start.
        if (item.numItems < 0 || item.numberOfUses < 0 || item.numberOfUsesLeft < 0) {
            Refuse("negative inventory count", at);
        }
        DecodeStrings(in, item.combineItems, "inventory combination");
        DecodeStrings(in, item.formedItems, "inventory formed item");
    }
}

void EncodeItemsToFind(TLevelByteWriter& out, const TItemsToFindRecords& lists) {
    out.I32(static_cast<int32_t>(lists.scenes.size()));
    for (const TSceneItemsToFindRecord& scene : lists.scenes) {
        out.Short(scene.sceneName);
        out.I32(static_cast<int32_t>(scene.entries.size()));
        for (const TItemToFindEntry& entry : scene.entries) {
            out.I32(entry.type);
            // Only group entries carry a name and a member count. Any other type value is written
            // with its single record.
            if (entry.type == ITEM_TO_FIND_GROUP) {
                out.Short(entry.groupName);
                out.I32(static_cast<int32_t>(entry.members.size()));
                for (const TItemToFindRecord& member : entry.members) EncodeItemToFind(out, member);
            } else {
                EncodeItemToFind(out, entry.single);
            }
        }
    }
}

void DecodeItemsToFind(TLevelByteReader& in, TItemsToFindRecords& lists) {
    // Cleared first, so a decode never merges into earlier contents.
    lists.scenes.clear();
    const int32_t count = in.Count("hidden-object list", MAX_ITEM_LISTS, MIN_LIST_BYTES);
    for (int32_t s = 0; s < count; ++s) {
        TSceneItemsToFindRecord scene;
        in.Short(scene.sceneName);
        // An entry count of 0 is allowed and gives a scene with no entries.
        const int32_t entries = in.Count("hidden-object entry", MAX_LIST_ENTRIES, MIN_ENTRY_BYTES);
        scene.entries.resize(static_cast<std::size_t>(entries));
        for (TItemToFindEntry& entry : scene.entries) {
            const std::size_t at = in.Position();
            entry.type = in.I32();
            // Only the group and single type values are accepted. Any other value stops the decode
            // at the entry's offset.
            if (entry.type == ITEM_TO_FIND_GROUP) {
                in.Short(entry.groupName);
                const int32_t members =
                    in.Count("hidden-object group member", MAX_GROUP_MEMBERS, ITEM_TO_FIND_BYTES);
                entry.members.resize(static_cast<std::size_t>(members));
                for (TItemToFindRecord& member : entry.members) DecodeItemToFind(in, member);
            } else if (entry.type == ITEM_TO_FIND_SINGLE) {
                DecodeItemToFind(in, entry.single);
            } else {
                Refuse("bad hidden-object entry type " + std::to_string(entry.type), at);
            }
        }
        // The table holds one list per name: a later list of the same name replaces it.
        lists.AddScene(std::move(scene));
    }
}

void EncodeVignetteStates(TLevelByteWriter& out, const TVignetteStatesRecord& states) {
    // A block of any other size, such as an empty one, is replaced by the default. The stream
    // therefore always carries exactly VignetteStateBlockSize bytes here.
    if (states.bytes.size() == VignetteStateBlockSize()) {
        out.Bytes(states.bytes);
        return;
    }
    out.Bytes(DefaultVignetteStateBlock());
}

void DecodeVignetteStates(TLevelByteReader& in, TVignetteStatesRecord& states) {
    // No count is stored. The reader takes exactly the default block's size, so
    // BuildDefaultVignetteBlock fixes the layout of every stream.
    states.bytes.resize(VignetteStateBlockSize());
    in.Bytes(states.bytes);
}

void EncodeDialogs(TLevelByteWriter& out, const std::vector<TDialogRecord>& dialogs) {
    out.I32(static_cast<int32_t>(dialogs.size()));
    for (const TDialogRecord& dialog : dialogs) {
        // Labels are written before currentLabelIndex because the decoder needs their count to
        // check the index.
        EncodeStrings(out, dialog.labels);
        out.I32(dialog.currentLabelIndex);
        out.Short(dialog.avatarPath);
        out.I32(dialog.xPos);
        out.I32(dialog.yPos);
        out.I32(dialog.maxTextWidth);
        out.I32(dialog.textJustification);
        out.I32(dialog.scriptItemTriggered);
        out.I32(dialog.vignetteTriggered);
    }
}

void DecodeDialogs(TLevelByteReader& in, std::vector<TDialogRecord>& dialogs) {
    const int32_t count = in.Count("dialog", MAX_DIALOGS, MIN_DIALOG_BYTES);
    dialogs.assign(static_cast<std::size_t>(count), TDialogRecord{});
    for (TDialogRecord& dialog : dialogs) {
        const int32_t labels = in.Count("dialog label", MAX_DIALOG_LABELS, STRING_BYTES);
        dialog.labels.assign(static_cast<std::size_t>(labels), TMaxString{});
        for (TMaxString& label : dialog.labels) in.Short(label);
        // Taken after the labels, so a bad index is reported at the index's own bytes.
        const std::size_t at = in.Position();
        dialog.currentLabelIndex = in.I32();
        // The dialog being shown stores its index minus one, so -1 is the lowest.
        if (dialog.currentLabelIndex < -1 || dialog.currentLabelIndex >= labels) {
            Refuse("bad dialog label index " + std::to_string(dialog.currentLabelIndex), at);
        }
        in.Short(dialog.avatarPath);
        dialog.xPos = in.I32();
        dialog.yPos = in.I32();
        dialog.maxTextWidth = in.I32();
        dialog.textJustification = in.I32();
        dialog.scriptItemTriggered = in.I32();
        dialog.vignetteTriggered = in.I32();
    }
}

void EncodeHintButton(TLevelByteWriter& out, const THintButtonRecord& hint) {
    out.Bool(hint.charged);
    out.Bool(hint.firstClick);
    out.Bool(hint.visible);
    out.F32(hint.stencilX);
    out.F32(hint.stencilY);
    out.F32(hint.stencilZ);
}

void DecodeHintButton(TLevelByteReader& in, THintButtonRecord& hint) {
    hint.charged = CheckedBool(in, "hint charged");
    hint.firstClick = CheckedBool(in, "hint first click");
    hint.visible = CheckedBool(in, "hint visible");
    // The three flags are read first, so a range failure points at stencilX.
    const std::size_t at = in.Position();
    hint.stencilX = in.F32();
    hint.stencilY = in.F32();
    hint.stencilZ = in.F32();
    // The stencil climbs from y 122 to y 2; anything else (or no number) is not a position.
    if (!(hint.stencilY >= -1000 && hint.stencilY <= 1000) ||
        !(hint.stencilX >= -1000 && hint.stencilX <= 1000) ||
        !(hint.stencilZ >= -1000 && hint.stencilZ <= 1000)) {
        // The bound is ±1000 on every axis; for example, an x of 1500 is refused even when y is in
        // range.
        Refuse("hint stencil position out of range", at);
    }
}
