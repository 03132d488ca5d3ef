// Saved files played by gapless decoders: mpg123 and ffmpeg both honour the encoder delay and
// padding of the LAME extension, so each of them, run on the source and on the saved file,
// tells whether the saved file plays exactly the samples it should. The sources are a few
// seconds of a sweep against a steady tone, where a shift of one sample shows, encoded at
// test time by lame (constant and variable bitrate, and MPEG-2 at 22.05 kHz) and by ffmpeg.
#include "support/CliSupport.h"
#include "support/GaplessOracles.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <span>
#include <tuple>

namespace zefrin {
namespace {

namespace fs = std::filesystem;
using test::CommandResult;
using test::FindRun;
using test::FirstDifference;
using test::GaplessDecode;
using test::LameTag;
using test::Q;
using test::RunCli;

constexpr int Channels = 2;
// What mpg123 and ffmpeg add to the encoder delay: the delay of the decoder's filter bank.
constexpr long DecoderDelay = 529;
// The program leaves the "Info" frame, and so the LAME tag, out of MPEG-2 files by default
// (CheckBoxNoExtraInfoInMPEG2); a gapless MPEG-2 file needs it kept.
const std::string KeepTag = "--set CheckBoxNoExtraInfoInMPEG2=0";

struct Input
{
    const char* Name;
    const char* Encoder; // "lame" or "ffmpeg"
    const char* Options;
    uint32_t OutputRate; // the sample rate of the MP3 file
};

const Input Inputs[] = {
    {"LameCbr", "lame", "-b 128", 44100},
    {"LameVbr", "lame", "-V 4", 44100},
    {"Ffmpeg", "ffmpeg", "-b:a 160k", 44100},
    {"Mpeg2", "lame", "--resample 22.05 -b 64", 22050},
};

void PrintTo(const Input& input, std::ostream* out)
{
    *out << input.Name;
}

// mpg123 rounds a few dozen samples of a file differently, by one, after an odd number of
// MPEG-2 frames than after an even one; MPEG-1 frames always keep it in step. A plain cut of an
// MPEG-2 file may change that parity, so its decodes are compared within 1; a seamless cut
// keeps the parity and is compared exactly.
int Tolerance(const GaplessDecode& decode, long samplesPerFrame)
{
    return decode.Decoder == "mpg123" && samplesPerFrame == 576 ? 1 : 0;
}

struct Source
{
    fs::path Path;
    LameTag Tag;
    long WavSampleFrames = 0;
    std::vector<GaplessDecode> Decodes;
};

// `input` encoded from `seconds` of 44.1 kHz stereo, made and decoded once per test program.
const Source& SourceOf(const Input& input, double seconds = 4.0)
{
    static test::TempDir dir;
    static std::map<std::string, Source> made;
    const std::string name = std::string(input.Name) + "-" + std::to_string(int(seconds));
    if (const auto found = made.find(name); found != made.end())
        return found->second;
    test::PcmShape shape;
    shape.Seconds = seconds;
    shape.Frequency = 200.0;
    shape.SweepTo = 5000.0;
    shape.RightFrequency = 441.7;
    const fs::path wav = dir / (name + ".wav");
    test::WritePcmWav(wav, shape);
    const fs::path mp3 = dir / (name + ".mp3");
    Source source;
    source.Path = std::string(input.Encoder) == "ffmpeg"
                      ? test::EncodeWithFfmpeg(wav, mp3, input.Options)
                      : test::EncodeWithLame(wav, mp3, input.Options);
    source.Tag = test::ReadLameTag(mp3);
    source.WavSampleFrames = long(seconds * shape.SampleRate);
    source.Decodes = test::DecodeGapless(mp3);
    return made[name] = source;
}

// The checks every saved file's extra-information frame must pass: the LAME extension where
// the source's flags put it, its checksums right, and the counts those of the saved audio.
void ExpectSoundLameTag(const LameTag& tag, const LameTag& source)
{
    ASSERT_TRUE(tag.Found);
    EXPECT_EQ(tag.Flags, source.Flags);
    EXPECT_EQ(tag.IsInfo, source.IsInfo);
    EXPECT_EQ(tag.Encoder, source.Encoder);
    EXPECT_TRUE(tag.TagCrcRight);
    EXPECT_TRUE(tag.MusicCrcRight);
    EXPECT_EQ(tag.Frames, tag.AudioFrames);
    EXPECT_EQ(tag.MusicLength, tag.AudioEnd - tag.FrameOffset);
    if (tag.Bytes >= 0) {
        EXPECT_EQ(tag.Bytes, long(tag.AudioEnd - tag.FrameOffset));
    }
}

// mp3val's complaints without the file's name, which differs from file to file.
std::vector<std::string> Mp3valMessages(const fs::path& path)
{
    std::vector<std::string> messages;
    for (std::string line : test::Mp3valComplaints(path)) {
        const std::string name = "\"" + path.string() + "\"";
        if (const size_t at = line.find(name); at != line.npos)
            line.replace(at, name.size(), "FILE");
        messages.push_back(line);
    }
    return messages;
}

std::span<const int16_t> SampleFrames(const std::vector<int16_t>& pcm, long from, long to)
{
    return std::span<const int16_t>(pcm).subspan(size_t(from * Channels),
                                                 size_t((to - from) * Channels));
}

class GaplessSource : public ::testing::TestWithParam<Input>
{
  protected:
    test::TempDir m_dir;
};

// The oracles themselves: each decoder plays each source at the length of the WAV it was
// encoded from, so both read the source's delay and padding; the reader checks the encoder's
// own checksums.
TEST_P(GaplessSource, DecodersAndTagReaderAgreeWithTheEncoder)
{
    const Source& source = SourceOf(GetParam());
    const LameTag& tag = source.Tag;
    ASSERT_TRUE(tag.Found);
    EXPECT_EQ(tag.Flags, 0x0Fu);
    EXPECT_TRUE(tag.TagCrcRight);
    EXPECT_TRUE(tag.MusicCrcRight);
    EXPECT_EQ(tag.Frames, tag.AudioFrames);
    EXPECT_EQ(tag.MusicLength, tag.AudioEnd - tag.FrameOffset);
    const long playing = source.WavSampleFrames * GetParam().OutputRate / 44100;
    EXPECT_EQ(tag.Frames * tag.SamplesPerFrame - tag.Delay - tag.Padding, playing);
    for (const GaplessDecode& decode : source.Decodes)
        EXPECT_EQ(long(decode.Samples.size()) / Channels, playing) << decode.Decoder;
}

// Without an edit the saved file is the source's audio with the source's delay and padding:
// every gapless decoder plays exactly the source's samples.
TEST_P(GaplessSource, SaveWithoutEditPlaysTheSourceSampleForSample)
{
    const Source& source = SourceOf(GetParam());
    const fs::path out = m_dir / "out.mp3";
    const CommandResult r = RunCli("save " + KeepTag + " -o " + Q(out) + " " + Q(source.Path));
    ASSERT_EQ(r.ExitCode, 0) << r.Err;

    const LameTag tag = test::ReadLameTag(out);
    ExpectSoundLameTag(tag, source.Tag);
    EXPECT_EQ(tag.AudioFrames, source.Tag.AudioFrames);
    EXPECT_EQ(tag.Delay, source.Tag.Delay);
    EXPECT_EQ(tag.Padding, source.Tag.Padding);

    const std::vector<GaplessDecode> decodes = test::DecodeGapless(out);
    for (size_t d = 0; d < decodes.size(); ++d)
        EXPECT_EQ(FirstDifference(decodes[d].Samples, source.Decodes[d].Samples, Channels), "")
            << decodes[d].Decoder;

    const std::vector<std::string> before = Mp3valMessages(source.Path);
    for (const std::string& complaint : Mp3valMessages(out))
        EXPECT_NE(std::find(before.begin(), before.end(), complaint), before.end()) << complaint;
}

INSTANTIATE_TEST_SUITE_P(Inputs, GaplessSource, ::testing::ValuesIn(Inputs),
                         [](const auto& info) { return std::string(info.param.Name); });

struct Trim
{
    long Begin; // frames trimmed at the start
    long End;   // frames trimmed at the end
};

void PrintTo(const Trim& trim, std::ostream* out)
{
    *out << "--begin " << trim.Begin << " --end " << trim.End;
}

// Cuts at both ends, at one end each, and one frame from either end, where the frames a
// seamless cut wants before the first kept frame are more than the file has.
const Trim Trims[] = {{20, 15}, {0, 15}, {20, 0}, {1, 1}};

class GaplessTrim : public ::testing::TestWithParam<std::tuple<Input, Trim>>
{
  protected:
    void SetUp() override
    {
        const Source& source = SourceOf(std::get<0>(GetParam()));
        m_source = &source;
        m_trim = std::get<1>(GetParam());
        m_spf = source.Tag.SamplesPerFrame;
        m_first = m_trim.Begin;
        m_last = source.Tag.AudioFrames - 1 - m_trim.End;
    }

