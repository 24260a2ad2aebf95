// Sound objects, their faders, the sound manager and the sweeteners, on SDL's dummy audio
// driver with the animation engine stepped by hand.

#include <SDL2/SDL_mixer.h>

#include <thread>

#include "base/ini.h"
#include "tests/support/sound_fixture.h"
#include "toolkit/animation/animation_engine.h"
#include "toolkit/animation/predefined/listeners.h"
#include "toolkit/sound/sound_manager.h"
#include "toolkit/sound/sweeteners.h"

namespace {

class SoundObjects : public SoundFixture {
  protected:
    // Faders run in the animation engine, so it starts after sound. A sample volume of 1 makes
    // mixer volumes follow each sound's own volume. TearDown undoes these in reverse order.
    void SetUp() override {
        SoundFixture::SetUp();
        InitSound("");
        ASSERT_TRUE(soundInited);
        SetSampleVolume(1);
        InitializeAnimationEngine();
    }
    void TearDown() override {
        UnInitializeAnimationEngine();
        SoundFixture::TearDown();
    }

    // Counts the ends a sound reports.
    struct TEnds {
        // Called once for each end reported through the stop callback. The tests compare Count
        // with 0 or 1.
        void OnStop(TSoundWrp*) { ++Count; }
        const TLifeToken& GetLifeToken() const { return Token; }
        int Count = 0;
        TLifeToken Token;
    };

