/*
 * Turns a profile into the bytes of progress.save and back. EncodeProgress writes the version and
 * progression point, the scalar fields, the records of the other parts and, between the task list
 * and the inventory, the fixed block written by EncodeFixedFields. DecodeProgress and DecodeBody
 * read the same fields in the same order and widths, so a change on one side must be made on the
 * other. Both sides can note where each section starts through Mark. While reading, CheckedInt,
 * CheckedFlag and the screen check call Refuse, which throws TFileFormatError; DecodeProgress
 * catches it and reports Damaged.
 */
#include "world/progress_file.h"

#include <cstring>
#include <initializer_list>

#include "world/byte_stream.h"
#include "world/profile.h"
#include "world/world_constants.h"

namespace {

// Screens a save can be made on (the game, a cutscene, the title, the start and end of the
// program and the processing steps); any other number would launch nothing sensible.
constexpr std::initializer_list<int32_t> SAVED_SCREENS = {2,   3,   4,   99,  100, 101,  102,
                                                          103, 104, 105, 106, 110, 1000, 2000};
// Level files are "level<N>.ini"; no game has more than a few dozen.
constexpr int32_t MAX_LEVEL_ID = 9999;

// With no layout asked for this does nothing, so both paths call it freely; the offset is the
// stream position just before the section's first field.
void Mark(TProgressLayout* layout, const char* name, std::size_t offset) {
    if (layout != nullptr) layout->sections.push_back({name, offset});
}

// Throws rather than returns, so the caller's reading stops at once; a lens byte count of 300 at
// offset 8 gives "bad lens 300 at offset 8".
void Refuse(const std::string& why, std::size_t offset) {
    throw TFileFormatError(why + " at offset " + std::to_string(offset));
}

// The position is taken before the read so that the error points at the first byte of the bad
// 4-byte value; both bounds are inclusive, so a screen set of -1 passes.
int32_t CheckedInt(TLevelByteReader& in, const char* what, int32_t low, int32_t high) {
    const std::size_t at = in.Position();
    const int32_t value = in.I32();
    if (value < low || value > high) {
        Refuse(std::string("bad ") + what + " " + std::to_string(value), at);
    }
    return value;
}

// A flag is one byte and only 0 or 1 pass; a 2 is refused rather than read as true.
bool CheckedFlag(TLevelByteReader& in, const char* what) {
    const std::size_t at = in.Position();
    const uint8_t value = in.U8();
    if (value > 1) Refuse(std::string("bad ") + what + " flag " + std::to_string(value), at);
    return value != 0;
}

// The loops write every element of variable and friendlyVariable whatever nbFriendlyVariables
// holds, so this block's length depends only on the array sizes.
void EncodeFixedFields(TLevelByteWriter& out, const TProfile& p, TProgressLayout* layout) {
    Mark(layout, "currentGameScreen", out.Position());
    out.I32(p.currentGameScreen);
    out.Bool(p.startCutscenePlayed);
    out.Bool(p.endCutscenePlayed);
    out.Short(p.startCutsceneFile);
    out.Short(p.endCutsceneFile);
    Mark(layout, "variable", out.Position());
    for (const TStoryVariable& v : p.variable) {
        out.F32(v.floatValue);
        out.Short(v.stringValue);
    }
    Mark(layout, "nbFriendlyVariables", out.Position());
    out.I32(p.nbFriendlyVariables);
    Mark(layout, "friendlyVariable", out.Position());
    for (const itemFriendlyVar& v : p.friendlyVariable) {
        out.Short(v.key);
        out.F32(v.floatValue);
        out.Short(v.stringValue);
    }
    Mark(layout, "levelComplete", out.Position());
    out.Bool(p.levelComplete);
    out.Bool(p.screensetComplete);
    out.Bool(p.m_CurrentLocationPageFound);
}

// Mirrors EncodeFixedFields field for field; the screen must be one of the SAVED_SCREENS values,
// found by a linear search over that list.
void DecodeFixedFields(TLevelByteReader& in, TProfile& p, TProgressLayout* layout) {
    Mark(layout, "currentGameScreen", in.Position());
    const std::size_t screenAt = in.Position();
    p.currentGameScreen = in.I32();
    bool known = false;
    for (const int32_t screen : SAVED_SCREENS) known = known || screen == p.currentGameScreen;
    if (!known) Refuse("bad screen number " + std::to_string(p.currentGameScreen), screenAt);
    p.startCutscenePlayed = CheckedFlag(in, "start cutscene played");
    p.endCutscenePlayed = CheckedFlag(in, "end cutscene played");
    in.Short(p.startCutsceneFile);
    in.Short(p.endCutsceneFile);
    Mark(layout, "variable", in.Position());
    for (TStoryVariable& v : p.variable) {
        v.floatValue = in.F32();
        in.Short(v.stringValue);
    }
    Mark(layout, "nbFriendlyVariables", in.Position());
    // The count is range-checked, yet the loop below still reads every slot, as the encoder writes
    // every slot.
    p.nbFriendlyVariables = CheckedInt(in, "named variable count", 0, MAX_GLOBAL_VARS);
    Mark(layout, "friendlyVariable", in.Position());
    for (itemFriendlyVar& v : p.friendlyVariable) {
        in.Short(v.key);
        v.floatValue = in.F32();
        in.Short(v.stringValue);
    }
    Mark(layout, "levelComplete", in.Position());
    p.levelComplete = CheckedFlag(in, "level complete");
    p.screensetComplete = CheckedFlag(in, "screen set complete");
    p.m_CurrentLocationPageFound = CheckedFlag(in, "location page found");
}

// Everything after the version and the progression point.
void DecodeBody(TLevelByteReader& in, TProfile& p, TProgressLayout* layout) {
    // Continues exactly where EncodeProgress writes currLens; each bound here is what the
    // encoder's matching field is allowed to hold.
    p.currLens = CheckedInt(in, "lens", 0, 255);
    p.levelID = CheckedInt(in, "level", 0, MAX_LEVEL_ID);
    p.currentScreenSetID = CheckedInt(in, "screen set", -1, WORLD_MAX_SCREENSETS - 1);
    p.m_LevelsCopied = CheckedFlag(in, "levels copied");
    p.currLoc = CheckedInt(in, "location", 0, LEVEL_MAX_LOCATIONS - 1);
    p.hasBook = CheckedFlag(in, "book");
    p.currPoints = CheckedInt(in, "points", 0, INT32_MAX);
    p.totalNumPoints = CheckedInt(in, "total points", 0, INT32_MAX);
    Mark(layout, "completionTracker", in.Position());
    DecodeScreenTracker(in, p.completionScreens);
    Mark(layout, "taskList", in.Position());
    DecodeTaskList(in, p.tasks);
    // The fixed block sits between the task list and the inventory, the same place EncodeProgress
    // puts it.
    DecodeFixedFields(in, p, layout);
    Mark(layout, "inventory", in.Position());
    DecodeInventory(in, p.inventory);
    Mark(layout, "itemsToFind", in.Position());
    DecodeItemsToFind(in, p.itemsToFind);
    Mark(layout, "vignetteSaveStates", in.Position());
    DecodeVignetteStates(in, p.vignetteStates);
    Mark(layout, "dialogs", in.Position());
    DecodeDialogs(in, p.dialogs);
    Mark(layout, "hintButton", in.Position());
    DecodeHintButton(in, p.hintButton);
    Mark(layout, "scarf", in.Position());
    p.scarfVisible = CheckedFlag(in, "scarf");
}

}  // namespace

