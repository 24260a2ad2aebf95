/*
 * Turns a manifest entry's "tones" array into mono float samples and encodes them as an Ogg Vorbis
 * file. SynthesizeTones walks the tones in order, and AppendTone adds each tone's samples to one
 * growing vector. All tones draw from a single NoiseSource, so noise carries on across tones
 * rather than restarting. WriteOggVorbis opens the file and hands the samples to a VorbisStream,
 * which writes the header pages, then the audio pages, then the final partial page. MakeSound
 * chains both steps at the fixed 22050 Hz rate.
 */
#include "tools/content/sounds.h"

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <numbers>
#include <stdexcept>

#include "tools/content/fields.h"

namespace content {

namespace {

constexpr int SAMPLE_RATE = 22050;
constexpr int STREAM_SERIAL = 0x4c756d6f;
// Length of the linear fade-in at the start of each tone; at 22050 Hz it spans about 88 samples.
constexpr double ATTACK_MS = 4;

// xorshift32: a tiny generator whose sequence never changes between builds.
class NoiseSource {
  public:
    // Three shift-xor steps update the 32-bit state, which is then scaled from 0..4294967295 to
    // -1..1.
    float Next() {
        m_State ^= m_State << 13;
        m_State ^= m_State >> 17;
        m_State ^= m_State << 5;
        return static_cast<float>(m_State / 4294967295.0 * 2 - 1);
    }

  private:
    uint32_t m_State = 2463534242u;
};

// Reads one tone's fields, each with the default and range passed to NumberField, and rejects an
// unknown wave name before appending any samples.
void AppendTone(std::vector<float>& out, const nlohmann::json& tone, int rate, NoiseSource& noise) {
    if (!tone.is_object()) throw std::runtime_error("field \"tones\" must hold objects");
    double ms = NumberField(tone, "ms", 100, 1, 10000);
    double hz = NumberField(tone, "hz", 440, 20, 20000);
    // Defaults to `hz`, so a tone without "to_hz" keeps a steady pitch.
    double toHz = NumberField(tone, "to_hz", hz, 20, 20000);
    double gain = NumberField(tone, "gain", 0.5, 0, 1);
    std::string wave = StringField(tone, "wave", "sine");
    if (wave != "sine" && wave != "square" && wave != "noise")
        throw std::runtime_error("unknown wave \"" + wave + "\"");
    // The sample count is truncated: 100 ms at 22050 Hz gives 2205 samples, and 1 ms gives 22.
    auto count = static_cast<size_t>(ms * rate / 1000);
    double phase = 0;
    for (size_t i = 0; i < count; ++i) {
        // t runs from 0 toward 1 across the tone and drives both the pitch sweep and the decay.
        double t = static_cast<double>(i) / count;
        double ms_i = i * 1000.0 / rate;
        // The level rises linearly over the first ATTACK_MS, then falls by exp(-4t), so by the
        // last sample it is about e^-4, roughly 0.018 of full.
        double envelope = std::min(1.0, ms_i / ATTACK_MS) * std::exp(-4 * t);
        // Phase accumulates the current frequency sample by sample, so a sweep stays continuous;
        // it starts at 0 again for each tone.
        phase += 2 * std::numbers::pi * (hz + (toHz - hz) * t) / rate;
        // The square wave takes the sign of the sine and has amplitude 0.6, not 1.
        double value = wave == "noise"    ? noise.Next()
                       : wave == "square" ? (std::sin(phase) >= 0 ? 0.6 : -0.6)
                                          : std::sin(phase);
        out.push_back(static_cast<float>(value * envelope * gain));
    }
}

// Owns the encoder state for one stream and frees it in the right order.
class VorbisStream {
  public:
    // Sets up a mono VBR encoder at quality 0.4. When the format is refused, only m_Info has been
    // initialised, so only m_Info is cleared; the destructor does not run for a constructor that
    // throws.
    explicit VorbisStream(int rate) {
        vorbis_info_init(&m_Info);
        if (vorbis_encode_init_vbr(&m_Info, 1, rate, 0.4f) != 0) {
            vorbis_info_clear(&m_Info);
            throw std::runtime_error("Vorbis encoder refused the format");
        }
        vorbis_comment_init(&m_Comment);
        vorbis_comment_add_tag(&m_Comment, "ENCODER", "lumora-tool content");
        vorbis_analysis_init(&m_Dsp, &m_Info);
        vorbis_block_init(&m_Dsp, &m_Block);
        ogg_stream_init(&m_Stream, STREAM_SERIAL);
    }
    // Releases the encoder parts in the reverse of the order the constructor set them up.
    ~VorbisStream() {
        ogg_stream_clear(&m_Stream);
        vorbis_block_clear(&m_Block);
        vorbis_dsp_clear(&m_Dsp);
        vorbis_comment_clear(&m_Comment);
        vorbis_info_clear(&m_Info);
    }
    VorbisStream(const VorbisStream&) = delete;
    VorbisStream& operator=(const VorbisStream&) = delete;