    // Passing -1 to Mix_Volume only reads the channel volume, which ranges from 0 to 128.
    static int MixerVolumeOf(const TSoundWrp& sound) { return Mix_Volume(sound.m_Channel, -1); }
};

// Every playing channel ends, reported from another thread as the mixer does.
void FinishAllChannels() {
    // join waits for the halt to finish, so the end reports have been queued by the time this
    // returns.
    std::thread([] { Mix_HaltChannel(-1); }).join();
}

TEST_F(SoundObjects, FadesMoveTheVolumeAndAFadeDownStopsTheSound) {
    struct Case {
        const char* name;
        float startVolume, fadeMs;
        bool fadeOut;
        float volumeAfter250, volumeAtEnd;
        bool stopped;
    };
    // With a start of -1, the fade begins from the current 0.3. Halfway through a 500 ms fade that
    // gives 0.3 + 0.5 × 0.7 = 0.65.
    const Case cases[] = {
        {"fade in over 500 ms", 0, 500, false, 0.5f, 1, false},
        {"fade in, 0 ms", 0, 0, false, 1, 1, false},
        {"fade in from the current volume", -1, 500, false, 0.65f, 1, false},
        {"fade out over 500 ms", 1, 500, true, 0.5f, 0, true},
        {"fade out, 0 ms", 1, 0, true, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSoundWrp sound("data\\sfx\\long.ogg", 1, true);
        TEnds ends;
        sound.SetOnStopSoundCallBackFunction(TSoundCallBack(&ends, &TEnds::OnStop));
        sound.FadeInSound(0.3f, 0);  // playing at 0.3 ... then at its play volume 1
        // Setting the current volume to 0.3 gives the -1 case a known starting point.
        sound.SetCurrentVolume(0.3f);
        if (c.fadeOut) {
            sound.SetCurrentVolume(c.startVolume);
            sound.FadeOutSound(0, c.fadeMs);
        } else {
            sound.FadeInSound(c.startVolume, c.fadeMs);
        }
        UpdateAnimationEngine(0);  // the engine takes the fader in
        UpdateAnimationEngine(250);
        EXPECT_NEAR(sound.m_CurrentVolume, c.volumeAfter250, 0.01f);
        // Four more 125 ms steps add 500 ms, past the end of every fade in the table.
        for (int i = 0; i < 4; ++i) UpdateAnimationEngine(125);
        EXPECT_NEAR(sound.m_CurrentVolume, c.volumeAtEnd, 0.001f);
        EXPECT_FALSE(sound.m_SoundFader->m_IsRunning);
        // A negative channel means the sound has stopped. Only the fades down release their
        // channel, and each reports one end.
        EXPECT_EQ(sound.m_Channel < 0, c.stopped);
        EXPECT_EQ(ends.Count, c.stopped ? 1 : 0);
    }
}

TEST_F(SoundObjects, AFadeInInterruptingAFadeOutKeepsTheSound) {
    TSoundWrp sound("data\\sfx\\long.ogg", 1, true);
    sound.PlaySound();
    sound.FadeOutSound(0, 1000);
    UpdateAnimationEngine(0);
    UpdateAnimationEngine(500);
    // The fade out was halfway. A fade in from the current volume, over 500 ms, then takes over,
    // and after 600 more ms the sound is at full volume on its channel.
    sound.FadeInSound(-1, 500);
    for (int i = 0; i < 6; ++i) UpdateAnimationEngine(100);
    EXPECT_GE(sound.m_Channel, 0);
    EXPECT_FLOAT_EQ(sound.m_CurrentVolume, 1);
}

TEST_F(SoundObjects, RestartingIsNotAnEndAndStoppingReportsOnce) {
    TSoundWrp sound("data\\sfx\\long.ogg", 0.5f, false);
    TEnds ends;
    sound.SetOnStopSoundCallBackFunction(TSoundCallBack(&ends, &TEnds::OnStop));
    sound.PlaySound();
    // Play volume 0.5 × sample volume 1 × 128 gives 64.
    EXPECT_EQ(MixerVolumeOf(sound), 64);
    // Playing again while already playing does not count as an end.
    sound.PlaySound();
    EXPECT_EQ(ends.Count, 0);
    EXPECT_TRUE(sound.m_IsPlaying);
    sound.StopSound();
    EXPECT_EQ(ends.Count, 1);
    EXPECT_EQ(sound.m_Channel, -1);
    // Pumping after a stop must not report the same end a second time.
    MusicPump();
    EXPECT_EQ(ends.Count, 1);
}

TEST_F(SoundObjects, AFailedLoadIgnoresEveryRequest) {
    // The file does not exist, so there is no sample. Every later request leaves the sound without
    // a channel and not playing.
    TSoundWrp sound("data\\sfx\\missing.ogg", 1, true);
    EXPECT_FALSE(sound.HasSample());
    sound.PlaySound();
    sound.FadeInSound(0, 100);
    sound.FadeOutSound(0, 0);
    EXPECT_EQ(sound.m_Channel, -1);
    EXPECT_FALSE(sound.m_IsPlaying);
}

TEST_F(SoundObjects, TheStopSoundListenerStopsItsSoundWhileItExists) {
    auto sound = std::make_unique<TSoundWrp>("data\\sfx\\long.ogg", 1, true);
    sound->PlaySound();
    TStopSoundListener listener(sound.get());
    auto copy = listener.Clone();
    listener.Run();
    EXPECT_EQ(sound->m_Channel, -1);
    sound.reset();
    // This only checks that the copy's Run does nothing harmful once the sound has been freed.
    copy->Run();  // its sound has gone
}

TEST_F(SoundObjects, ThePlaySoundListenerGoesThroughTheHandler) {
    std::string played;
    SetPlaySoundEffectHandler([&](std::string_view name, float) { played = name; });
    TPlaySoundListener("data\\sfx\\tone.ogg").Run();
    EXPECT_EQ(played, "data\\sfx\\tone.ogg");
    SetPlaySoundEffectHandler({});
}

// ---------------------------------------------------------------------------------------------
// The sound manager

using SoundManager = SoundObjects;

TEST_F(SoundManager, ASecondLoopUnderTheSameNameFailsAndKeepsTheFirst) {
    TSoundManager manager;
    auto first = std::make_unique<TSoundWrp>("data\\sfx\\long.ogg", 1, false);
    TSoundWrp* kept = first.get();
    EXPECT_TRUE(manager.AddLoopingSound("wind", std::move(first)));
    // Names are compared without case, so WIND clashes with wind, and the first sound stays
    // registered.
    EXPECT_FALSE(manager.AddLoopingSound(
        "WIND", std::make_unique<TSoundWrp>("data\\sfx\\tone.ogg", 1, false)));
    EXPECT_EQ(manager.GetLoopingSound("wind"), kept);
    // The sound was built with false as its last argument, yet once added as a looping sound its
    // m_Loop is true.
    EXPECT_TRUE(kept->m_Loop);
    kept->PlaySound();
    EXPECT_TRUE(manager.IsLoopingSoundPlaying("wind"));
    EXPECT_FALSE(manager.IsLoopingSoundPlaying("rain"));
}

TEST_F(SoundManager, FocusPauseLeavesWhatAScriptPausedPaused) {
    TSoundManager manager;
    auto wind = std::make_unique<TSoundWrp>("data\\sfx\\long.ogg", 1, false);
    auto rain = std::make_unique<TSoundWrp>("data\\sfx\\long.ogg", 1, false);
    TSoundWrp* w = wind.get();
    TSoundWrp* r = rain.get();
    manager.AddLoopingSound("wind", std::move(wind));
    manager.AddLoopingSound("rain", std::move(rain));
    w->PlaySound();
    r->PlaySound();
    manager.PlayOneShotSound("data\\sfx\\long.ogg", 1);
    TSoundWrp* shot = manager.GetOneShotSound("data\\sfx\\long.ogg");
    ASSERT_NE(shot, nullptr);
    r->PauseSound();  // by a script

    // The global pause covers loops and one-shots alike. The global resume restarts only what it
    // paused itself, so rain, paused earlier by a script, stays paused.
    manager.GlobalPauseAll();
    EXPECT_EQ(Mix_Paused(w->m_Channel), 1);
    EXPECT_EQ(Mix_Paused(shot->m_Channel), 1);
    manager.GlobalResumeAll();
    EXPECT_TRUE(w->m_IsPlaying);
    EXPECT_TRUE(shot->m_IsPlaying);
    EXPECT_EQ(Mix_Paused(w->m_Channel), 0);
    EXPECT_FALSE(r->m_IsPlaying);
    EXPECT_EQ(Mix_Paused(r->m_Channel), 1);
}

TEST_F(SoundManager, GlobalStopAllFadesThePlayingAndFreesThePausedChannels) {
    TSoundManager manager;
    auto wind = std::make_unique<TSoundWrp>("data\\sfx\\long.ogg", 1, false);
    auto rain = std::make_unique<TSoundWrp>("data\\sfx\\long.ogg", 1, false);
    TSoundWrp* w = wind.get();
    TSoundWrp* r = rain.get();
    manager.AddLoopingSound("wind", std::move(wind));
    manager.AddLoopingSound("rain", std::move(rain));
    w->PlaySound();
    r->PlaySound();
    r->PauseSound();
    const int pausedChannel = r->m_Channel;

    // The loop list empties at once, and the paused loop's channel is halted without a fade. The
    // playing loop fades over 500 ms: it is at 0.5 after 250 and silent after 500.
    manager.GlobalStopAll(500);
    EXPECT_EQ(manager.LoopingSoundCount(), 0);
    EXPECT_EQ(Mix_Playing(pausedChannel), 0);  // the paused loop let its channel go
    UpdateAnimationEngine(0);
    UpdateAnimationEngine(250);
    EXPECT_NEAR(w->m_CurrentVolume, 0.5f, 0.01f);
    EXPECT_EQ(Mix_Playing(-1), 1);
    UpdateAnimationEngine(250);
    EXPECT_EQ(Mix_Playing(-1), 0);
    UpdateAnimationEngine(0);
    // Once the fade has ended, collecting frees the sounds the manager still owned.
    manager.CollectFinishedSounds();
    EXPECT_EQ(manager.OwnedSoundCount(), 0);
}

TEST_F(SoundManager, APreloadedOneShotPlaysWithoutItsFileAtTheVolumeAsked) {
    std::string levelFile = "data\\levels\\Farm.level";
    TSoundManager manager([&] { return levelFile; });
    // The preload is registered under the bare level name and found again under the full path
    // returned by the getter.
    manager.AddPreloadedSound("data\\sfx\\tone.ogg", "Farm.level",
                              std::make_unique<TSoundWrp>("data\\sfx\\tone.ogg", 1, false));
    // Deleting the file proves that the one-shot uses the preloaded sample and does not load it
    // again.
    std::filesystem::remove(folder / "data" / "sfx" / "tone.ogg");
    SetSampleVolume(0.5f);
    manager.PlayOneShotSound("data\\sfx\\tone.ogg", 0.5f);
    TSoundWrp* shot = manager.GetOneShotSound("data\\sfx\\tone.ogg");
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot, manager.GetPreloadedSound("data\\sfx\\tone.ogg", "data\\levels\\Farm.level"));
    EXPECT_EQ(MixerVolumeOf(*shot), 32);  // 0.5 x 0.5 x 128
    manager.PlayOneShotSound("data\\sfx\\tone.ogg", 1);
    EXPECT_EQ(manager.OneShotSoundCount(), 1);  // a replay stays one entry
    EXPECT_EQ(manager.OwnedSoundCount(), 0);
}

TEST_F(SoundManager, ClearingPreloadedSoundsLeavesNothingPointingAtThem) {
    TSoundManager manager([] { return std::string("data\\levels\\Farm.level"); });
    manager.AddPreloadedSound("data\\sfx\\long.ogg", "Farm.level",
                              std::make_unique<TSoundWrp>("data\\sfx\\long.ogg", 1, false));
    manager.PlayOneShotSound("data\\sfx\\long.ogg", 1);
    // The preloaded sound itself is registered as a loop, so one object is referenced from the
    // preload, one-shot and loop lists.
    manager.AddLoopingSound("loop", manager.GetPreloadedSound("data\\sfx\\long.ogg", "Farm.level"));
    ASSERT_EQ(manager.OneShotSoundCount(), 1);
    // Clearing the preloads also removes the one-shot and loop entries that point at them and
    // halts their channels.
    manager.ClearPreloadedSounds("data\\levels\\Farm.level");
    EXPECT_EQ(manager.OneShotSoundCount(), 0);
    EXPECT_EQ(manager.LoopingSoundCount(), 0);
    EXPECT_EQ(manager.PreloadedSoundCount(), 0);
    EXPECT_EQ(Mix_Playing(-1), 0);
    manager.CollectFinishedSounds();
    manager.ClearOneShotSounds();
}

TEST_F(SoundManager, ClearOneShotSoundsRemovesEachOnce) {
    TSoundManager manager;
    // Each play of the same file adds its own entry. The stop below then removes one of the three.
    for (int i = 0; i < 3; ++i) manager.PlayOneShotSound("data\\sfx\\long.ogg", 1);
    manager.StopOneShotSound("data\\sfx\\long.ogg");
    EXPECT_EQ(manager.OneShotSoundCount(), 2);
    manager.PauseOneShotSound("data\\sfx\\long.ogg");
    manager.ClearOneShotSounds();
    EXPECT_EQ(manager.OneShotSoundCount(), 0);
    EXPECT_EQ(Mix_Playing(-1), 0);
    manager.CollectFinishedSounds();
    EXPECT_EQ(manager.OwnedSoundCount(), 0);
}

TEST_F(SoundManager, AThousandOneShotsLeaveTheListsAtTheirStartingSize) {
    TSoundManager manager([] { return std::string("data\\levels\\Farm.level"); });
    manager.AddPreloadedSound("data\\sfx\\long.ogg", "Farm.level",
                              std::make_unique<TSoundWrp>("data\\sfx\\long.ogg", 1, false));
    const int preloaded = manager.PreloadedSoundCount();
    const char* names[] = {"data\\sfx\\tone.ogg", "data\\sfx\\long.ogg", "data\\sfx\\missing.ogg"};
    // The 1000 plays run in batches of 24, cycling over three files including a missing one. Each
    // batch is ended and collected, so the lists must be back at their starting sizes.
    for (int played = 0; played < 1000;) {
        for (int i = 0; i < 24 && played < 1000; ++i, ++played)
            manager.PlayOneShotSound(names[played % 3], 1);
        FinishAllChannels();
        MusicPump();
        manager.CollectFinishedSounds();
    }
    EXPECT_EQ(manager.OneShotSoundCount(), 0);
    EXPECT_EQ(manager.OwnedSoundCount(), 0);
    EXPECT_EQ(manager.LoopingSoundCount(), 0);
    EXPECT_EQ(manager.PreloadedSoundCount(), preloaded);
}

TEST_F(SoundManager, TheLoadingThreadHandsPreloadedSoundsOver) {
    TSoundManager manager;
    manager.AddPreloadedSound("data\\sfx\\tone.ogg", "Old.level",
                              std::make_unique<TSoundWrp>("data\\sfx\\tone.ogg", 1, false));
    std::thread loader([&] {
        manager.AddPreloadedSound("data\\sfx\\long.ogg", "data\\levels\\Farm.level",
                                  std::make_unique<TSoundWrp>("data\\sfx\\long.ogg", 1, false));
        manager.ClearPreloadedSounds("Old.level");
    });
    // After join, the main thread sees the loader's new preload and the removal of the old one.
    loader.join();
    EXPECT_NE(manager.GetPreloadedSound("data\\sfx\\long.ogg", "Farm.level"), nullptr);
    EXPECT_EQ(manager.GetPreloadedSound("data\\sfx\\tone.ogg", "Old.level"), nullptr);
    EXPECT_EQ(manager.PreloadedSoundCount(), 1);
}

// ---------------------------------------------------------------------------------------------
// Sweeteners

class Sweetners : public ::testing::Test {
  protected:
    TSoundSweetnersManager Make(const std::string& iniText, std::vector<double> randoms = {}) {
        TSweetnerHooks hooks;
        hooks.CurrentPlace = [this] { return place; };
        hooks.Play = [this](const std::string& file) { played.push_back(file); };
        // randoms is captured by value. Draws cycle through it by the shared counter drawn, and an
        // empty list always draws 0.
        hooks.Random = [this, randoms] {
            return randoms.empty() ? 0.0 : randoms[drawn++ % randoms.size()];
        };
        TSoundSweetnersManager manager(std::move(hooks));
        // Reading already takes one draw, for the first delay, as
        // TheTimerSpacesThemBetweenTheDelays shows.
        manager.Read(TIniFile::FromText(iniText), {"FARM", "BARN"});
        return manager;
    }