std::vector<uint8_t> EncodeProgress(const TProfile& p, TProgressLayout* layout) {
    TLevelByteWriter out;
    // Only a capacity hint; the buffer still grows if the records need more.
    out.Reserve(128 * 1024);
    Mark(layout, "version", out.Position());
    out.I32(p.version);
    Mark(layout, "progressionID", out.Position());
    out.I32(p.progressionID);
    Mark(layout, "currLens", out.Position());
    out.I32(p.currLens);
    out.I32(p.levelID);
    out.I32(p.currentScreenSetID);
    out.Bool(p.m_LevelsCopied);
    out.I32(p.currLoc);
    out.Bool(p.hasBook);
    out.I32(p.currPoints);
    out.I32(p.totalNumPoints);
    Mark(layout, "completionTracker", out.Position());
    EncodeScreenTracker(out, p.completionScreens);
    Mark(layout, "taskList", out.Position());
    EncodeTaskList(out, p.tasks);
    EncodeFixedFields(out, p, layout);
    Mark(layout, "inventory", out.Position());
    EncodeInventory(out, p.inventory);
    Mark(layout, "itemsToFind", out.Position());
    EncodeItemsToFind(out, p.itemsToFind);
    Mark(layout, "vignetteSaveStates", out.Position());
    EncodeVignetteStates(out, p.vignetteStates);
    Mark(layout, "dialogs", out.Position());
    EncodeDialogs(out, p.dialogs);
    Mark(layout, "hintButton", out.Position());
    EncodeHintButton(out, p.hintButton);
    Mark(layout, "scarf", out.Position());
    out.Bool(p.scarfVisible);
    // Total bytes written, since the scarf flag is the last field.
    if (layout != nullptr) layout->end = out.Position();
    return std::move(out.Buffer());
}

// Reads the header first, then the body into a scratch profile that replaces out only when nothing
// was refused.
TProgressReadResult DecodeProgress(std::span<const uint8_t> bytes, TProfile& out, bool checkVersion,
                                   std::string& error, TProgressLayout* layout) {
    TLevelByteReader in(bytes);
    // Read into a scratch profile so that a file refused half-way changes nothing else.
    auto scratch = std::make_unique<TProfile>(out.name);
    try {
        Mark(layout, "version", in.Position());
        scratch->version = in.I32();
        Mark(layout, "progressionID", in.Position());
        scratch->progressionID = in.I32();
        // Copied before any check so that on OutOfDate or Damaged the caller still sees the header
        // values read so far.
        out.version = scratch->version;
        out.progressionID = scratch->progressionID;
        // Offset 4 is where progressionID starts, right after the 4-byte version.
        if (scratch->progressionID < 0) Refuse("negative progression", 4);
        // A version mismatch returns before the body is read, so no other field of out changes.
        if (checkVersion && scratch->version != SAVE_VERSION) {
            error = "save version " + std::to_string(scratch->version) + " is not " +
                    std::to_string(SAVE_VERSION);
            return TProgressReadResult::OutOfDate;
        }
        Mark(layout, "currLens", in.Position());
        DecodeBody(in, *scratch, layout);
    } catch (const TFileFormatError& e) {
        error = e.what();
        return TProgressReadResult::Damaged;
    }
    if (layout != nullptr) layout->end = in.Position();
    // The screen-set copies kept in memory belong to the running game, not to the file.
    scratch->screenSetCopies = std::move(out.screenSetCopies);
    scratch->Loaded = out.Loaded;
    out = std::move(*scratch);
    return TProgressReadResult::Loaded;
}

int32_t StoredProgression(std::span<const uint8_t> bytes) {
    // The header is two 4-byte values, version then progression, so fewer than 8 bytes cannot hold
    // it.
    if (bytes.size() < 8) return -1;
    int32_t progression = 0;
    std::memcpy(&progression, bytes.data() + 4, 4);
    // A negative stored value reports -1, the same as a short header.
    return progression >= 0 ? progression : -1;
}