    // Writes a whole stream and is meant to be called once. The three header packets are flushed
    // onto pages of their own before any audio. The audio is then fed in chunks of 1024 samples,
    // and each chunk is drained to full pages. A zero-length write marks the end of the stream, so
    // the encoder emits its last blocks, and the final flush writes whatever partial page is left.
    void Encode(const std::vector<float>& samples, std::ostream& out) {
        ogg_packet header, comments, codebooks;
        vorbis_analysis_headerout(&m_Dsp, &m_Comment, &header, &comments, &codebooks);
        ogg_stream_packetin(&m_Stream, &header);
        ogg_stream_packetin(&m_Stream, &comments);
        ogg_stream_packetin(&m_Stream, &codebooks);
        ogg_page page;
        while (ogg_stream_flush(&m_Stream, &page) != 0) WritePage(page, out);

        constexpr size_t CHUNK = 1024;
        for (size_t start = 0; start < samples.size(); start += CHUNK) {
            size_t n = std::min(CHUNK, samples.size() - start);
            float** buffer = vorbis_analysis_buffer(&m_Dsp, static_cast<int>(n));
            // Mono, so only channel 0 of the buffer is filled.
            std::copy_n(samples.begin() + static_cast<ptrdiff_t>(start), n, buffer[0]);
            vorbis_analysis_wrote(&m_Dsp, static_cast<int>(n));
            Drain(out);
        }
        vorbis_analysis_wrote(&m_Dsp, 0);
        Drain(out);
        while (ogg_stream_flush(&m_Stream, &page) != 0) WritePage(page, out);
    }

  private:
    // An Ogg page on disk is its header bytes followed by its body bytes; write errors are left
    // for the caller's flush check.
    static void WritePage(const ogg_page& page, std::ostream& out) {
        out.write(reinterpret_cast<const char*>(page.header), page.header_len);
        out.write(reinterpret_cast<const char*>(page.body), page.body_len);
    }

    // Pushes every ready block through analysis and the bitrate manager. pageout writes only full
    // pages, and the rest stays buffered for the final flush.
    void Drain(std::ostream& out) {
        while (vorbis_analysis_blockout(&m_Dsp, &m_Block) == 1) {
            vorbis_analysis(&m_Block, nullptr);
            vorbis_bitrate_addblock(&m_Block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&m_Dsp, &packet) == 1) {
                ogg_stream_packetin(&m_Stream, &packet);
                ogg_page page;
                while (ogg_stream_pageout(&m_Stream, &page) != 0) WritePage(page, out);
            }
        }
    }

    vorbis_info m_Info{};
    vorbis_comment m_Comment{};
    vorbis_dsp_state m_Dsp{};
    vorbis_block m_Block{};
    ogg_stream_state m_Stream{};
};

}  // namespace

// Throws before making any samples unless "tones" is a non-empty array; a bad tone later in the
// list throws partway through and the samples made so far are dropped.
std::vector<float> SynthesizeTones(const nlohmann::json& fields, int rate) {
    if (!fields.contains("tones") || !fields["tones"].is_array() || fields["tones"].empty())
        throw std::runtime_error("field \"tones\" must be a non-empty array");
    std::vector<float> samples;
    NoiseSource noise;
    for (const auto& tone : fields["tones"]) AppendTone(samples, tone, rate, noise);
    return samples;
}

void WriteOggVorbis(const std::vector<float>& samples, int rate,
                    const std::filesystem::path& file) {
    // trunc replaces any existing file.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + file.string());
    VorbisStream stream(rate);
    stream.Encode(samples, out);
    // The flush also reports a failure from any earlier page write, since WritePage does not check
    // the stream.
    if (!out.flush()) throw std::runtime_error("cannot write " + file.string());
}

void MakeSound(const nlohmann::json& fields, const std::filesystem::path& file) {
    WriteOggVorbis(SynthesizeTones(fields, SAMPLE_RATE), SAMPLE_RATE, file);
}

}  // namespace content
