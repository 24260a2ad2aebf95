/*
 * Tests the tone synthesizer and the Ogg Vorbis writer. Tones described in JSON become one mono
 * sample buffer, which is checked for its length, the peak of each tone and repeatability. That
 * buffer is then encoded, decoded back with libvorbisfile, and compared for channels, rate and
 * length.
 */
#include "tools/content/sounds.h"

#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>

#include "temp_folder.h"

namespace {

using nlohmann::json;

TEST(Sounds, TonesFollowEachOtherAtTheirLengthAndStayWithinTheirGain) {
    json fields = json::parse(R"({"tones": [
        {"ms": 100, "hz": 440, "gain": 0.5},
        {"ms": 50, "wave": "noise", "gain": 0.25},
        {"ms": 20, "hz": 300, "to_hz": 900, "wave": "square", "gain": 1}]})");
    auto samples = content::SynthesizeTones(fields, 10000);
    // At 10000 samples per second the tones give 100 ms to 1000 samples, 50 ms to 500 and 20 ms to
    // 200, laid end to end.
    ASSERT_EQ(samples.size(), 1000u + 500u + 200u);
    auto peak = [&](size_t from, size_t to) {
        float most = 0;
        for (size_t i = from; i < to; ++i) most = std::max(most, std::abs(samples[i]));
        return most;
    };
    EXPECT_LE(peak(0, 1000), 0.5f);
    // The lower bounds catch a tone that came out silent or nearly so.
    EXPECT_GT(peak(0, 1000), 0.3f);
    EXPECT_LE(peak(1000, 1500), 0.25f);
    EXPECT_GT(peak(1000, 1500), 0.05f);
    EXPECT_EQ(content::SynthesizeTones(fields, 10000), samples) << "noise is repeatable";
}

TEST(Sounds, RefusesBadTones) {
    // Each text breaks one rule: no tones, an empty list, a tone that is not an object, an unknown
    // wave, zero length, a gain above 1, or a frequency that is not a number.
    for (const char* text : {R"({})", R"({"tones": []})", R"({"tones": [3]})",
                             R"({"tones": [{"wave": "saw"}]})", R"({"tones": [{"ms": 0}]})",
                             R"({"tones": [{"gain": 2}]})", R"({"tones": [{"hz": "high"}]})"}) {
        EXPECT_THROW(content::SynthesizeTones(json::parse(text), 22050), std::runtime_error)
            << text;
    }
}

TEST(Sounds, WritesOggVorbisThatDecodesToTheSameLength) {
    TempFolder folder;
    auto file = folder.Path() / "beep.ogg";
    auto samples = content::SynthesizeTones(json::parse(R"({"tones": [{"ms": 250}]})"), 22050);
    content::WriteOggVorbis(samples, 22050, file);

    OggVorbis_File vf;
    ASSERT_EQ(ov_fopen(file.c_str(), &vf), 0);
    vorbis_info* info = ov_info(&vf, -1);
    EXPECT_EQ(info->channels, 1);
    EXPECT_EQ(info->rate, 22050);
    // ov_pcm_total with -1 counts the whole file, so encoding must neither pad nor cut the
    // samples.
    EXPECT_EQ(ov_pcm_total(&vf, -1), static_cast<ogg_int64_t>(samples.size()));
    ov_clear(&vf);

    auto again = folder.Path() / "again.ogg";
    content::WriteOggVorbis(samples, 22050, again);
    EXPECT_EQ(ReadFile(file), ReadFile(again)) << "fixed stream serial: same bytes";
}

}  // namespace
