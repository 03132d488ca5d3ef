// A WAV file that ffmpeg wrote around MPEG audio ("fact" and "LIST" between the format and the
// data chunk), with an ID3v2 tag in a chunk after the data as tagging programs add it, through
// zefrin-cli: recognised, saved as WAV with every chunk kept, and never turned into a bare MP3
// under its .wav name unless the command line says so. ffprobe checks what is written.
#include "support/CliSupport.h"
#include "support/TagBuilders.h"
#include "support/TestSupport.h"
#include "support/WavFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

namespace zefrin {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::ChunkSeen;
using test::CommandResult;
using test::Q;
using test::RunCli;

// MPEG-2 Layer III at 24 kHz, 576 samples a frame: ffmpeg trusts a fact chunk's sample count
// for the duration only when the data has fewer than one bit a sample and channel.
constexpr double SampleRate = 24000;
constexpr uint32_t SamplesPerFrame = 576;

std::vector<std::string> ChunkNames(const test::RiffSeen& seen)
{
    std::vector<std::string> names;
    for (const ChunkSeen& chunk : seen.Chunks)
        names.push_back(chunk.Id);
    return names;
}

const ChunkSeen& Chunk(const test::RiffSeen& seen, const std::string& id)
{
    static const ChunkSeen none;
    const auto found = std::find_if(seen.Chunks.begin(), seen.Chunks.end(),
                                    [&id](const ChunkSeen& chunk) { return chunk.Id == id; });
    EXPECT_NE(found, seen.Chunks.end()) << id;
    return found == seen.Chunks.end() ? none : *found;
}

double FfprobeDuration(const fs::path& path)
{
    const CommandResult r =
        test::RunCommand("ffprobe -v error -show_entries format=duration -of csv=p=0 " + Q(path));
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    return std::strtod(r.Out.c_str(), nullptr);
}

class OtherProgramsWav : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        s_dir = std::make_unique<test::TempDir>();
        test::PcmShape pcm;
        pcm.SampleRate = uint32_t(SampleRate);
        pcm.Seconds = 3.0;
        const fs::path mp3 = test::MakeMp3(*s_dir, "tone", pcm, "-b 64");
        const fs::path wrapped = test::WrapWithFfmpeg(
            mp3, *s_dir / "ffmpeg.wav", "-metadata title=Tone -metadata artist=Zefrin");
        ASSERT_FALSE(wrapped.empty());

        // An ID3v2 tag in a chunk after the data, and the RIFF length that counts it.
        Bytes file = test::ReadFileBytes(wrapped);
        const ChunkSeen data = test::ReadRiff(file).Chunks.back();
        ASSERT_EQ(data.Id, "data");
        file.resize(data.Offset + 8 + data.Length + data.Length % 2, 0);
        s_id3 = test::Id3v23Tag({{"TIT2", test::Latin1TextBody("Tone after the data")}}, 3);
        const Bytes id3Chunk = test::RiffWave({{"id3 ", s_id3}});
        file.insert(file.end(), id3Chunk.begin() + 12, id3Chunk.end());
        const auto riffLength = uint32_t(file.size() - 8);
        for (int i = 0; i < 4; ++i)
            file[size_t(4 + i)] = uint8_t(riffLength >> (8 * i));
        s_source = *s_dir / "song.wav";
        test::WriteFileBytes(s_source, file);
        s_bytes = file;
        s_frames = test::FfprobePacketCount(s_source);
    }
    static void TearDownTestSuite() { s_dir.reset(); }

    void TearDown() override { EXPECT_EQ(test::ReadFileBytes(s_source), s_bytes); }

    static std::unique_ptr<test::TempDir> s_dir;
    static fs::path s_source;
    static Bytes s_bytes;
    static Bytes s_id3;
    static long s_frames;
    test::TempDir m_dir;
};

std::unique_ptr<test::TempDir> OtherProgramsWav::s_dir;
fs::path OtherProgramsWav::s_source;
Bytes OtherProgramsWav::s_bytes;
Bytes OtherProgramsWav::s_id3;
long OtherProgramsWav::s_frames = 0;

TEST_F(OtherProgramsWav, TheSourceIsWhatTheTestsExpect)
{
    const test::RiffSeen seen = test::ReadRiff(s_bytes);
    EXPECT_EQ(ChunkNames(seen), (std::vector<std::string>{"fmt ", "fact", "LIST", "data", "id3 "}));
    EXPECT_EQ(seen.RiffLength, s_bytes.size() - 8);
    EXPECT_GT(s_frames, 100);
}

TEST_F(OtherProgramsWav, InfoSaysTheAudioIsWavEmbedded)
{
    const CommandResult text = RunCli("info " + Q(s_source));
    ASSERT_EQ(text.ExitCode, 0) << text.Err;
    const std::vector<std::string> lines = test::Lines(text.Out);
    const auto line = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find("WAV embedded:") != std::string::npos;
    });
    ASSERT_NE(line, lines.end()) << text.Out;
    EXPECT_TRUE(line->ends_with(" yes")) << *line;

    const CommandResult json = RunCli("info --json " + Q(s_source));
    ASSERT_EQ(json.ExitCode, 0) << json.Err;
    const test::RiffSeen seen = test::ReadRiff(s_bytes);
    EXPECT_EQ(test::JsonNumber(json.Out, "RiffHeaderSize"), long(Chunk(seen, "data").Offset + 8));
    EXPECT_EQ(test::JsonNumber(json.Out, "FrameCount"), s_frames);
}