    // The source saved with the trim and `options`; its LAME extension checked.
    fs::path SaveTrimmed(const std::string& options, LameTag& tag) const
    {
        const fs::path out = m_dir / "out.mp3";
        const CommandResult r = RunCli(
            "save " + KeepTag + " " + options + " --begin " + std::to_string(m_trim.Begin) +
            " --end " + std::to_string(m_trim.End) + " -o " + Q(out) + " " + Q(m_source->Path));
        EXPECT_EQ(r.ExitCode, 0) << r.Err;
        // The prediction counts a seamless cut's extra frames and carrier.
        const auto figure = [&](const std::string& label) {
            const size_t at = r.Out.find(label);
            if (at == std::string::npos)
                return std::string("none");
            const size_t from = r.Out.find_first_not_of(' ', at + label.size());
            return r.Out.substr(from, r.Out.find('\n', from) - from);
        };
        EXPECT_EQ(figure("Predicted size:"), figure("Actual size:"));
        tag = test::ReadLameTag(out);
        ExpectSoundLameTag(tag, m_source->Tag);
        return out;
    }

    const Source* m_source = nullptr;
    Trim m_trim{};
    long m_spf = 0;
    long m_first = 0; // the first and last kept frame of the source's audio frames
    long m_last = 0;
    test::TempDir m_dir;
};

// Without seamless cuts the delay and padding hide only what is still the source's own
// priming and padding in the kept frames: 0 at a cut well inside the stream, the source's
// values at an uncut end. Each decoder then plays a stretch of its own decode of the source.
TEST_P(GaplessTrim, PlainCutPlaysAStretchOfTheSource)
{
    LameTag tag;
    const fs::path out = SaveTrimmed("", tag);
    ASSERT_TRUE(fs::exists(out));
    const long kept = m_last - m_first + 1;
    EXPECT_EQ(tag.AudioFrames, kept);
    const auto delay = int(std::max<long>(m_source->Tag.Delay - m_first * m_spf, 0));
    const auto padding = int(std::max<long>(m_source->Tag.Padding - m_trim.End * m_spf, 0));
    EXPECT_EQ(tag.Delay, delay);
    EXPECT_EQ(tag.Padding, padding);

    // A decoder skips delay + 529 samples of the raw decode. With delay 0 the saved file's
    // first sample is raw sample first * spf + 529 of the source, which is sample
    // first * spf - delay_src of the source's gapless decode.
    const long start = std::max<long>(m_first * m_spf - m_source->Tag.Delay, 0);
    // Frames whose main data starts before the saved audio decode wrongly; the frame after the
    // last of them takes the wrong end of their filter bank overlap into its first granule (576
    // samples), and the synthesis window carries that 480 samples further.
    const long loose = tag.FramesShortOfMainData == 0
                           ? 0
                           : tag.FramesShortOfMainData * m_spf + 576 + 480 - DecoderDelay - delay;
    EXPECT_EQ(tag.FramesShortOfMainData > 0, m_first > 0);
    const std::vector<GaplessDecode> decodes = test::DecodeGapless(out);
    for (size_t d = 0; d < decodes.size(); ++d) {
        SCOPED_TRACE(decodes[d].Decoder);
        const int tolerance = Tolerance(decodes[d], m_spf);
        const std::vector<int16_t>& got = decodes[d].Samples;
        const std::vector<int16_t>& whole = m_source->Decodes[d].Samples;
        const long length = long(got.size()) / Channels;
        EXPECT_LE(std::abs(length - (kept * m_spf - delay - padding)), m_spf);
        ASSERT_GT(length, loose + m_spf);
        EXPECT_EQ(FindRun(SampleFrames(got, loose, loose + m_spf), whole, Channels, tolerance),
                  start + loose);
        ASSERT_LE(start + length, long(whole.size()) / Channels);
        EXPECT_EQ(FirstDifference(SampleFrames(got, loose, length),
                                  SampleFrames(whole, start + loose, start + length), Channels,
                                  tolerance),
                  "");
    }
}

// With seamless cuts the saved file carries the frames before a cut start that the first
// kept frame needs and one frame after a cut end, and delay and padding hide exactly them:
// each decoder plays its own decode of the source over the kept frames' time span.
TEST_P(GaplessTrim, SeamlessCutPlaysTheSourceOverTheKeptFrames)
{
    LameTag tag;
    const fs::path out = SaveTrimmed("--seamless", tag);
    ASSERT_TRUE(fs::exists(out));
    const long kept = m_last - m_first + 1;
    const long before = tag.AudioFrames - kept - (m_trim.End > 0 ? 1 : 0);
    EXPECT_EQ(before > 0, m_first > 0);
    EXPECT_LE(before, m_first);

    // Frame n of the audio decodes to raw samples [n * spf, (n + 1) * spf), and a gapless
    // decoder plays raw samples [delay + 529, frames * spf - padding + 529): the source's
    // gapless sample g is its raw sample g + delay_src + 529. The kept frames' span is
    // therefore gapless samples [first * spf - delay_src, (last + 1) * spf - delay_src) of
    // the source, clipped to what the source plays: an uncut end keeps its delay or padding,
    // and a cut near an end must not play the source's own delay or padding either.
    const long sourceLength = long(m_source->Decodes.front().Samples.size()) / Channels;
    const long from = std::max(0L, m_first * m_spf - m_source->Tag.Delay);
    const long to = std::min(sourceLength, (m_last + 1) * m_spf - m_source->Tag.Delay);
    // The saved file starts `before` frames ahead of the first kept frame, so its raw sample
    // n is the source's raw sample n + (first - before) * spf: it starts playing at `from`
    // with this delay (before * spf away from the ends), and stops at `to` with this padding
    // (one frame away from the ends).
    EXPECT_EQ(tag.Delay, from + m_source->Tag.Delay - (m_first - before) * m_spf);
    EXPECT_EQ(tag.AudioFrames * m_spf - tag.Delay - tag.Padding, to - from);

    const std::vector<GaplessDecode> decodes = test::DecodeGapless(out);
    for (size_t d = 0; d < decodes.size(); ++d)
        EXPECT_EQ(FirstDifference(decodes[d].Samples,
                                  SampleFrames(m_source->Decodes[d].Samples, from, to), Channels),
                  "")
            << decodes[d].Decoder;
}

INSTANTIATE_TEST_SUITE_P(InputsAndTrims, GaplessTrim,
                         ::testing::Combine(::testing::ValuesIn(Inputs),
                                            ::testing::ValuesIn(Trims)),
                         [](const auto& info) {
                             const Trim trim = std::get<1>(info.param);
                             return std::string(std::get<0>(info.param).Name) + "_Begin" +
                                    std::to_string(trim.Begin) + "_End" + std::to_string(trim.End);
                         });

class GaplessSplit : public ::testing::TestWithParam<Input>
{
  protected:
    test::TempDir m_dir;
};

// An album of 25 s split into ten tracks with seamless cuts: the tracks played one after
// another by a gapless decoder are the album as it plays, sample for sample.
TEST_P(GaplessSplit, SeamlessTracksJoinIntoTheAlbum)
{
    const Source& source = SourceOf(GetParam(), 25.0);
    const fs::path album = m_dir / "album.mp3";
    fs::copy_file(source.Path, album);
    std::string sheet = "FILE \"album.mp3\" MP3\r\n";
    for (int track = 1; track <= 10; ++track) {
        // Every 2.5 s, a little off now and then; the first track from the start.
        const int hundredths = track == 1 ? 0 : (track - 1) * 250 + (track % 3) * 7;
        const std::string number = std::to_string(100 + track).substr(1);
        const auto two = [](int value) { return std::to_string(100 + value).substr(1); };
        sheet += "  TRACK " + number + " AUDIO\r\n    INDEX 01 00:" + two(hundredths / 100) + ":" +
                 two(hundredths % 100) + "\r\n";
    }
    test::WriteFileText(m_dir / "album.cue", sheet);

    const CommandResult r = RunCli("split --seamless " + KeepTag + " " + Q(album));
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    const std::vector<std::string> names = test::Listing(m_dir / "album");
    ASSERT_EQ(names.size(), 10u);

    std::vector<std::vector<int16_t>> joined(source.Decodes.size());
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        ExpectSoundLameTag(test::ReadLameTag(m_dir / "album" / name), source.Tag);
        const std::vector<GaplessDecode> decodes = test::DecodeGapless(m_dir / "album" / name);
        for (size_t d = 0; d < decodes.size(); ++d)
            joined[d].insert(joined[d].end(), decodes[d].Samples.begin(), decodes[d].Samples.end());
    }
    for (size_t d = 0; d < joined.size(); ++d)
        EXPECT_EQ(FirstDifference(joined[d], source.Decodes[d].Samples, Channels), "")
            << source.Decodes[d].Decoder;
}

INSTANTIATE_TEST_SUITE_P(LameAlbums, GaplessSplit, ::testing::Values(Inputs[0], Inputs[1]),
                         [](const auto& info) { return std::string(info.param.Name); });

// The comparisons above are exact to the sample: a decode shifted by one sample, or one
// sample short, differs, and a stretch of the source is found at one place only.
TEST(GaplessComparisons, CatchAShiftOfOneSample)
{
    const std::vector<int16_t>& pcm = SourceOf(Inputs[0]).Decodes.front().Samples;
    ASSERT_GT(pcm.size(), size_t(Channels * 10000));
    const std::span<const int16_t> all(pcm);
    const long frames = long(pcm.size()) / Channels;
    EXPECT_NE(
        FirstDifference(SampleFrames(pcm, 1, frames), SampleFrames(pcm, 0, frames - 1), Channels),
        "");
    EXPECT_NE(FirstDifference(SampleFrames(pcm, 0, frames - 1), all, Channels), "");
    EXPECT_EQ(FirstDifference(all, all, Channels), "");
    // Nor does the rounding allowance of mpg123's MPEG-2 decodes hide a shift.
    EXPECT_NE(FirstDifference(SampleFrames(pcm, 1, frames), SampleFrames(pcm, 0, frames - 1),
                              Channels, 1),
              "");
    EXPECT_EQ(FindRun(SampleFrames(pcm, 5000, 5000 + 1152), all, Channels), 5000);
    EXPECT_EQ(FindRun(SampleFrames(pcm, 5000, 5000 + 1152), SampleFrames(pcm, 1, frames), Channels),
              4999);
}

} // namespace
} // namespace zefrin
