// The mixer layer on SDL's dummy audio driver: samples, the effect queue, music states with an
// injected clock, and completions reported from other threads.

#include <SDL2/SDL_mixer.h>

#include <thread>

#include "tests/support/sound_fixture.h"

namespace {

using Sound = SoundFixture;

// Records what the channel table tells it.
class TCountingOwner final : public TSoundChannelOwner {
  public:
    void OnSoundComplete() override { ++Completions; }
    float ChannelVolume() const override { return 1; }
    int Completions = 0;
    std::shared_ptr<int> Alive = std::make_shared<int>(0);
};

int PlayingChannels() {
    return Mix_Playing(-1);
}

// Halts a channel the way the mixer reports a natural end: from another thread.
void FinishFromAnotherThread(int channel) {
    std::thread([channel] { Mix_HaltChannel(channel); }).join();
}

TEST_F(Sound, NullDriverStaysSilentWithoutOpeningAnything) {
    InitSound("null");
    EXPECT_FALSE(soundInited);
    EXPECT_EQ(LoadSound("data\\sfx\\tone.ogg"), nullptr);
    PlaySoundQueue("data\\sfx\\missing.ogg", 1);
    PlayMusic("data\\music_a.ogg");
    EXPECT_FALSE(IsMusicPlaying());
    EXPECT_EQ(SoundQueueCount(), 0);
    EXPECT_EQ(GetMusicVolume(), 0);
    EXPECT_EQ(LogText().find("missing"), std::string::npos);
}

TEST_F(Sound, TheDummyDriverIsSaidOnce) {
    InitSound("");
    ASSERT_TRUE(soundInited);
    const std::string log = LogText();
    const size_t first = log.find("runs silently");
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find("runs silently", first + 1), std::string::npos);
}

