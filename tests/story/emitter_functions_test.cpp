// Item scripts drive particle emitters: the emitter slots of the item and the engine's running
// emitters by name, placed and stepped by the world's item emitter calls.

#include <gtest/gtest.h>

#include "story/script_host.h"
#include "tests/toolkit/particle_test_support.h"
#include "toolkit/particles/particle_engine.h"
#include "toolkit/particles/particle_random.h"
#include "world/item_emitters.h"
#include "world/level_display.h"
#include "world/level_file.h"
#include "world/level_setup.h"

using namespace particle_test;

namespace {

// The main block fills emitter slot 3 with a running 'glow' emitter and sets variable 0 only if
// the emitter then exists; OnPhoto deletes it again.
constexpr const char* LANTERN_SCRIPT = R"(
procedure OnPhoto(toolID, lensID: string);
begin
  DeleteEmitter('glow');
end;

begin
  CreateEmitter('glow', 'Sparkle', true, false, false, true, 3);
  StartEmitter('glow');
  SetEmitterInheritScale('glow', true);
  if DoesEmitterExist('glow') then SetValue(0, 1.0);
end.
)";

class EmitterFunctions : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fixed seed keeps the spawned particle count repeatable between runs.
        SeedParticleRandom(7);
        // Script calls reach this engine through the global pointer, which TearDown clears so it
        // never outlives the fixture.
        SetParticleEngine(&engine);
        TRawEmitter sparkle;
        sparkle.stages = {TRawStage{}, TRawStage{100000, 100000}};
        // ASSERT stops the setup here, since without the decoded Sparkle definition the script's
        // CreateEmitter has nothing to build from.
        ASSERT_TRUE(engine.DecodeEmitters(RawFile({sparkle}), "test.dat", false));
        InitializeScriptHost();
        level = TLevelCoreStuff{};
        level.item.resize(1);
        level.nbItems = 1;
        level.item[0].key.key = "lantern";
        StringToCode(LANTERN_SCRIPT, level.item[0].source);
        // Each test starts after this reset, with the item's main block already run and slot 3
        // filled.
        ResetWorld(true);
    }
    void TearDown() override { SetParticleEngine(nullptr); }

    TParticleEngine engine;
};

TEST_F(EmitterFunctions, ScriptFillsASlotAndTheWorldPlacesAndStepsTheEmitter) {
    const TItemCoreStuff& item = level.item[0];
    EXPECT_EQ(item.m_NumEmitters, 1);
    EXPECT_EQ(item.m_Emitters[3].View(), "glow");
    EXPECT_TRUE(item.m_RenderEmitterAboveItem[3]);
    EXPECT_TRUE(item.m_EmitterInheritItemScale[3]);
    EXPECT_TRUE(item.m_EmitterInheritItemAlpha[3]);
    EXPECT_EQ(item.variable[0].floatValue, 1.0f);

    // Placing and stepping go through the slot, so the engine's emitter named in it moves to the
    // given point.
    UpdateItemEmitter(item, 3, 512, 384, 300);
    const auto glow = engine.GetEmitter("glow");
    ASSERT_NE(glow, nullptr);
    EXPECT_TRUE(glow->m_Position.Equals(512, 384, 0));
    EXPECT_EQ(glow->m_NumActiveParticles, 3);

    // Scale and alpha are changed after the update to show that rendering reads them from the item
    // at that moment.
    level.item[0].SizeX = 2;
    level.item[0].Alpha = 0.5f;
    RenderItemEmitter(item, 3, 0.1f, 0);  // no device: only the settings are passed on
    EXPECT_FLOAT_EQ(glow->m_EmitterPositionTransitionOffset.m_X, 102.4f);
    EXPECT_FLOAT_EQ(glow->m_ItemScale.m_X, 2);
    EXPECT_FLOAT_EQ(glow->m_ItemAlpha, 0.5f);
}

TEST_F(EmitterFunctions, DeleteEmptiesTheSlotAndForgetsTheName) {
    // The script's emitter calls act on the current item, so it must be set before the handler
    // runs.
    ScriptCurrentItem = 0;
    ExecuteOnPhoto(levelDisplay.item[0].script, "", "");
    EXPECT_EQ(level.item[0].m_NumEmitters, 0);
    EXPECT_FALSE(engine.HasEmitter("glow"));
    UpdateItemEmitter(level.item[0], 3, 0, 0, 100);  // nothing left to drive
    // Slot 12 was never filled.
    UpdateItemEmitter(level.item[0], 12, 0, 0, 100);
}

}  // namespace
