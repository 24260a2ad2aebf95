/*
 * Test fixture that gives each test its own folder under the system temporary path, named after
 * the test, holding four generated tones of fixed lengths. It points the application folder, the
 * log and the tick source at that folder and clock. SetUp must run before anything that reads
 * these files or the time. TearDown ends sound, detaches the clock, closes the log and deletes the
 * folder.
 */
#pragma once
// An application folder with small generated Ogg Vorbis files, the sound engine started on
// SDL's dummy driver (set by CTest) and a clock that moves only when told to.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/log.h"
#include "platform/archive/data_names.h"
#include "platform/sound/sound.h"
#include "tools/content/sounds.h"

class SoundFixture : public ::testing::Test {
  protected:
    static constexpr int RATE = 22050;

    void SetUp() override {
        folder = std::filesystem::temp_directory_path() /
                 ("sound_" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // A folder left over from an earlier run of the same test is removed first.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder / "data" / "sfx");
        lumora::SetApplicationFolder(folder);
        Log.Create(folder / "lumora.log");
        SetTickSource(ticks);
        WriteTone("data/sfx/tone.ogg", 200);
        WriteTone("data/sfx/long.ogg", 1500);
        WriteTone("data/music_a.ogg", 1000);
        WriteTone("data/music_b.ogg", 1000);
        SDL_Init(SDL_INIT_EVENTS);
    }

    void TearDown() override {
        EndSound();
        SetTickSource(nullptr);
        Log.Close();
        std::filesystem::remove_all(folder);
    }

    // A sine of `ms` milliseconds at half scale.
    void WriteTone(const std::string& relative, int ms) {
        // The sample count is RATE samples per second times the length: 200 ms gives 22050 * 200 /
        // 1000 = 4410 samples.
        std::vector<float> samples(static_cast<size_t>(RATE) * static_cast<size_t>(ms) / 1000);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = 0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * 440 * i / RATE));
        std::filesystem::create_directories((folder / relative).parent_path());
        content::WriteOggVorbis(samples, RATE, folder / relative);
    }

    void WriteBytes(const std::string& relative, const std::string& bytes) {
        std::filesystem::create_directories((folder / relative).parent_path());
        std::ofstream(folder / relative, std::ios::binary) << bytes;
    }

    // Reads the whole log file back from disk as it stands when called.
    std::string LogText() const {
        std::ifstream in(folder / "lumora.log", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::filesystem::path folder;
    // The clock starts at 1000 and is shared, so SetTickSource and the test hold the same object.
    std::shared_ptr<TManualTickSource> ticks = std::make_shared<TManualTickSource>(1000);
};