    TSweetnerPlace place{"FARM", 0};
    std::vector<std::string> played;
    size_t drawn = 0;
};

TEST_F(Sweetners, WeightsPickTheItemWhoseRangeHoldsTheDraw) {
    // The table's totals are 4 and 5, so never.ogg is counted in neither. yard.ogg, bound to
    // screen 0, adds 1 only at location 0.
    const std::string ini =
        "[FARM 0]\nFilePath=a.ogg\nWeight=1\n[FARM 1]\nFilePath=b.ogg\nWeight=3\n"
        "[FARM 2]\nFilePath=yard.ogg\nScreenID=0\n[FARM 4]\nFilePath=never.ogg\n";
    struct Case {
        int location;
        std::vector<double> draws;
        const char* expected;  // "" for nothing
    };
    const Case cases[] = {
        {-1, {0.2}, "a.ogg"},                                   // 0.8 of 4
        {-1, {0.3}, "b.ogg"},                                   // 1.2 of 4
        {-1, {0.999}, "b.ogg"},      {0, {0.7, 0.5}, "b.ogg"},  // 3.5 of 5: the screen set's own
        {0, {0.9, 0.5}, "yard.ogg"},                            // 4.5 of 5: the location's
        {7, {0.99}, "b.ogg"},  // a location without entries adds nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        place.Location = c.location;
        played.clear();
        drawn = 0;
        auto manager = Make(ini, c.draws);
        // Resetting the counter after Make makes PlaySweetner draw the first listed value again.
        drawn = 0;
        manager.PlaySweetner();
        ASSERT_EQ(played.size(), 1u);
        EXPECT_EQ(played[0], c.expected);
    }
}

// The only BARN entry is bound to screen 1. Screen 0 plays nothing, and a place of another name
// plays nothing even on screen 1.
TEST_F(Sweetners, OnlyLocationSweetnersLeaveOtherLocationsQuiet) {
    auto manager = Make("[BARN 0]\nFilePath=creak.ogg\nScreenID=1\n", {0.5});
    place = {"BARN", 0};
    manager.PlaySweetner();
    EXPECT_TRUE(played.empty());
    place = {"BARN", 1};
    manager.PlaySweetner();
    EXPECT_EQ(played, std::vector<std::string>{"creak.ogg"});
    place = {"ELSEWHERE", 1};
    manager.PlaySweetner();
    EXPECT_EQ(played.size(), 1u);
}

TEST_F(Sweetners, TheTimerSpacesThemBetweenTheDelays) {
    auto manager = Make("[FARM 0]\nFilePath=a.ogg\n", {0.0, 0.5, 0.5});
    // The first delay is 5000 + 0 × (10000 − 5000), using the default delays.
    EXPECT_FLOAT_EQ(manager.m_TimeLeft, 5000);  // first draw 0
    manager.Update(4999);
    EXPECT_TRUE(played.empty());
    manager.Update(1);
    EXPECT_EQ(played.size(), 1u);
    // After playing, the next delay comes from a later draw of 0.5.
    EXPECT_FLOAT_EQ(manager.m_TimeLeft, 7500);  // 5000 + 0.5 x 5000
}

TEST_F(Sweetners, BadValuesAreReadAsTheirDefaults) {
    struct Case {
        const char* ini;
        float minDelay, maxDelay, weight;
        int screen;
    };
    // Unreadable, negative or overflowing delays fall back to 5000 and 10000, and a maximum below
    // the minimum is raised to it. Weights of nan, inf or below zero become 1, and a bad ScreenID
    // becomes -1. An empty file creates no FARM set, which the table marks with a weight of 0.
    const Case cases[] = {
        {"[MIN_DELAY]\nDelay=soon\n[MAX_DELAY]\nDelay=-4\n[FARM 0]\nFilePath=a.ogg\nWeight=nan\n"
         "ScreenID=x\n",
         5000, 10000, 1, -1},
        {"[MIN_DELAY]\nDelay=9000\n[MAX_DELAY]\nDelay=2000\n[FARM 0]\nFilePath=a.ogg\n"
         "Weight=-2\nScreenID=-7\n",
         9000, 9000, 1, -1},
        {"[MIN_DELAY]\nDelay=99999999999999\n[FARM 0]\nFilePath=a.ogg\nWeight=inf\n", 5000, 10000,
         1, -1},
        {"", 5000, 10000, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        auto manager = Make(c.ini);
        EXPECT_FLOAT_EQ(manager.m_MinDelay, c.minDelay);
        EXPECT_FLOAT_EQ(manager.m_MaxDelay, c.maxDelay);
        // getValue gives a pointer to the stored entry, or null when the name is absent.
        auto* farm = manager.m_SceneSetSweetners.getValue("FARM");
        if (c.weight == 0) {
            EXPECT_EQ(farm, nullptr);
            continue;
        }
        ASSERT_NE(farm, nullptr);
        ASSERT_EQ((*farm)->m_SweetnerSounds.size(), 1u);
        EXPECT_FLOAT_EQ((*farm)->m_SweetnerSounds[0].m_Weight, c.weight);
        EXPECT_EQ((*farm)->m_SweetnerSounds[0].m_ScreenID, c.screen);
    }
}

}  // namespace
