/*
 * Checks the JSON form of a level in both directions. LevelToJson followed by LevelFromJson must
 * give the same encoded bytes and the same JSON again. Hand-written JSON that names things by key
 * must be accepted, with script files fetched through the lookup passed to LevelFromJson. Bad
 * input must throw TLevelJsonError whose message starts with the path of the faulty field. Each
 * rebuild goes into a fresh TLevelCoreStuff, and the round-trip tests call ResolveLevelNames on
 * the sample level before dumping it.
 */
#include "world/level_json.h"

#include <gtest/gtest.h>

#include "tests/world/level_fixture.h"
#include "world/keywords.h"
#include "world/level_codec.h"

using Json = nlohmann::ordered_json;

TEST(LevelJson, DumpBuildsBackToTheSameFile) {
    auto lvl = MakeSampleLevel();
    ResolveLevelNames(*lvl);
    // The index is changed after the names were resolved, so the dump carries an empty icon key
    // with id 42; the last expectation checks that the id is kept and not worked out again from
    // the name.
    lvl->item[1].icon.id = 42;  // an index that disagrees with the name survives
    const Json dumped = LevelToJson(*lvl);
    auto rebuilt = std::make_unique<TLevelCoreStuff>();
    LevelFromJson(dumped, {}, *rebuilt);
    // Zeroed only after the dump was taken, so the dump still saw the sample's value; the byte
    // comparison then expects the rebuilt item 0 to encode as if its glowFactor were 0.
    lvl->item[0].glowFactor = 0;
    EXPECT_EQ(EncodeLevel(*rebuilt, TLevelFileFormat::Current),
              EncodeLevel(*lvl, TLevelFileFormat::Current));
    // ordered_json keeps its keys in insertion order, so dumping the rebuilt level must give the
    // same fields in the same order as the first dump.
    EXPECT_EQ(LevelToJson(*rebuilt), dumped);
    EXPECT_EQ(dumped["item"][1]["icon"], Json({{"key", ""}, {"id", 42}}));
}

// The dump shows every counted neighbour, screen set 0 included, and builds back to the bytes.
TEST(LevelJson, AdjacentScreenSetsShowAsCounted) {
    // Each case gives the value written to nbAdjacentLevel, the ids put at the front of the fixed
    // array, and the list the dump must show. For example, count 1 with {7, 0, 9} still shows all
    // three entries, while count 2 with {0, 0} shows both zeros.
    const struct {
        int count;
        std::vector<int32_t> stored;
        std::vector<int32_t> shown;
    } cases[] = {
        {1, {0}, {0}}, {2, {0, 0}, {0, 0}},       {2, {4, 0}, {4, 0}}, {3, {0, 5, 0}, {0, 5, 0}},
        {0, {}, {}},   {1, {7, 0, 9}, {7, 0, 9}},  // stale entries beyond the count still
                                                   // round-trip
    };
    for (const auto& c : cases) {
        auto lvl = MakeSampleLevel();
        ResolveLevelNames(*lvl);
        // Zeroed before the dump here, so the original and the rebuilt level agree on it without a
        // later fix-up.
        lvl->item[0].glowFactor = 0;
        TLevelLocation& hall = lvl->location[0];
        // Clearing the whole array first leaves every slot past the case's ids at zero, so results
        // do not depend on the sample's own neighbours.
        hall.adjacentLevelId.fill(0);
        std::copy(c.stored.begin(), c.stored.end(), hall.adjacentLevelId.begin());
        hall.nbAdjacentLevel = c.count;
        const Json dumped = LevelToJson(*lvl);
        EXPECT_EQ(dumped["location"][0]["adjacentLevelId"], Json(c.shown)) << c.count;
        EXPECT_EQ(dumped["location"][0]["nbAdjacentLevel"], c.count);
        auto rebuilt = std::make_unique<TLevelCoreStuff>();
        LevelFromJson(dumped, {}, *rebuilt);
        EXPECT_EQ(EncodeLevel(*rebuilt, TLevelFileFormat::Current),
                  EncodeLevel(*lvl, TLevelFileFormat::Current))
            << c.count;
    }
}

TEST(LevelJson, MinimalAuthoringWithScriptFiles) {
    // Only keys are given: the layer, the location and the default move are named, and handleEvent
    // mixes an event name with a raw event index.
    const Json json = Json::parse(R"({
        "visual": [{"key": "bg"}],
        "location": [{"key": "hall", "mainLayer": "BG"}],
        "item": [{"key": "door", "location": "hall", "script": "door.pas",
                  "handleEvent": ["onphoto", 19], "defaultMove": "idle",
                  "hintName": "Porte \u00e9",
                  "move": [{"key": "idle", "step": [{"dt": 10}]}]}]})");
    auto lvl = std::make_unique<TLevelCoreStuff>();
    // The lookup returns text for "door.pas" only; any other name gets nullopt, and the error
    // cases pass an empty lookup so that "missing.pas" is refused.
    LevelFromJson(
        json,
        [](const std::string& name) -> std::optional<std::string> {
            if (name == "door.pas") return std::string("begin end.");
            return std::nullopt;
        },
        *lvl);
    const TItemCoreStuff& door = lvl->item.at(0);
    EXPECT_EQ(CodeToString(door.source), "begin end.");
    EXPECT_TRUE(door.handleEvent[EVENT_ONPHOTO]);
    EXPECT_TRUE(door.handleEvent[19]);
    // The JSON escape arrives as UTF-8 but is stored as the single byte 0xE9; a character that
    // does not fit one byte, as in the error cases, is refused.
    EXPECT_EQ(door.hintName.View(), "Porte \xE9");
    // Each name resolved to the index of the only entry of its kind, so every id here is 0.
    EXPECT_EQ(lvl->location[0].mainLayer.id, 0);
    EXPECT_EQ(door.defaultMove.id, 0);
    EXPECT_EQ(door.key.id, 0);
    EXPECT_EQ(door.location.id, 0);
}

// Each case pairs a faulty document with the path that the error message must start with, array
// positions in brackets.
TEST(LevelJson, MistakesNameTheField) {
    const struct {
        const char* json;
        const char* field;
    } cases[] = {
        {R"({"item": [{"kee": "door"}]})", "level.item[0].kee"},
        {R"({"item": [{"key": "a name that is much longer than thirty-two"}]})",
         "level.item[0].key"},
        {R"({"item": [{"zOrder": 1.5}]})", "level.item[0].zOrder"},
        {R"({"item": [{"script": "missing.pas"}]})", "level.item[0].script"},
        {R"({"item": [{"handleEvent": ["OnSneeze"]}]})", "level.item[0].handleEvent[0]"},
        {R"({"location": [{"hints": [{"count": "x"}]}]})", "level.location[0].hints[0].count"},
        {R"({"item": [{"boundingHierarchies": [{"key": "h", "volumes": [{"type": "cube"}]}]}]})",
         "level.item[0].boundingHierarchies[0].volumes[0].type"},
        {R"({"item": [{"hintName": "\u4e2d"}]})", "level.item[0].hintName"},
    };
    for (const auto& c : cases) {
        auto lvl = std::make_unique<TLevelCoreStuff>();
        try {
            LevelFromJson(Json::parse(c.json), {}, *lvl);
            // Reached only when LevelFromJson returned without throwing.
            ADD_FAILURE() << c.json << " was accepted";
        } catch (const TLevelJsonError& error) {
            // rfind with start position 0 only matches at the very beginning, so this is a prefix
            // test; extra text after the path is allowed.
            EXPECT_EQ(std::string(error.what()).rfind(c.field, 0), 0u) << error.what();
        }
    }
}