// Saved as WAV with frames trimmed: every chunk of the source in its place, those that describe
// the audio brought up to date, and ffprobe reads the duration of the frames written.
TEST_F(OtherProgramsWav, SavedAsWavKeepsEveryChunkWithItsSizesUpToDate)
{
    const test::RiffSeen source = test::ReadRiff(s_bytes);
    const fs::path out = m_dir / "out.wav";
    const CommandResult r =
        RunCli("save --json --wav --begin 10 --end 3 -o " + Q(out) + " " + Q(s_source));
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    const Bytes written = test::ReadFileBytes(out);
    EXPECT_EQ(test::JsonNumber(r.Out, "PredictedSize"), long(written.size()));

    const test::RiffSeen seen = test::ReadRiff(written);
    EXPECT_EQ(ChunkNames(seen), ChunkNames(source));
    EXPECT_EQ(seen.RiffLength, written.size() - 8);
    EXPECT_EQ(Chunk(seen, "LIST"), Chunk(source, "LIST"));
    EXPECT_EQ(Chunk(seen, "id3 ").Body, s_id3);
    const ChunkSeen& data = Chunk(seen, "data");
    EXPECT_EQ(Chunk(seen, "id3 ").Offset, data.Offset + 8 + data.Length + data.Length % 2);

    const long frames = s_frames - 13;
    EXPECT_EQ(test::FfprobePacketCount(out), frames);
    EXPECT_EQ(test::Little32(Chunk(seen, "fact").Body, 0), uint32_t(frames) * SamplesPerFrame);
    EXPECT_NEAR(FfprobeDuration(out), double(frames) * SamplesPerFrame / SampleRate, 0.001);
    const CommandResult format = test::RunCommand(
        "ffprobe -v error -show_entries format=format_name:stream=codec_name,sample_rate "
        "-of default=noprint_wrappers=1:nokey=1 " +
        Q(out));
    EXPECT_EQ(format.Out, "mp3\n24000\nwav\n");

    // Opened again: the same chunks, the frames written.
    const CommandResult info = RunCli("info --json " + Q(out));
    ASSERT_EQ(info.ExitCode, 0) << info.Err;
    EXPECT_EQ(test::JsonNumber(info.Out, "RiffHeaderSize"), long(data.Offset + 8));
    EXPECT_EQ(test::JsonNumber(info.Out, "FrameCount"), frames);
}

// Save in place keeps the file a WAV file only when told so, as for the program's own header.
TEST_F(OtherProgramsWav, SaveInPlaceNeedsTheTypeSaid)
{
    const fs::path file = m_dir / "song.wav";
    fs::copy_file(s_source, file);
    const CommandResult refused = RunCli("save --in-place --begin 5 " + Q(file));
    EXPECT_EQ(refused.ExitCode, 1);
    EXPECT_NE(refused.Err.find("Nothing was written: --mp3 saves it without the header, --wav "
                               "keeps the header"),
              std::string::npos)
        << refused.Err;
    EXPECT_EQ(test::ReadFileBytes(file), s_bytes);

    const CommandResult kept = RunCli("save --in-place --wav --begin 5 " + Q(file));
    ASSERT_EQ(kept.ExitCode, 0) << kept.Err;
    const test::RiffSeen seen = test::ReadRiff(test::ReadFileBytes(file));
    const test::RiffSeen source = test::ReadRiff(s_bytes);
    EXPECT_EQ(ChunkNames(seen), ChunkNames(source));
    EXPECT_EQ(Chunk(seen, "LIST"), Chunk(source, "LIST"));
    EXPECT_EQ(Chunk(seen, "id3 ").Body, s_id3);
    EXPECT_EQ(test::FfprobePacketCount(file), s_frames - 5);
}

// A Layer II stream in a WAV file (format tag 0x50): --wav keeps its wrapper in place too,
// although CheckBoxSaveWAV wraps Layer III streams only, as the Save As dialog's type would.
TEST_F(OtherProgramsWav, ALayerIIWavFileKeepsItsWrapperWithWav)
{
    test::PcmShape pcm;
    pcm.Seconds = 2.0;
    const fs::path wav = m_dir / "tone.wav";
    test::WritePcmWav(wav, pcm);
    const fs::path mp2 = test::EncodeWithTwolame(wav, m_dir / "tone.mp2", "-b 192");
    ASSERT_FALSE(mp2.empty());
    const fs::path file = test::WrapWithFfmpeg(mp2, m_dir / "layer2.wav");
    ASSERT_FALSE(file.empty());
    const long frames = test::FfprobePacketCount(file);
    const test::RiffSeen source = test::ReadRiff(test::ReadFileBytes(file));
    ASSERT_EQ(test::Little32(Chunk(source, "fmt ").Body, 0) & 0xFFFF, 0x50u);

    const CommandResult kept = RunCli("save --in-place --wav --begin 5 " + Q(file));
    ASSERT_EQ(kept.ExitCode, 0) << kept.Err;
    const test::RiffSeen seen = test::ReadRiff(test::ReadFileBytes(file));
    EXPECT_EQ(ChunkNames(seen), ChunkNames(source));
    EXPECT_EQ(test::Little32(Chunk(seen, "fmt ").Body, 0) & 0xFFFF, 0x50u);
    EXPECT_EQ(test::FfprobePacketCount(file), frames - 5);
}

} // namespace
} // namespace zefrin
