// The sound and music host functions, run through compiled scripts against a real sound manager
// on SDL's dummy audio driver: what a script hears back and what the manager holds afterwards.

#include <string>
#include <vector>

#include "story/script_host.h"
#include "story/story_hooks.h"
#include "tests/support/sound_fixture.h"
#include "toolkit/animation/animation_engine.h"
#include "toolkit/sound/sound_manager.h"
#include "world/level_file.h"

namespace {

// Scripts report results only through DebugLog. B turns a boolean into the letter T or F so
// booleans can be compared as text.
constexpr const char* PRELUDE = R"(
function B(v: boolean): string; begin if v then Result := 'T' else Result := 'F'; end;
procedure Say(s: string); begin DebugLog(s); end;
)";

class SoundFunctions : public SoundFixture {
  protected:
    // The script host is set up once for the whole suite; each test gets its own fixture, sound
    // manager and hooks.
    static void SetUpTestSuite() { InitializeScriptHost(); }

    void SetUp() override {
        SoundFixture::SetUp();
        InitSound("");
        // SetUp stops the test here if the sound engine did not come up, since every check below
        // needs it.
        ASSERT_TRUE(soundInited);
        InitializeAnimationEngine();
        manager = std::make_unique<TSoundManager>();
        // The hooks read the fixture's members when called, so a test can set cutscene or clear a
        // hook part way through and the next script sees the change.
        StoryHooks().soundManager = [this] { return manager.get(); };
        StoryHooks().isCutscenePlaying = [this] { return cutscene; };
        // level is global, so the remembered music is cleared to keep an earlier test's track from
        // carrying over.
        level.lastGameMusicPlayed = "";
    }
    void TearDown() override {
        // The hooks are cleared before the manager is destroyed so that no lambda is left pointing
        // at a freed manager or fixture.
        StoryHooks().soundManager = {};
        StoryHooks().isCutscenePlaying = {};
        manager.reset();
        UnInitializeAnimationEngine();
        SoundFixture::TearDown();
    }

    // Runs the statements as a script's main body; returns what it said, in order.
    std::vector<std::string> Run(const std::string& body) {
        std::string code;
        const std::string source = std::string(PRELUDE) + "begin\n" + body + "\nend.\n";
        EXPECT_TRUE(CompileScript(source, code)) << CompilerError;
        // debugMessage collects every DebugLog call of the run, so it is cleared first.
        debugMessage.clear();
        ExecuteScript(code);
        std::vector<std::string> said;
        std::string current;
        // The separator character closes each message, and text after the last separator is not
        // returned. For 'T' then 'F' the buffer holds T, separator, F, separator, which gives
        // {"T", "F"}.
        for (char c : debugMessage) {
            if (c != '\xA7') {
                current += c;
                continue;
            }
            said.push_back(current);
            current.clear();
        }
        return said;
    }

    std::unique_ptr<TSoundManager> manager;
    bool cutscene = false;
};

TEST_F(SoundFunctions, ALoopStartsOnceAndIsAddressedByItsIdentifier) {
    // The first play of 'wind' returns 1. The second, under 'WIND', returns -1 and leaves the loop
    // as it was, so identifiers match regardless of case and the first file and volume 0.5 stay. A
    // requested volume of 7 reads back as 1.
    EXPECT_EQ(Run("Say(IntToStr(PlayLoopingSoundEffect('wind', 'data\\sfx\\long.ogg', 0.5, 0)));"
                  "Say(IntToStr(PlayLoopingSoundEffect('WIND', 'data\\sfx\\tone.ogg', 1, 0)));"
                  "Say(B(IsLoopingSoundEffectPlaying('wind')));"
                  "Say(FloatToStr(GetLoopingSoundEffectVolume('wind')));"
                  "SetLoopingSoundEffectVolume('wind', 7);"
                  "Say(FloatToStr(GetLoopingSoundEffectVolume('wind')));"
                  "PauseLoopingSoundEffect('wind');"
                  "Say(B(IsLoopingSoundEffectPlaying('wind')));"
                  "ResumeLoopingSoundEffect('wind');"
                  "Say(B(IsLoopingSoundEffectPlaying('wind')));"),
              (std::vector<std::string>{"1", "-1", "T", "0.5", "1", "F", "T"}));
    // Only the first call started a loop, so the manager holds one, still on long.ogg.
    EXPECT_EQ(manager->LoopingSoundCount(), 1);
    EXPECT_EQ(manager->GetLoopingSound("wind")->m_FileName, "data\\sfx\\long.ogg");
}

