// The host-function catalogue, one row per function, each run through a real compiled script on
// a generated screen set: the function's main effect and what it does for an unknown name or a
// bad value. Rows are grouped by family; the script runs as the item "door", the named item is
// "lamp", "nosuch" names nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <functional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/log.h"
#include "platform/input/frame_input.h"
#include "story/host_binding.h"
#include "story/host_declarations.h"
#include "story/host_functions.h"
#include "story/script_host.h"
#include "story/story_hooks.h"
#include "tests/support/host_calls.h"
#include "toolkit/scene/scene_roots.h"
#include "world/level_display.h"
#include "world/level_file.h"
#include "world/level_setup.h"
#include "world/profile.h"
#include "world/world_definition.h"
#include "world/world_hooks.h"
#include "world/world_state.h"

namespace {

namespace fs = std::filesystem;

// Positions in level.item, matching the order in which MakeLiveScreenSet lists the items: door
// first, lamp second.
constexpr int DOOR = 0;
constexpr int LAMP = 1;

// Pascal helpers every row may use to say a value through DebugLog.
constexpr const char* PRELUDE = R"(
function B(v: boolean): string; begin if v then Result := 'T' else Result := 'F'; end;
function N(v: single): string; begin Result := FloatToStr(v); end;
function I(v: integer): string; begin Result := IntToStr(v); end;
procedure Say(s: string); begin DebugLog(s); end;
)";

// One catalogue entry. Run compiles PRELUDE plus body, runs it as the door, compares the debug
// messages with said, then calls check. prepare runs after the fresh SetUp and before compiling.
// Because check comes before prepare, a row that needs only prepare passes {} for check.
struct Row {
    const char* function;
    std::string body;                  // statements of the main body
    std::vector<std::string> said;     // what the body says, in order
    std::function<void()> check = {};  // the effects on the world, after the run
    std::function<void()> prepare = {};
};

// An absolute step at (x, y) that plays the named animation.
TMoveStep Step(float x, float y, const char* animation) {
    TMoveStep step;
    step.x = x;
    step.y = y;
    step.isAbsolute = true;
    step.animation.key = animation;
    return step;
}

// Door and lamp share this shape, and the rows rely on its values. The reference point is (0.5,
// 0.25, 30) and the pose is (0.5, 0.25) at pi/2, read back as 90 degrees. The z-order is 7, the
// mask 1 and the glow 40. The role is travel, the cursor talk and the hint "hint", and the photo
// event is handled.
TItemCoreStuff Item(const char* name) {
    TItemCoreStuff it;
    it.key.key = name;
    it.location.key = "yard";
    it.nbAnimations = 2;
    it.animation[0].key.key = "idle";
    it.animation[0].FrameStart = 0;
    it.animation[1].key.key = "shine";
    it.animation[1].FrameStart = 4;
    TItemMove walk;
    walk.key.key = "walk";
    // Step 0 sits at x 0.1 with idle and step 1 at x 0.5 with shine. The path rows read these back
    // through the test's path hook as the item's X and current animation.
    walk.step = {Step(0.1f, 0.2f, "idle"), Step(0.5f, 0.5f, "shine"), Step(0.9f, 0.8f, "idle")};
    walk.nbSteps = 3;
    it.move = {walk};
    it.nbMoves = 1;
    it.XStart = 0.5f;
    it.YStart = 0.25f;
    it.ANStart = 30;
    it.X = 0.5f;
    it.Y = 0.25f;
    it.Angle = 3.14159265f / 2;
    it.zOrder = 7;
    it.displayMask = 1;
    it.glowFactor = 40;
    it.specificRole = ITEM_ROLE_TRAVEL;
    it.specificCursor = CURSOR_TALK;
    it.hintName = "hint";
    it.handleEvent[EVENT_ONPHOTO] = true;
    return it;
}

// A screen set of two locations and two items, written to a file and read back as the game
// reads screen sets.
void MakeLiveScreenSet(const fs::path& file) {
    auto made = std::make_unique<TLevelCoreStuff>();
    TLevelCoreStuff& lvl = *made;
    lvl.nbVisuals = 3;
    lvl.visual[0].key.key = "yard_bg";
    lvl.visual[1].key.key = "barn_bg";
    lvl.visual[2].key.key = "barn_night";
    lvl.nbLocations = 2;
    lvl.location[0].key.key = "yard";
    lvl.location[0].mainLayer.key = "yard_bg";
    lvl.location[1].key.key = "barn";
    lvl.location[1].mainLayer.key = "barn_bg";
    lvl.defaultLocation.key = "yard";
    lvl.item = {Item("door"), Item("lamp")};
    lvl.nbItems = 2;
    // The set goes through the same write and read as a game screen set, landing in the global
    // level. An ASSERT failure here returns only from this helper, so the test records the failure
    // and goes on. ResetWorld then resets the world state for the loaded set.
    ASSERT_TRUE(WriteScreenSetFile(file, lvl));
    ASSERT_TRUE(ReadScreenSetFile(file, level));
    ResetWorld(false);
}

bool LogHas(const std::string& text) {
    // Searches both the first lines the logger keeps and its most recent ones.
    const TLogger::Excerpt excerpt = Log.GetExcerpt();
    const auto has = [&text](const auto& lines) {
        for (const auto& line : lines) {
            if (line.find(text) != std::string::npos) return true;
        }
        return false;
    };
    return has(excerpt.BottomLine) || has(excerpt.TopLine);
}

// Whether a line holding `text` was logged after the first `before` lines (the excerpt keeps
// the first lines and the most recent ones).
bool LinesSince(int before, const std::string& text) {
    const TLogger::Excerpt excerpt = Log.GetExcerpt();
    const int after = excerpt.NumberOfLines;
    for (int k = std::max(before, after - TLogger::BOTTOM_LINES); k < after; ++k) {
        const std::string& line = k < TLogger::TOP_LINES
                                      ? excerpt.TopLine[k]
                                      : excerpt.BottomLine[TLogger::BOTTOM_LINES - (after - k)];
        if (line.find(text) != std::string::npos) return true;
    }
    return false;
}