TEST_F(Sound, BadFilesAreLoggedAndTheGameGoesOn) {
    WriteBytes("data/sfx/empty.ogg", "");
    WriteBytes("data/sfx/corrupt.ogg", "OggS\0\0garbage that no decoder accepts");
    InitSound("");
    for (const char* name : {"data\\sfx\\missing.ogg", "data\\sfx\\empty.ogg",
                             "data\\sfx\\corrupt.ogg", "..\\outside.ogg"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(LoadSound(name), nullptr);
        EXPECT_NE(LogText().find(std::string(name) + ": "), std::string::npos);
        PlayMusic(name);
        EXPECT_FALSE(IsMusicPlaying());
        EXPECT_EQ(GetCurrentlyPlayingMusic(), name);  // the request is kept
        EXPECT_TRUE(soundInited);                     // effects still play
    }
    EXPECT_NE(LoadSound("data\\sfx\\tone.ogg"), nullptr);
}

TEST_F(Sound, TheThirtyFirstQueuedEffectFreesTheFirst) {
    InitSound("");
    for (int i = 0; i < MAX_SOUND_QUEUE; ++i) PlaySoundQueue("data\\sfx\\long.ogg", 1);
    EXPECT_EQ(SoundQueueCount(), 30);
    EXPECT_EQ(PlayingChannels(), 30);
    PlaySoundQueue("data\\sfx\\long.ogg", 1);
    EXPECT_EQ(SoundQueueCount(), 30);
    EXPECT_EQ(PlayingChannels(), 30);  // the first one was stopped for it
    EmptySoundQueue();
    EXPECT_EQ(SoundQueueCount(), 0);
    EXPECT_EQ(PlayingChannels(), 0);
}

TEST_F(Sound, ASlotLeavesAChannelThatNowPlaysAnotherSoundAlone) {
    InitSound("");
    SetSampleVolume(0.5f);
    PlaySoundQueue("data\\sfx\\long.ogg", 0.5f);
    ASSERT_EQ(Mix_Playing(0), 1);
    EXPECT_EQ(Mix_Volume(0, -1), 32);  // 0.5 x 0.5 x 128
    Mix_HaltChannel(0);                // the effect ended; its slot still names channel 0

    TSample other = LoadSound("data\\sfx\\long.ogg");
    ASSERT_EQ(PlaySoundVolume(other, 1), 0);
    SetSampleVolume(0.25f);
    EXPECT_EQ(Mix_Volume(0, -1), 64);  // not the slot's volume
    for (int i = 0; i < MAX_SOUND_QUEUE; ++i) PlaySoundQueue("data\\sfx\\long.ogg", 1);
    EXPECT_TRUE(ChannelPlays(0, other));  // recycling the slot did not halt it
}

TEST_F(Sound, SampleVolumeScalesEachSlotByItsOwnVolume) {
    InitSound("");
    PlaySoundQueue("data\\sfx\\long.ogg", 0.5f);
    PlaySoundQueue("data\\sfx\\long.ogg", 1.0f);
    SetSampleVolume(0.5f);
    EXPECT_EQ(Mix_Volume(0, -1), 32);
    EXPECT_EQ(Mix_Volume(1, -1), 64);
}

TEST_F(Sound, MusicStatesFollowTheClock) {
    InitSound("");
    PlayMusic("data\\music_a.ogg");
    ASSERT_TRUE(IsMusicPlaying());
    const uint64_t started = chronoMusic;
    ticks->Advance(100);
    PlayMusic("DATA\\MUSIC_A.OGG");  // already playing: not restarted
    EXPECT_EQ(chronoMusic, started);

    PlayMusicFadeIn("data\\music_b.ogg");
    EXPECT_TRUE(isFadingOut);
    EXPECT_EQ(GetCurrentlyPlayingMusic(), "data\\music_b.ogg");
    ticks->Advance(749);
    MusicPump();
    EXPECT_TRUE(isFadingOut);
    ticks->Advance(1);
    MusicPump();
    EXPECT_FALSE(isFadingOut);
    EXPECT_TRUE(IsMusicPlaying());
    EXPECT_EQ(GetCurrentlyPlayingMusic(), "data\\music_b.ogg");

    // A track started during a fade-out replaces it; the pending fade does not stop it later.
    StopMusicFadeOut();
    EXPECT_EQ(GetCurrentlyPlayingMusic(), "");
    PlayMusic("data\\music_a.ogg");
    ticks->Advance(2000);
    MusicPump();
    EXPECT_TRUE(IsMusicPlaying());
    EXPECT_EQ(GetCurrentlyPlayingMusic(), "data\\music_a.ogg");

    StopMusic();
    EXPECT_FALSE(IsMusicPlaying());
    EXPECT_EQ(GetCurrentlyPlayingMusic(), "");
}

TEST_F(Sound, MusicVolumeIsKeptWhileSilent) {
    SetMusicVolume(0.6f);
    InitSound("null");
    EXPECT_EQ(GetMusicVolume(), 0);  // nothing is heard
    SetMusicVolume(0.3f);
    EXPECT_FLOAT_EQ(currentMusicVolume, 0.3f);
    SetMusicVolume(1.0f);
}

TEST_F(Sound, ACompletionFromTheAudioThreadArrivesAtThePump) {
    InitSound("");
    TSample sample = LoadSound("data\\sfx\\long.ogg");
    TCountingOwner owner;
    const int channel = PlaySoundLoop(sample, 1);
    ASSERT_GE(channel, 0);
    RegisterChannelOwner(channel, &owner, owner.Alive);

    FinishFromAnotherThread(channel);
    EXPECT_EQ(owner.Completions, 0);  // never on the mixer's thread
    EXPECT_GE(PendingSoundCompletions(), 1);
    MusicPump();
    EXPECT_EQ(owner.Completions, 1);
    MusicPump();
    EXPECT_EQ(owner.Completions, 1);
}

TEST_F(Sound, AStaleCompletionDoesNotEndTheNextSoundOnItsChannel) {
    InitSound("");
    TSample sample = LoadSound("data\\sfx\\long.ogg");
    TCountingOwner first, second;
    const int channel = PlaySoundLoop(sample, 1);
    RegisterChannelOwner(channel, &first, first.Alive);
    FinishFromAnotherThread(channel);  // reported, not yet delivered

    // The mixer hands the same channel to the next sound before the pump runs.
    ASSERT_EQ(PlaySoundLoop(sample, 1), channel);
    EXPECT_EQ(first.Completions, 1);  // it had ended: told when its channel was reused
    RegisterChannelOwner(channel, &second, second.Alive);
    MusicPump();
    EXPECT_EQ(first.Completions, 1);
    EXPECT_EQ(second.Completions, 0);
    EXPECT_TRUE(Mix_Playing(channel));

    StopChannel(channel);  // halted by the main thread: completes at once
    EXPECT_EQ(second.Completions, 1);
    MusicPump();
    EXPECT_EQ(second.Completions, 1);
}

TEST_F(Sound, AnOwnerThatWentAwayIsNotCalled) {
    InitSound("");
    auto owner = std::make_unique<TCountingOwner>();
    RegisterChannelOwner(3, owner.get(), owner->Alive);
    owner.reset();
    std::thread([] { RecordChannelFinished(3); }).join();
    MusicPump();  // must not touch the freed owner
    SUCCEED();
}

TEST_F(Sound, AShortSampleEndsByItselfOnTheMixerThread) {
    WriteTone("data/sfx/blip.ogg", 20);
    InitSound("");
    TSample sample = LoadSound("data\\sfx\\blip.ogg");
    TCountingOwner owner;
    const int channel = PlaySoundVolume(sample, 1);
    ASSERT_GE(channel, 0);
    RegisterChannelOwner(channel, &owner, owner.Alive);
    for (int i = 0; i < 400 && owner.Completions == 0; ++i) {
        SDL_Delay(5);
        MusicPump();
    }
    EXPECT_EQ(owner.Completions, 1);
}

}  // namespace