TEST_F(SoundFunctions, AStoppedLoopIsForgottenAndAPausedOneComesBackOnAReplay) {
    // Replaying a paused loop returns -1, yet the loop plays again at the new volume 0.25. After
    // the stop, the playing check gives F and the volume query gives -1, as for an unknown loop.
    // Stopping a name that was never played changes nothing seen here.
    EXPECT_EQ(Run("PlayLoopingSoundEffect('rain', 'data\\sfx\\long.ogg', 1, 0);"
                  "PauseLoopingSoundEffect('rain');"
                  "Say(IntToStr(PlayLoopingSoundEffect('rain', 'data\\sfx\\long.ogg', 0.25, 0)));"
                  "Say(B(IsLoopingSoundEffectPlaying('rain')));"
                  "Say(FloatToStr(GetLoopingSoundEffectVolume('rain')));"
                  "StopLoopingSoundEffect('rain', 0);"
                  "StopLoopingSoundEffect('never', 0);"
                  "Say(B(IsLoopingSoundEffectPlaying('rain')));"
                  "Say(FloatToStr(GetLoopingSoundEffectVolume('rain')));"),
              (std::vector<std::string>{"-1", "T", "0.25", "F", "-1"}));
    // The stopped loop is gone from the manager, not just halted.
    EXPECT_EQ(manager->LoopingSoundCount(), 0);
}

TEST_F(SoundFunctions, OneShotsGoThroughTheManager) {
    // One-shot sounds are addressed by their file name.
    Run("PlaySoundEffect('data\\sfx\\long.ogg', 3); PauseSoundEffect('data\\sfx\\long.ogg');");
    ASSERT_EQ(manager->OneShotSoundCount(), 1);
    TSoundWrp* sound = manager->GetOneShotSound("data\\sfx\\long.ogg");
    EXPECT_FALSE(sound->m_IsPlaying);
    EXPECT_EQ(sound->m_PlayVolume, 1.0f);  // a volume above full is full
    // The pointer taken above is still used here because the manager outlives each compiled
    // script.
    Run("ResumeSoundEffect('data\\sfx\\long.ogg');");
    EXPECT_TRUE(sound->m_IsPlaying);
    Run("StopSoundEffect('data\\sfx\\long.ogg');");
    // Stopping a one-shot removes it from the manager.
    EXPECT_EQ(manager->OneShotSoundCount(), 0);
}

TEST_F(SoundFunctions, MusicIsRememberedByTheScreenSetAndKeptThroughACutscene) {
    EXPECT_EQ(Run("PlayBackgroundMusicNoFade('data\\music_a.ogg'); Say(GetCurrentMusic());"),
              (std::vector<std::string>{"data\\music_a.ogg"}));
    EXPECT_EQ(level.lastGameMusicPlayed.Str(), "data\\music_a.ogg");
    // While the hook reports a cutscene, stopping music without a fade leaves both the remembered
    // track and playback as they were.
    cutscene = true;
    Run("StopBackgroundMusicNofade();");
    EXPECT_EQ(level.lastGameMusicPlayed.Str(), "data\\music_a.ogg");
    EXPECT_TRUE(IsMusicPlaying());
    // Outside a cutscene the same stop clears the remembered track and ends playback.
    cutscene = false;
    Run("StopBackgroundMusicNofade();");
    EXPECT_EQ(level.lastGameMusicPlayed.Str(), "");
    EXPECT_FALSE(IsMusicPlaying());
}

TEST_F(SoundFunctions, WithoutASoundManagerNothingStartsAndNothingIsThere) {
    // With the manager hook empty, starting a loop returns 0 and the queries give -1 and F; the
    // one-shot and the stop have nothing to act on.
    StoryHooks().soundManager = {};
    EXPECT_EQ(Run("Say(IntToStr(PlayLoopingSoundEffect('wind', 'data\\sfx\\long.ogg', 1, 0)));"
                  "Say(FloatToStr(GetLoopingSoundEffectVolume('wind')));"
                  "Say(B(IsLoopingSoundEffectPlaying('wind')));"
                  "PlaySoundEffect('data\\sfx\\tone.ogg', 1); StopLoopingSoundEffect('wind', 10);"),
              (std::vector<std::string>{"0", "-1", "F"}));
}

}  // namespace