// debugMessage holds messages each followed by '\xA7'. Text after the last separator is not
// returned. An empty message gives an empty string, which is how GetItemHintString('nosuch') shows
// up as "".
std::vector<std::string> Said() {
    std::vector<std::string> said;
    std::string current;
    for (char c : debugMessage) {
        if (c == '\xA7') {
            said.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    return said;
}

class Catalogue : public ::testing::Test {
  protected:
    // The script host is set up once for the whole suite, before any test.
    static void SetUpTestSuite() { InitializeScriptHost(); }

    // Run calls SetUp again before each row, so every row starts from a freshly written and read
    // screen set, a new profile and cleared story state.
    void SetUp() override {
        file_ = fs::temp_directory_path() / "catalogue.level";
        MakeLiveScreenSet(file_);
        // The pose and glow the rows expect, whatever the reset made of them.
        for (TItemCoreStuff& it : level.item) {
            it.X = 0.5f;
            it.Y = 0.25f;
            it.Angle = 3.14159265f / 2;
            it.glowFactor = 40;
            it.MustPlayStartPathEvent = false;
        }
        // The profile "tester" has 3 total points, the cap the IncProgress row reaches.
        CreateCurrentProfile("tester").totalNumPoints = 3;
        debugMessage.clear();
        screenSetToLaunch.clear();
        screenSetToLoad.clear();
        ResetWorldFrameState();
        xmouse = ymouse = 0;
        nonInteractiveMode = false;
        // Replaces how a path position is applied: X becomes the step's x plus coef and Y the
        // step's y. The SetPath row expects X 0.1, the x of step 0.
        WorldHooks().applyItemPathCoord = [](int itemID, int moveID, int nodeID, float coef) {
            const TMoveStep& step = level.item[itemID].move[moveID].step[nodeID];
            level.item[itemID].X = step.x + coef;
            level.item[itemID].Y = step.y;
        };
    }
    void TearDown() override {
        // Clears the hook and the profile so that tests outside this suite see neither.
        WorldHooks().applyItemPathCoord = {};
        ProfileEngine().currProfile.reset();
        fs::remove(file_);
    }

    void Run(const std::vector<Row>& rows) {
        for (const Row& row : rows) {
            // The trace names the row's function in any failure. An ASSERT failure on compiling
            // returns from Run, so the rows after it are not tried.
            SCOPED_TRACE(row.function);
            SetUp();
            if (row.prepare) row.prepare();
            std::string code;
            const std::string source = std::string(PRELUDE) + "begin\n" + row.body + "\nend.\n";
            ASSERT_TRUE(CompileScript(source, code)) << CompilerError;
            // The script runs as the door, so functions without an item name act on the door.
            ScriptCurrentItem = DOOR;
            ExecuteScript(code);
            // Every row, even one with unknown names or values out of range, must run without a
            // runtime error.
            EXPECT_EQ(RuntimeError, "");
            EXPECT_EQ(Said(), row.said);
            if (row.check) row.check();
        }
    }

    static TItemCoreStuff& Door() { return level.item[DOOR]; }
    static TItemCoreStuff& Lamp() { return level.item[LAMP]; }

    fs::path file_;
};

TEST_F(Catalogue, ItemFlagsAndProperties) {
    // Item names match without regard to case, for example 'LAMP' finding the lamp. A getter given
    // an unknown name answers F, -1, 0 or an empty string depending on the function. A setter
    // given one changes nothing, which the checks show by testing that the door keeps its values.
    // In the ShowItemHint (unknown) row, prepare first sets HintItem to the lamp, so the check
    // shows the unknown name resets it to -1.
    Run({
        {"GetName", "Say(GetName());", {"door"}},
        {"IsVisible", "Say(B(IsVisible())); SetVisible(false); Say(B(IsVisible()));", {"T", "F"}},
        {"SetVisible", "SetVisible(false);", {}, [] { EXPECT_FALSE(Door().visible); }},
        {"IsItemVisible",
         "SetItemVisible('lamp', false); Say(B(IsItemVisible('LAMP'))); "
         "Say(B(IsItemVisible('door'))); Say(B(IsItemVisible('nosuch')));",
         {"F", "T", "F"}},
        {"SetItemVisible",
         "SetItemVisible('lamp', false); SetItemVisible('nosuch', false);",
         {},
         [] {
             // The unknown name in the same body leaves the door visible.
             EXPECT_FALSE(Lamp().visible);
             EXPECT_TRUE(Door().visible);
         }},
        {"IsActive", "Say(B(IsActive())); SetActive(false); Say(B(IsActive()));", {"T", "F"}},
        {"SetActive",
         "SetActive(false);",
         {},
         [] {
             EXPECT_FALSE(Door().active);
             // SetActive changes activity alone. SetActiveVisible below changes both.
             EXPECT_TRUE(Door().visible);
         }},
        {"SetActiveVisible",
         "SetActiveVisible(false);",
         {},
         [] {
             EXPECT_FALSE(Door().active);
             EXPECT_FALSE(Door().visible);
         }},
        {"IsItemActive",
         "SetItemActive('lamp', false); Say(B(IsItemActive('lamp'))); "
         "Say(B(IsItemActive('nosuch')));",
         {"F", "F"}},
        {"SetItemActive",
         "SetItemActive('lamp', false); SetItemActive('nosuch', false);",
         {},
         [] {
             EXPECT_FALSE(Lamp().active);
             EXPECT_TRUE(Door().active);
         }},
        {"SetItemActiveVisible",
         "SetItemActiveVisible('lamp', false); "
         "SetItemActiveVisible('nosuch', false);",
         {},
         [] {
             // Both flags of the lamp are cleared, and neither of the door's is touched.
             EXPECT_FALSE(Lamp().active || Lamp().visible);
             EXPECT_TRUE(Door().active && Door().visible);
         }},
        {"GetItemRole", "Say(I(GetItemRole('lamp'))); Say(I(GetItemRole('nosuch')));", {"1", "-1"}},
        {"SetItemRole",
         "SetItemRole('lamp', 4); SetItemRole('nosuch', 2);",
         {},
         [] {
             // Role number 4 is ITEM_ROLE_PUZZLE. The door keeps the travel role Item gave it,
             // which GetItemRole reports as 1.
             EXPECT_EQ(Lamp().specificRole, ITEM_ROLE_PUZZLE);
             EXPECT_EQ(Door().specificRole, ITEM_ROLE_TRAVEL);
         }},
        {"SetLayer", "SetLayer(2);", {}, [] { EXPECT_EQ(Door().layer, LAYER_FRONT); }},
        {"SetItemLayer",
         "SetItemLayer('lamp', 0); SetItemLayer('nosuch', 2);",
         {},
         [] {
             // Layer 0 is the background and 2 (in the SetLayer row) the front. The door stays on
             // the main layer.
             EXPECT_EQ(Lamp().layer, LAYER_BACKGROUND);
             EXPECT_EQ(Door().layer, LAYER_MAIN);
         }},
        {"GetZOrder", "Say(I(GetZOrder()));", {"7"}},
        {"SetZOrder", "SetZOrder(-3);", {}, [] { EXPECT_EQ(Door().zOrder, -3); }},
        {"GetItemZOrder",
         "SetItemZOrder('lamp', 9); Say(I(GetItemZOrder('lamp'))); "
         "Say(I(GetItemZOrder('nosuch')));",
         {"9", "-1"}},
        {"SetItemZOrder",
         "SetItemZOrder('lamp', 12); SetItemZOrder('nosuch', 1);",
         {},
         [] {
             EXPECT_EQ(Lamp().zOrder, 12);
             // The door keeps the z-order 7 set in Item. The unknown name's value 1 goes nowhere.
             EXPECT_EQ(Door().zOrder, 7);
         }},
        {"GetDisplayMask", "Say(I(GetDisplayMask()));", {"1"}},
        {"SetDisplayMask", "SetDisplayMask(18);", {}, [] { EXPECT_EQ(Door().displayMask, 18); }},
        {"GetItemDisplayMask",
         "Say(I(GetItemDisplayMask('lamp'))); "
         "Say(I(GetItemDisplayMask('nosuch')));",
         {"1", "-1"}},
        {"SetItemDisplayMask",
         "SetItemDisplayMask('lamp', 2); SetItemDisplayMask('nosuch', 4);",
         {},
         [] {
             EXPECT_EQ(Lamp().displayMask, 2);
             // The lamp's mask changes to 2, and the door keeps the mask 1 from Item.
             EXPECT_EQ(Door().displayMask, 1);
         }},
        {"GetGlowFactor", "Say(I(GetGlowFactor()));", {"40"}},
        {"SetGlowFactor", "SetGlowFactor(200);", {}, [] { EXPECT_EQ(Door().glowFactor, 200); }},
        {"GetItemGlowFactor",
         "Say(I(GetItemGlowFactor('lamp'))); "
         "Say(I(GetItemGlowFactor('nosuch')));",
         {"40", "0"}},
        {"SetItemGlowFactor",
         "SetItemGlowFactor('lamp', 90); SetItemGlowFactor('nosuch', 1);",
         {},
         [] {
             EXPECT_EQ(Lamp().glowFactor, 90);
             // The door keeps glow 40. An unknown item's glow reads 0, not -1.
             EXPECT_EQ(Door().glowFactor, 40);
         }},
        {"IsHintVisible",
         "Say(B(IsHintVisible())); SetShowHint(true); Say(B(IsHintVisible()));",
         {"F", "T"}},
        {"SetShowHint", "SetShowHint(true);", {}, [] { EXPECT_TRUE(Door().showHint); }},
        {"IsItemHintVisible",
         "SetItemShowHint('lamp', true); Say(B(IsItemHintVisible('lamp'))); "
         "Say(B(IsItemHintVisible('nosuch')));",
         {"T", "F"}},
        {"SetItemShowHint",
         "SetItemShowHint('lamp', true); SetItemShowHint('nosuch', true);",
         {},
         [] {
             EXPECT_TRUE(Lamp().showHint);
             // The hint flag starts false on both items. Only the lamp's is set.
             EXPECT_FALSE(Door().showHint);
         }},
        {"GetHintString", "Say(GetHintString());", {"hint"}},
        // Hint names hold 32 characters; a byte the code page leaves undefined is replaced.
        {"SetHintString",
         "SetHintString('abcdefghijklmnopqrstuvwxyz0123456789' + #$81);",
         {},
         [] { EXPECT_EQ(Door().hintName.View(), "abcdefghijklmnopqrstuvwxyz012345"); }},
        {"GetItemHintString",
         "SetItemHintString('lamp', 'glow'); "
         "Say(GetItemHintString('lamp')); "
         "Say(GetItemHintString('nosuch'));",
         {"glow", ""}},
        {"SetItemHintString",
         "SetItemHintString('lamp', 'x' + #$8D + 'y'); "
         "SetItemHintString('nosuch', 'z');",
         {},
         [] {
             // 0x8D is one of the bytes replaced by '?'. The door keeps its hint "hint".
             EXPECT_EQ(Lamp().hintName.View(), "x?y");
             EXPECT_EQ(Door().hintName.View(), "hint");
         }},
        {"ShowItemHint",
         "ShowItemHint('LAMP', true, false, true, 3);",
         {},
         [] { EXPECT_EQ(level.HintItem, LAMP); }},
        {"ShowItemHint (unknown)",
         "ShowItemHint('nosuch', true, true, true, 0);",
         {},
         [] { EXPECT_EQ(level.HintItem, -1); },
         [] { level.HintItem = LAMP; }},
        {"SetCursor",
         "SetCursor(6);",
         {},
         [] { EXPECT_EQ(Door().specificCursor, CURSOR_VIGNETTE); }},
        {"GetCursor", "Say(I(GetCursor()));", {"1"}},
        {"SetItemCursor",
         "SetItemCursor('lamp', 11); SetItemCursor('nosuch', 2);",
         {},
         [] {
             // Cursor number 11 is CURSOR_IN, and 6 (in the SetCursor row) is CURSOR_VIGNETTE. The
             // door keeps the talk cursor, which GetCursor reports as 1.
             EXPECT_EQ(Lamp().specificCursor, CURSOR_IN);
             EXPECT_EQ(Door().specificCursor, CURSOR_TALK);
         }},
        {"GetItemCursor",
         "Say(I(GetItemCursor('lamp'))); Say(I(GetItemCursor('nosuch')));",
         {"1", "0"}},
        {"SetPhotoEvent",
         "SetPhotoEvent(false);",
         {},
         [] { EXPECT_FALSE(Door().handleEvent[EVENT_ONPHOTO]); }},
        {"SetItemPhotoEvent",
         "SetItemPhotoEvent('lamp', false); "
         "SetItemPhotoEvent('nosuch', false);",
         {},
         [] {
             // Photo events are on for both items at the start, so only the lamp's is cleared.
             EXPECT_FALSE(Lamp().handleEvent[EVENT_ONPHOTO]);
             EXPECT_TRUE(Door().handleEvent[EVENT_ONPHOTO]);
         }},
        {"TogglePhotoEvent",
         "TogglePhotoEvent();",
         {},
         [] {
             // A toggle from on gives off, and the function logs the item it acted on.
             EXPECT_FALSE(Door().handleEvent[EVENT_ONPHOTO]);
             EXPECT_TRUE(LogHas("Using TogglePhotoEvent with item door"));
         }},
        {"ToggleItemPhotoEvent",
         "ToggleItemPhotoEvent('lamp'); ToggleItemPhotoEvent('nosuch');",
         {},
         [] {
             // The lamp is toggled off and the door left on. The unknown name logs nothing the
             // check looks for.
             EXPECT_FALSE(Lamp().handleEvent[EVENT_ONPHOTO]);
             EXPECT_TRUE(Door().handleEvent[EVENT_ONPHOTO]);
             EXPECT_TRUE(LogHas("Using ToggleItemPhotoEvent with item lamp"));
         }},
        {"EnableClipping", "EnableClipping;", {}, [] { EXPECT_TRUE(Door().MustApplyClipping); }},
        {"DisableClipping",
         "EnableClipping; DisableClipping;",
         {},
         [] { EXPECT_FALSE(Door().MustApplyClipping); }},
        {"SetClipRectangle",
         "SetClipRectangle(256, 192, 512, 384);",
         {},
         [] {
             // The rectangle is given in pixels and stored as fractions of the 1024x768 screen:
             // 256/1024 and 192/768 give 0.25, and 512/1024 and 384/768 give 0.5.
             EXPECT_FLOAT_EQ(Door().ClipX, 0.25f);
             EXPECT_FLOAT_EQ(Door().ClipY, 0.25f);
             EXPECT_FLOAT_EQ(Door().ClipWidth, 0.5f);
             EXPECT_FLOAT_EQ(Door().ClipHeight, 0.5f);
         }},
        {"SetNonInteractiveMode",
         "SetNonInteractiveMode(true);",
         {},
         [] { EXPECT_TRUE(nonInteractiveMode); }},
        {"GetNonInteractiveMode",
         "Say(B(GetNonInteractiveMode())); SetNonInteractiveMode(true); "
         "Say(B(GetNonInteractiveMode()));",
         {"F", "T"}},
    });
}

TEST_F(Catalogue, ItemVariables) {
    // Item variables use indices 0 to 63. Reads at 64 or -1 give 0, and writes there are dropped.
    Run({
        {"GetValue",
         "SetValue(3, 2.5); Say(N(GetValue(3))); Say(N(GetValue(64))); "
         "Say(N(GetValue(-1)));",
         {"2.5", "0", "0"}},
        {"SetValue",
         "SetValue(63, 1.5); SetValue(64, 9); SetValue(-1, 9);",
         {},
         [] {
             // 63 is the last slot. The writes to 64 and -1 leave slot 0 at zero.
             EXPECT_EQ(Door().variable[63].floatValue, 1.5f);
             EXPECT_EQ(Door().variable[0].floatValue, 0.0f);
         }},
        {"GetItemValue",
         "SetItemValue('lamp', 2, 0.75); Say(N(GetItemValue('lamp', 2))); "
         "Say(N(GetItemValue('lamp', 64))); Say(N(GetItemValue('nosuch', 2)));",
         {"0.75", "0", "0"}},
        {"SetItemValue",
         "SetItemValue('lamp', 0, 4); SetItemValue('nosuch', 0, 5); "
         "SetItemValue('lamp', 99, 6);",
         {},
         [] {
             // The write at index 99 on the lamp is dropped as well, and the unknown item gets
             // nothing.
             EXPECT_EQ(Lamp().variable[0].floatValue, 4.0f);
             EXPECT_EQ(Door().variable[0].floatValue, 0.0f);
         }},
        {"GetString", "SetString(5, 'open'); Say(GetString(5)); Say(GetString(64));", {"open", ""}},
        // Item strings hold 64 characters.
        {"SetString",
         "SetString(0, StringOfChar('a', 70)); SetString(64, 'x');",
         {},
         [] { EXPECT_EQ(Door().variable[0].stringValue.Str(), std::string(64, 'a')); }},
        {"GetItemString",
         "SetItemString('lamp', 1, 'lit'); Say(GetItemString('lamp', 1)); "
         "Say(GetItemString('nosuch', 1)); Say(GetItemString('lamp', -5));",
         {"lit", "", ""}},
        {"SetItemString",
         "SetItemString('lamp', 1, 'on'); SetItemString('nosuch', 1, 'off');",
         {},
         [] {
             // The string goes only to the lamp's slot 1, and the door's slot stays empty.
             EXPECT_EQ(Lamp().variable[1].stringValue.View(), "on");
             EXPECT_EQ(Door().variable[1].stringValue.View(), "");
         }},
        {"GetFriendlyValue",
         "SetFriendlyValue('door', 1); Say(N(GetFriendlyValue('DOOR'))); "
         "Say(N(GetFriendlyValue('missing')));",
         {"1", "0"}},
        {"SetFriendlyValue",
         "SetFriendlyValue('count', 3);",
         {},
         [] {
             // Friendly names are stored upper-cased. The first set creates the item's only entry.
             ASSERT_EQ(Door().nbFriendlyVariables, 1);
             EXPECT_EQ(Door().friendlyVariable[0].key.View(), "COUNT");
             EXPECT_EQ(Door().friendlyVariable[0].floatValue, 3.0f);
         }},
        // A name longer than the 64-character key finds its own variable again.
        {"GetFriendlyString",
         "SetFriendlyString(StringOfChar('k', 70), 'long'); "
         "Say(GetFriendlyString(StringOfChar('k', 70))); "
         "Say(GetFriendlyString('none'));",
         {"long", ""}},
        {"SetFriendlyString",
         "SetFriendlyString('said', 'hello');",
         {},
         [] { EXPECT_EQ(Door().friendlyVariable[0].stringValue.View(), "hello"); }},
        {"GetItemFriendlyValue",
         "SetFriendlyValue('door', 1); "
         "Say(N(GetItemFriendlyValue('door', 'DOOR'))); "
         "Say(N(GetItemFriendlyValue('nosuch', 'DOOR')));",
         {"1", "0"}},
        {"SetItemFriendlyValue",
         "SetItemFriendlyValue('lamp', 'fuel', 0.5); "
         "SetItemFriendlyValue('nosuch', 'fuel', 1);",
         {},
         [] {
             // The unknown name must not add a friendly variable to the running item.
             EXPECT_EQ(Lamp().friendlyVariable[0].floatValue, 0.5f);
             EXPECT_EQ(Door().nbFriendlyVariables, 0);
         }},
        {"GetItemFriendlyString",
         "SetItemFriendlyString('lamp', 'state', 'lit'); "
         "Say(GetItemFriendlyString('lamp', 'STATE')); "
         "Say(GetItemFriendlyString('nosuch', 'STATE'));",
         {"lit", ""}},
        {"SetItemFriendlyString",
         "SetItemFriendlyString('lamp', 'state', 'dark'); "
         "SetItemFriendlyString('nosuch', 'state', 'x');",
         {},
         [] {
             // The name is stored as 'STATE', and the getter row above finds it by that name.
             EXPECT_EQ(Lamp().friendlyVariable[0].key.View(), "STATE");
             EXPECT_EQ(Lamp().friendlyVariable[0].stringValue.View(), "dark");
         }},
    });
}

TEST_F(Catalogue, StoryVariables) {
    // Used as a row's prepare: it drops the profile that SetUp has just created.
    const auto withoutProfile = [] { ProfileEngine().currProfile.reset(); };
    // Story variables use indices 0 to 255, so 256 and -1 are ignored or read 0. Story strings are
    // cut to 255 characters and friendly strings to 64.
    Run({
        {"SetGlobalVariableValue",
         "SetGlobalVariableValue(255, 2); SetGlobalVariableValue(256, 3);",
         {},
         [] { EXPECT_EQ(CurrentProfile()->variable[255].floatValue, 2.0f); }},
        {"GetGlobalVariableValue",
         "SetGlobalVariableValue(7, 1.25); "
         "Say(N(GetGlobalVariableValue(7))); "
         "Say(N(GetGlobalVariableValue(-1)));",
         {"1.25", "0"}},
        // Story strings hold 255 characters.
        {"SetGlobalVariableString",
         "SetGlobalVariableString(0, StringOfChar('s', 300)); "
         "SetGlobalVariableString(300, 'x');",
         {},
         [] { EXPECT_EQ(CurrentProfile()->variable[0].stringValue.Str(), std::string(255, 's')); }},
        {"GetGlobalVariableString",
         "SetGlobalVariableString(9, 'met'); "
         "Say(GetGlobalVariableString(9)); "
         "Say(GetGlobalVariableString(256));",
         {"met", ""}},
        {"SetGlobalFriendlyValue",
         "SetGlobalFriendlyValue('visits', 2);",
         {},
         [] {
             // Friendly story variables are looked up by their upper-cased name. A negative id
             // means the name is missing.
             const int id = CurrentProfile()->GetFriendlyVariableID("VISITS");
             ASSERT_GE(id, 0);
             EXPECT_EQ(CurrentProfile()->friendlyVariable[id].floatValue, 2.0f);
         }},
        {"GetGlobalFriendlyValue",
         "SetGlobalFriendlyValue('visits', 2); "
         "Say(N(GetGlobalFriendlyValue('VISITS'))); "
         "Say(N(GetGlobalFriendlyValue('unset')));",
         {"2", "0"}},
        {"SetGlobalFriendlyString",
         "SetGlobalFriendlyString('name', StringOfChar('n', 80));",
         {},
         [] {
             const int id = CurrentProfile()->GetFriendlyVariableID("NAME");
             ASSERT_GE(id, 0);
             // 80 characters go in and the first 64 are kept.
             EXPECT_EQ(CurrentProfile()->friendlyVariable[id].stringValue.Str(),
                       std::string(64, 'n'));
         }},
        // Without a profile the setters do nothing and the getters answer their unknown value.
        {"GetGlobalFriendlyString",
         "SetGlobalFriendlyString('name', 'x'); "
         "Say(GetGlobalFriendlyString('name')); "
         "SetGlobalVariableValue(1, 5); "
         "Say(N(GetGlobalVariableValue(1)));",
         {"", "0"},
         {},
         withoutProfile},
    });
}

TEST_F(Catalogue, PathsAndPositions) {
    // Puts the lamp on move 0 at step 2, so GetItemCurrentPathNode says 2.
    const auto lampWalking = [] {
        Lamp().currentMove = 0;
        Lamp().currentStep = 2;
    };
    // Screen positions are the stored fractions times 1024x768: 0.5 x 1024 = 512 and 0.25 x 768 =
    // 192. An angle of pi/2 reads as 90 after Round. The reference getters report XStart, YStart
    // and ANStart (0.5, 0.25, 30). Unknown items answer -1.
    Run({
        {"SetPath",
         "SetPath('WALK'); SetPath('nowhere');",
         {},
         [] {
             // 'WALK' finds the move walk regardless of case, and 'nowhere' leaves it in place.
             // The door sits on step 0 with X 0.1 and animation idle, index 0.
             EXPECT_EQ(Door().currentMove, 0);
             EXPECT_EQ(Door().currentStep, 0);
             EXPECT_TRUE(Door().MustPlayStartPathEvent);
             EXPECT_FLOAT_EQ(Door().X, 0.1f);
             EXPECT_EQ(Door().currentAnimation, 0);
         }},
        {"SetItemPath",
         "SetItemPath('lamp', 'walk'); SetItemPath('nosuch', 'walk');",
         {},
         [] {
             EXPECT_TRUE(Lamp().MustPlayStartPathEvent);
             EXPECT_FALSE(Door().MustPlayStartPathEvent);
         }},
        // A step the move does not have leaves the move at its first step, with a log line.
        {"SetItemPathNode",
         "SetItemPathNode('lamp', 'walk', 1); SetItemPathNode('door', 'walk', 3);",
         {},
         [] {
             // Step 1 of walk is at x 0.5 and plays shine, which is animation 1.
             EXPECT_EQ(Lamp().currentStep, 1);
             EXPECT_FLOAT_EQ(Lamp().X, 0.5f);
             EXPECT_EQ(Lamp().currentAnimation, 1);
             // walk has steps 0 to 2, so step 3 is refused and the door keeps step 0.
             EXPECT_EQ(Door().currentStep, 0);
             EXPECT_TRUE(LogHas("SetItemPathNode: move walk of item door has no step 3"));
         }},
        {"GetCurrentPath", "SetPath('walk'); Say(GetCurrentPath());", {"walk"}},
        {"GetItemCurrentPath",
         "SetItemPath('lamp', 'walk'); Say(GetItemCurrentPath('lamp')); "
         "Say(GetItemCurrentPath('nosuch'));",
         {"walk", ""}},
        {"GetCurrentPathNode",
         "SetItemPathNode('door', 'walk', 2); Say(I(GetCurrentPathNode()));",
         {"2"}},
        {"GetItemCurrentPathNode",
         "Say(I(GetItemCurrentPathNode('lamp'))); "
         "Say(I(GetItemCurrentPathNode('nosuch')));",
         {"2", "-1"},
         {},
         lampWalking},
        {"GetCurrentX", "Say(N(GetCurrentX()));", {"0.5"}},
        {"GetCurrentY", "Say(N(GetCurrentY()));", {"0.25"}},
        {"GetCurrentScreenX", "Say(I(GetCurrentScreenX()));", {"512"}},
        {"GetCurrentScreenY", "Say(I(GetCurrentScreenY()));", {"192"}},
        {"GetCurrentAngle", "Say(I(Round(GetCurrentAngle())));", {"90"}},
        {"GetItemCurrentX",
         "Say(N(GetItemCurrentX('lamp'))); Say(N(GetItemCurrentX('nosuch')));",
         {"0.5", "-1"}},
        {"GetItemCurrentY",
         "Say(N(GetItemCurrentY('lamp'))); Say(N(GetItemCurrentY('nosuch')));",
         {"0.25", "-1"}},
        {"GetItemCurrentScreenX",
         "Say(I(GetItemCurrentScreenX('lamp'))); "
         "Say(I(GetItemCurrentScreenX('nosuch')));",
         {"512", "-1"}},
        {"GetItemCurrentScreenY",
         "Say(I(GetItemCurrentScreenY('lamp'))); "
         "Say(I(GetItemCurrentScreenY('nosuch')));",
         {"192", "-1"}},
        {"GetItemCurrentAngle",
         "Say(I(Round(GetItemCurrentAngle('lamp')))); "
         "Say(N(GetItemCurrentAngle('nosuch')));",
         {"90", "-1"}},
        {"GetReferenceX", "Say(N(GetReferenceX()));", {"0.5"}},
        {"GetReferenceY", "Say(N(GetReferenceY()));", {"0.25"}},
        {"GetReferenceAngle", "Say(N(GetReferenceAngle()));", {"30"}},
        {"GetItemReferenceX",
         "Say(N(GetItemReferenceX('lamp'))); "
         "Say(N(GetItemReferenceX('nosuch')));",
         {"0.5", "-1"}},
        {"GetItemReferenceY",
         "Say(N(GetItemReferenceY('lamp'))); "
         "Say(N(GetItemReferenceY('nosuch')));",
         {"0.25", "-1"}},
        {"GetItemReferenceAngle",
         "Say(N(GetItemReferenceAngle('lamp'))); "
         "Say(N(GetItemReferenceAngle('nosuch')));",
         {"30", "-1"}},
        {"SetReferencePoint",
         "SetReferencePoint(0.125, 0.75, 45);",
         {},
         [] {
             // The reference point takes the values exactly as given.
             EXPECT_EQ(Door().XStart, 0.125f);
             EXPECT_EQ(Door().YStart, 0.75f);
             EXPECT_EQ(Door().ANStart, 45.0f);
         }},
        {"SetItemReferencePoint",
         "SetItemReferencePoint('lamp', 0.25, 0.5, 10); "
         "SetItemReferencePoint('nosuch', 0, 0, 0);",
         {},
         [] {
             // The door keeps the 0.5 that Item gave its reference X.
             EXPECT_EQ(Lamp().XStart, 0.25f);
             EXPECT_EQ(Door().XStart, 0.5f);
         }},
        {"GetMouseX", "Say(N(GetMouseX()));", {"0.375"}, {}, [] { xmouse = 0.375f; }},
        {"GetMouseY", "Say(N(GetMouseY()));", {"0.625"}, {}, [] { ymouse = 0.625f; }},
        // The mouse 0.1 to the right of the reference point (0.5, 0.25): avoiding moves the
        // point 0.01 to the left; with the mouse exactly on the point it still moves.
        {"ItemMouseAvoid",
         "ItemMouseAvoid('lamp', 0, 0, 0.2); ItemMouseAvoid('door', 0, 0, 0.05); "
         "ItemMouseAvoid('nosuch', 0, 0, 1);",
         {},
         [] {
             // The mouse is level with the point, so only X changes.
             EXPECT_NEAR(Lamp().XStart, 0.49f, 1e-6);
             EXPECT_NEAR(Lamp().YStart, 0.25f, 1e-6);
             EXPECT_EQ(Door().XStart, 0.5f);  // farther than the radius
         },
         [] {
             // The mouse is 0.1 to the right of both reference points.
             xmouse = 0.6f;
             ymouse = 0.25f;
         }},
        {"ItemMouseFollow",
         "ItemMouseFollow('lamp', 0, 0, 0.2); ItemMouseFollow('door', 0, 0, 0.2);",
         {},
         [] {
             // The lamp starts 0.005 from the mouse, inside the 0.2 radius, and ends on it.
             EXPECT_NEAR(Lamp().XStart, 0.505f, 1e-6);  // stops on the mouse
             EXPECT_EQ(Door().XStart, 0.505f);          // on the mouse: nowhere to go
             EXPECT_EQ(Door().YStart, 0.25f);
         },
         [] {
             // The door's reference point is put on the mouse beforehand, so following leaves it
             // there.
             xmouse = 0.505f;
             ymouse = 0.25f;
             Door().XStart = 0.505f;
         }},
    });
}

TEST_F(Catalogue, Navigation) {
    // Static so that the lambda given to the hook, which captures nothing, can write to it.
    static float fadeMs = 0;
    StoryHooks().setFadingDuration = [](float ms) { fadeMs = ms; };
    // The world lists Farm and Meadow so that GotoScreenSet can look the files up. The lookup
    // ignores case, since 'DATA\\LEVELS\\meadow.level' is accepted.
    WorldDefinition = {};
    WorldDefinition.numberOfScreenSets = 2;
    WorldDefinition.screenSet[0].filename = "data\\levels\\Farm.level";
    WorldDefinition.screenSet[1].filename = "data\\levels\\Meadow.level";
    Run({
        // An unknown location changes nothing; a second move while one runs is ignored.
        {"MoveToLocation",
         "MoveToLocation('nowhere', 'LEFT', '', 1, ''); "
         "MoveToLocation('barn', ' fade ', '', 0.5, 'TRANSITION_TYPE_CONST'); "
         "MoveToLocation('yard', 'LEFT', '', 1, 'TRANSITION_TYPE_ACC');",
         {},
         [] {
             // The unknown location starts nothing. The move to barn starts a transition to
             // location 1, with ' fade ' matched to TRANSITION_FADE despite its spaces. The third
             // call finds a move already running, so the type stays CONST, not ACC.
             EXPECT_TRUE(movingTransition);
             EXPECT_EQ(movingTransitionTarget, 1);
             EXPECT_EQ(movingTransitionType, TRANSITION_FADE);
             EXPECT_EQ(transitionMoveType, TRANSITION_TYPE_CONST);
             EXPECT_EQ(movingTransitionFrontScreen, -1);
             EXPECT_TRUE(triggeredOnScreenExitEvent);
         }},
        // A file the world does not list is refused: the player stays.
        {"GotoScreenSet",
         "GotoScreenSet('DATA\\LEVELS\\meadow.level');",
         {},
         [] {
             // Both names keep the text exactly as the script gave it, and the fade hook receives
             // 500 ms.
             EXPECT_EQ(screenSetToLaunch, "DATA\\LEVELS\\meadow.level");
             EXPECT_EQ(screenSetToLoad, screenSetToLaunch);
             EXPECT_TRUE(transition);
             EXPECT_EQ(fadeMs, 500);
         }},
        {"GotoScreenSet (unknown)",
         "GotoScreenSet('data\\levels\\Nowhere.level');",
         {},
         [] {
             EXPECT_EQ(screenSetToLaunch, "");
             EXPECT_FALSE(transition);
             EXPECT_TRUE(LogHas("GotoScreenSet: no screen set data\\levels\\Nowhere.level"));
         }},
        {"GotoScreenSetWithZoom",
         "GotoScreenSetWithZoom('data\\levels\\Meadow.level', 300, 200, "
         "2.5, 1.5, 'TRANSITION_TYPE_ACC');",
         {},
         [] {
             // The zoom's 1.5 reaches the fade hook as 1500 ms and also becomes the moving speed.
             // The target is the current location, and the centre and maximum zoom are stored as
             // given.
             EXPECT_EQ(screenSetToLoad, "data\\levels\\Meadow.level");
             EXPECT_EQ(fadeMs, 1500);
             EXPECT_TRUE(movingTransition);
             EXPECT_EQ(movingTransitionType, TRANSITION_ZOOM);
             EXPECT_EQ(movingTransitionTarget, level.currentLocation);
             EXPECT_EQ(movingSpeed, 1.5f);
             EXPECT_EQ(m_ZoomTransitionCenterX, 300);
             EXPECT_EQ(m_ZoomTransitionCenterY, 200);
             EXPECT_EQ(m_ZoomTransitionMaxZoom, 2.5f);
         }},
        // The visual's name matches exactly (case-sensitive); unknown names and locations do
        // nothing.
        {"SetMaingroundBackgroundImage",
         "SetMaingroundBackgroundImage(1, 'barn_night'); "
         "SetMaingroundBackgroundImage(0, 'BARN_NIGHT'); "
         "SetMaingroundBackgroundImage(15, 'barn_night');",
         {},
         [] {
             // barn_night is visual 2. The upper-case name and location 15 change nothing, so the
             // yard keeps yard_bg.
             EXPECT_EQ(level.location[1].mainLayer.id, 2);
             EXPECT_EQ(level.location[1].mainLayer.key.View(), "barn_night");
             EXPECT_EQ(level.location[0].mainLayer.key.View(), "yard_bg");
         }},
        {"ChangeLens",
         "ChangeLens('LENS_XRAY');",
         {},
         [] { EXPECT_EQ(lensAttachedToMouse, "LENS_XRAY"); }},
        {"GetCurrentLens",
         "Say(GetCurrentLens()); ChangeLens('LENS_LIGHT'); Say(GetCurrentLens());",
         {"LENS_NORMAL", "LENS_LIGHT"},
         {},
         [] { lensAttachedToMouse = "LENS_NORMAL"; }},
    });
    // Clears the hooks and the world definition so that later tests do not see them.
    StoryHooks() = {};
    WorldDefinition = {};
}

TEST_F(Catalogue, ProgressionInterfaceAndGame) {
    // Static so that the hook lambdas, which capture nothing, can reach it. It is reset each time
    // the test runs.
    struct Calls {
        int titles = 0, exits = 0;
        std::string cutscene;
        bool loadingScreen = false;
    };
    static Calls calls;
    calls = {};
    StoryHooks().launchTitleScreen = [] { ++calls.titles; };
    StoryHooks().exitGame = [] { ++calls.exits; };
    StoryHooks().playCutscene = [](const std::string& file) { calls.cutscene = file; };
    StoryHooks().setShowLoadingScreen = [](bool show) { calls.loadingScreen = show; };
    // HideUI and ShowUI act on the interface root, so the roots are built here and destroyed after
    // the rows.
    InitializeSceneRoots();
    SeedScriptRandom(7);
    const auto withoutProfile = [] { ProfileEngine().currProfile.reset(); };
    // The GetChrono row's expected text is computed when this list is built, before any row runs,
    // so it holds while the chrono still rounds to the same second. Without a profile,
    // getCurrentLevel says 0, and CompleteLevel and setCurrentProgression do nothing without a
    // runtime error. Rand over the whole integer range must also run without an error.
    Run({
        {"getCurrentLevel",
         "Say(I(getCurrentLevel()));",
         {"4"},
         {},
         [] { CurrentProfile()->levelID = 4; }},
        {"getCurrentLevel (no profile)",
         "Say(I(getCurrentLevel())); CompleteLevel; "
         "setCurrentProgression(3);",
         {"0"},
         {},
         withoutProfile},
        {"CompleteLevel",
         "CompleteLevel();",
         {},
         [] { EXPECT_TRUE(CurrentProfile()->levelComplete); }},
        {"CompleteScreenSet",
         "CompleteScreenSet();",
         {},
         [] { EXPECT_TRUE(CurrentProfile()->screensetComplete); }},
        // Capped at the level's points.
        {"IncProgress",
         "IncProgress(); IncProgress(); IncProgress(); IncProgress();",
         {},
         [] { EXPECT_EQ(CurrentProfile()->currPoints, 3); }},
        {"getCurrentProgression",
         "setCurrentProgression(12); Say(I(getCurrentProgression()));",
         {"12"}},
        {"setCurrentProgression",
         "setCurrentProgression(5);",
         {},
         [] { EXPECT_EQ(CurrentProfile()->progressionID, 5); }},
        {"HideUI", "HideUI;", {}, [] { EXPECT_FALSE(UI_ROOT_SCENE_NODE->m_Transform.m_Visible); }},
        {"ShowUI",
         "HideUI; ShowUI;",
         {},
         [] {
             // ShowUI makes the root both visible and active again after HideUI.
             EXPECT_TRUE(UI_ROOT_SCENE_NODE->m_Transform.m_Visible);
             EXPECT_TRUE(UI_ROOT_SCENE_NODE->m_Transform.m_Active);
         }},
        {"SetShowLoadingScreen",
         "SetShowLoadingScreen(true);",
         {},
         [] { EXPECT_TRUE(calls.loadingScreen); }},
        {"launchTitleScreen", "launchTitleScreen();", {}, [] { EXPECT_EQ(calls.titles, 1); }},
        {"ExitGame", "ExitGame();", {}, [] { EXPECT_EQ(calls.exits, 1); }},
        {"PlayCutscene",
         "PlayCutscene('data\\cutscenes\\Intro.cutscene');",
         {},
         [] { EXPECT_EQ(calls.cutscene, "data\\cutscenes\\Intro.cutscene"); }},
        // The item is held for two updates; an unknown name does nothing.
        {"SetPhotoTarget",
         "SetPhotoTarget('nosuch'); SetPhotoTarget('lamp');",
         {},
         [] {
             // The unknown name sets nothing. The lamp is then held with IdleCoef 2 and named as
             // the item to pick.
             EXPECT_EQ(Lamp().IdleCoef, 2);
             EXPECT_EQ(ItemToPick, "lamp");
         }},
        {"PlayCutsceneTriggerItem",
         "PlayCutsceneTriggerItem('data\\cutscenes\\End.cutscene', 'LAMP');",
         {},
         [] {
             // The item name matches regardless of case, and the file reaches the cutscene hook.
             EXPECT_EQ(cutsceneItemToTrigger, LAMP);
             EXPECT_EQ(calls.cutscene, "data\\cutscenes\\End.cutscene");
         }},
        {"ShakeScreen",
         "ShakeScreen(12, -1);",
         {},
         [] {
             // A duration of -1 makes the shaking infinite, with the radius taken as given.
             EXPECT_TRUE(isShaking);
             EXPECT_TRUE(isShakingInfinite);
             EXPECT_EQ(shakingRadius, 12);
         }},
        {"StopScreenShake",
         "ShakeScreen(4, 100); StopScreenShake;",
         {},
         [] { EXPECT_FALSE(isShaking); }},
        {"GetChrono", "Say(I(GetChrono()));", {std::to_string(std::lround(GetChrono()))}},
        // A range with no number in it answers 0, with a log line.
        {"RandomNumber",
         "Say(I(RandomNumber(1))); Say(I(RandomNumber(0))); "
         "Say(I(RandomNumber(-5)));",
         {"0", "0", "0"},
         [] { EXPECT_TRUE(LogHas("RandomNumber: range 0 is not positive")); }},
        // min above max: the bounds are swapped, with a log line.
        {"Rand",
         "Say(I(Rand(3, 3))); if (Rand(5, 2) >= 2) and (Rand(5, 2) <= 5) then Say('in'); "
         "Rand(-2147483647, 2147483647);",
         {"3", "in"},
         [] { EXPECT_TRUE(LogHas("Rand: min 5 is above max 2")); }},
        {"DebugLog",
         "DebugLog('one'); DebugLog('two');",
         {"one", "two"},
         [] { EXPECT_TRUE(LogHas("DebugLog: two")); }},
        {"ClearLog", "DebugLog('gone'); ClearLog(); DebugLog('kept');", {"kept"}},
        // A label that does not exist reads as its own name.
        {"GetLabelFromID", "Say(GetLabelFromID('NO_SUCH_LABEL'));", {"NO_SUCH_LABEL"}},
        {"PlayBackgroundMusic",
         "PlayBackgroundMusic('data\\music\\farm.ogg');",
         {},
         [] { EXPECT_EQ(level.lastGameMusicPlayed.View(), "data\\music\\farm.ogg"); }},
        {"PlayBackgroundMusicNoFade",
         "PlayBackgroundMusicNoFade(StringOfChar('m', 300));",
         {},
         [] { EXPECT_EQ(level.lastGameMusicPlayed.Str(), std::string(255, 'm')); }},
        {"HasLens", "Say(B(HasLens('LENS_XRAY')));", {"F"}},
        {"CreateParticles", "CreateParticles(10, 1, 2, 3, 0, 1, 1, 1, 0, 0, 0, 1, 1);", {}},
        {"AddRing",
         "AddRing(); AddStone(); IncPuzzles(1); DiscoverLore(1, true); "
         "DiscoverLocation(1, false); DiscoverScene(1, 2, true);",
         {}},
        {"HasStoneRing",
         "Say(B(HasStoneRing())); Say(B(HasStoneRingComplete())); "
         "Say(I(GetNumStones())); Say(B(IsLoreViewed(1))); "
         "Say(B(IsLocationViewed(1)));",
         {"F", "F", "0", "T", "T"}},
    });
    // Destroys the roots this test built and clears its hooks so that later tests do not use them.
    DestroySceneRoots();
    StoryHooks() = {};
}

// The functions whose subsystem is not built yet: each says once that it is not available yet
// and answers its unknown value. The sound and music functions are tried on a real sound
// manager in sound_functions_test.cpp.
const std::vector<std::string> WAITING_FUNCTIONS = {
    // inventory and tools
    "HasItem",
    "IsItemInPlayerInventory",
    "AddMeToPlayerInventory",
    "AddMeToPlayerInventoryFromPos",
    "AddItemToPlayerInventory",
    "AddItemToPlayerInventoryFromPos",
    "RemoveItemFromPlayerInventory",
    "AddInventoryItem",
    "AddInventoryItemFromPos",
    "PickupTool",
    "PutdownTool",
    "AddItemToPlayerInventoryWithPhoto",
    "AddItemToPlayerInventoryFromPosWithPhoto",
    // hidden-object lists
    "AddItemToFind",
    "AddIngredient",
    "RemoveItemToFind",
    "RemoveIngredient",
    "IsItemInItemToFindList",
    "GetNumberOfItemsToFindLeft",
    "GetIngrLeft",
    "GetItemLocked",
    "SetItemLocked",
    "ShowIngredients",
    // tasks
    "AddTask",
    "AddSubTask",
    "RemoveTask",
    "DoesTaskExist",
    "SetHighlightedTask",
    "ReplaceTask",
    // dialogs
    "ShowDialog",
    "ShowDialogDetailed",
    "ShowDialogInfo",
    "ShowDialogSeries",
    "ShowDialogSeriesDetailed",
    "ShowTip",
    // videos, close-ups and mini-games
    "PlayVideo",
    "LaunchVignette",
    "CloseVignette",
    "GetVignetteCompleted",
    "LaunchMinigame",
    // glints
    "AddGlint",
    "AddPositionGlint",
    "RemoveGlint",
    "SetGlintActive",
    "IsGlintActive",
    "AddGlintGroup",
    "RemoveGlintGroup",
    "SetGlintGroupActive",
    "IsGlintGroupActive",
    // interface bar
    "EnableHints",
    "AddBook",
};

TEST_F(Catalogue, WaitingFunctionsSayItOnceAndAnswerTheirUnknownValue) {
    // Clears the record of notices already given, so each waiting function can say its notice once
    // in this test.
    ForgetNotAvailableNotices();
    std::vector<std::string> waiting;
    for (std::string_view declaration : HostFunctionDeclarations()) {
        const std::string name = DeclaredFunctionName(declaration);
        std::string code;
        // HostCallOf turns each declaration into a call with arguments, so every declared host
        // function is run, not just the listed ones.
        ASSERT_TRUE(CompileScript("begin " + HostCallOf(declaration) + " end.", code))
            << CompilerError;
        for (int time = 0; time < 2; ++time) {
            // The line count before the run lets LinesSince look only at lines this run added.
            const int before = Log.GetExcerpt().NumberOfLines;
            ScriptCurrentItem = DOOR;
            ExecuteScript(code);
            const bool said = LinesSince(before, name + " is not available yet");
            // The names are collected in declaration order, and the comparison below is exact, so
            // WAITING_FUNCTIONS must follow the order of the declarations.
            if (time == 0 && said) waiting.push_back(name);
            if (time == 1) {
                EXPECT_FALSE(said) << name << " said it twice";
            }
        }
    }
    EXPECT_EQ(waiting, WAITING_FUNCTIONS);
    // HasItem, GetIngrLeft and DoesTaskExist answer F, 0 and F.
    Run({{"unknown values",
          "Say(B(HasItem('x'))); Say(I(GetIngrLeft())); Say(B(DoesTaskExist('TASK_X')));",
          {"F", "0", "F"}}});
}

// What the sample game's scripts leave out on purpose: the functions that only answer constants,
// and those whose effect would end a demonstration (ExitGame ends the program, CompleteLevel
// leaves the sample's last level, cutscenes have no player and no files yet).
const std::set<std::string> NOT_IN_THE_SAMPLE = {
    "AddRing",      "AddStone",       "IncPuzzles",    "DiscoverLore",
    "DiscoverLocation", "DiscoverScene", "HasStoneRing", "HasStoneRingComplete",
    "GetNumStones", "IsLoreViewed",   "IsLocationViewed", "CreateParticles",
    "ExitGame",     "CompleteLevel",  "PlayCutscene",  "PlayCutsceneTriggerItem",
};

// The identifiers a Pascal source uses, upper-cased, without its comments and string literals.
std::set<std::string> IdentifiersOf(const std::string& source) {
    // For example, 'it''s' is read as two literals side by side: the scan stops at the second
    // quote and the next quote starts a new one. A missing closing brace, quote or newline ends
    // the scan at the end of the source. Words made of digits are collected too.
    std::set<std::string> names;
    std::string word;
    const auto flush = [&] {
        if (!word.empty()) names.insert(word);
        word.clear();
    };
    for (size_t i = 0; i < source.size(); ++i) {
        const char c = source[i];
        if (c == '{') {
            flush();
            i = std::min(source.find('}', i), source.size());
        } else if (c == '\'') {
            flush();
            i = std::min(source.find('\'', i + 1), source.size());
        } else if (c == '/' && i + 1 < source.size() && source[i + 1] == '/') {
            flush();
            i = std::min(source.find('\n', i), source.size());
        } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
            // Words are upper-cased so that the check compares them with the upper-cased declared
            // names.
            word += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        } else {
            flush();
        }
    }
    flush();
    return names;
}

// The sample shows the catalogue at work: every function that acts today is called by some
// script of its two screen sets.
TEST(SampleScripts, CallEveryHostFunctionThatActs) {
    // Every .pas file under content/levels in the source tree is read, in any subfolder.
    std::set<std::string> used;
    for (const auto& entry :
         fs::recursive_directory_iterator(fs::path(LUMORA_SOURCE_DIR) / "content" / "levels")) {
        if (entry.path().extension() != ".pas") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::set<std::string> names =
            IdentifiersOf({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
        used.insert(names.begin(), names.end());
    }
    const std::set<std::string> waiting(WAITING_FUNCTIONS.begin(), WAITING_FUNCTIONS.end());
    for (std::string_view declaration : HostFunctionDeclarations()) {
        const std::string name = DeclaredFunctionName(declaration);
        // Waiting functions and those the sample leaves out on purpose are not required.
        if (waiting.count(name) || NOT_IN_THE_SAMPLE.count(name)) continue;
        std::string upper = name;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_TRUE(used.count(upper)) << name << " acts but no sample script calls it";
    }
}

TEST_F(Catalogue, AvoidingAMouseOnTheReferencePointMovesAway) {
    xmouse = 0.5f;
    ymouse = 0.25f;
    std::string code;
    ASSERT_TRUE(CompileScript("begin ItemMouseAvoid('lamp', 0, 0, 0.1); end.", code));
    ScriptCurrentItem = DOOR;
    ExecuteScript(code);
    EXPECT_NEAR(Lamp().XStart, 0.51f, 1e-6);
    EXPECT_EQ(Lamp().YStart, 0.25f);
}

}  // namespace
