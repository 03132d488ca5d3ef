// zefrin-cli check through the built program: damaged files made from clean encodings (a frame
// cut short, a header overwritten, a CRC broken, junk beside the tags, a stale Xing, Info or
// VBRI count, no audio at all), each named as damage in text and JSON; clean files of three
// encoders and of a save that report nothing; the abrupt ending as a notice; exit codes and
// batches.
#include "support/CliSupport.h"
#include "support/MpegReference.h"
#include "support/TagBuilders.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace zefrin {
namespace {

namespace fs = std::filesystem;
using test::Append;
using test::Bytes;
using test::CommandResult;
using test::Q;

// Junk that holds no byte of a frame sync.
Bytes Junk(size_t count)
{
    const std::string text = "not a frame of audio; ";
    Bytes junk;
    while (junk.size() < count)
        junk.push_back(uint8_t(text[junk.size() % text.size()]));
    return junk;
}

std::vector<test::mpeg::Frame> FramesOf(const Bytes& file)
{
    return test::mpeg::Walk(file.data(), 0, file.size());
}

void StoreBigEndian32(uint8_t* p, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(value >> (24 - 8 * i));
}

uint32_t LoadBigEndian32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Where the frame count of the "Xing" or "Info" tag in the first frame is; the byte count
// follows it. lame writes both.
size_t XingFrameCountAt(const Bytes& file)
{
    for (size_t at = 0; at + 16 <= std::min<size_t>(file.size(), 200); ++at) {
        if (std::memcmp(&file[at], "Xing", 4) == 0 || std::memcmp(&file[at], "Info", 4) == 0) {
            EXPECT_EQ(LoadBigEndian32(&file[at + 4]) & 3, 3u) << "frames and bytes announced";
            return at + 8;
        }
    }
    ADD_FAILURE() << "no Xing or Info tag";
    return 0;
}

// A "VBRI" frame as Fraunhofer's encoders write it in front of `audio` (frames of one header
// without a tag frame), stating `frames` frames and the bytes of its own frame and the audio.
Bytes WithVbriFrame(const Bytes& audio, uint32_t frames)
{
    const std::vector<test::mpeg::Frame> walked = FramesOf(audio);
    Bytes frame(walked.at(0).Format.FrameLength, 0);
    std::copy_n(audio.begin(), 4, frame.begin());
    std::memcpy(&frame[36], "VBRI", 4);
    frame[41] = 1; // version
    StoreBigEndian32(&frame[46], uint32_t(frame.size() + audio.size()));
    StoreBigEndian32(&frame[50], frames);
    Append(frame, audio);
    return frame;
}

struct ProblemLine
{
    std::string Problem; // as JSON names it
    std::string Text;    // the text of the line and of the JSON
};

class CheckCommand : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        s_dir = std::make_unique<test::TempDir>();
        // 48 kHz at 128 kbit/s: frames of 384 bytes, none padded.
        test::PcmShape ending;
        ending.SampleRate = 48000;
        ending.Seconds = 2.0;
        ending.SilenceAfter = 0.5;
        test::PcmShape abrupt = ending;
        abrupt.SilenceAfter = 0.0;
        test::WritePcmWav(*s_dir / "tone48.wav", ending);
        test::WritePcmWav(*s_dir / "abrupt48.wav", abrupt);
        test::PcmShape cd;
        cd.SilenceAfter = 0.5;
        test::WritePcmWav(*s_dir / "tone.wav", cd);

        const fs::path tone48 = *s_dir / "tone48.wav";
        // Without a tag frame (-t), so that each damage is the only problem of its file.
        s_plain = Read(test::EncodeWithLame(tone48, *s_dir / "plain.mp3", "-b 128 -t"));
        s_protected = Read(test::EncodeWithLame(tone48, *s_dir / "crc.mp3", "-b 128 -t -p"));
        s_info = Read(test::EncodeWithLame(tone48, *s_dir / "info.mp3", "-b 128"));
        s_xing = Read(test::EncodeWithLame(*s_dir / "tone.wav", *s_dir / "xing.mp3", "-V 2"));
        s_abrupt =
            Read(test::EncodeWithLame(*s_dir / "abrupt48.wav", *s_dir / "abrupt.mp3", "-b 128 -t"));
    }
    static void TearDownTestSuite() { s_dir.reset(); }

    static Bytes Read(const fs::path& file)
    {
        return file.empty() ? Bytes() : test::ReadFileBytes(file);
    }

    fs::path Write(const std::string& name, const Bytes& bytes) const
    {
        const fs::path file = m_dir / name;
        test::WriteFileBytes(file, bytes);
        return file;
    }

    static std::unique_ptr<test::TempDir> s_dir;
    static Bytes s_plain, s_protected, s_info, s_xing, s_abrupt;
    test::TempDir m_dir;
};

std::unique_ptr<test::TempDir> CheckCommand::s_dir;
Bytes CheckCommand::s_plain, CheckCommand::s_protected, CheckCommand::s_info, CheckCommand::s_xing,
    CheckCommand::s_abrupt;

TEST_F(CheckCommand, EachDamageIsNamedInTextAndJson)
{
    ASSERT_FALSE(s_plain.empty());
    const std::vector<test::mpeg::Frame> frames = FramesOf(s_plain);
    ASSERT_GT(frames.size(), 50u);
    const size_t middle = frames[frames.size() / 2].Offset;
    const uint32_t frameCount = uint32_t(frames.size());
    // The frame after a gap takes the place of the one lost: 24 ms a frame at 48 kHz.
    const size_t gapAt = frames.size() / 2 * 24 / 10;
    char gapTime[48];
    std::snprintf(gapTime, sizeof gapTime, "0:%02zu.%02zu", gapAt / 100, gapAt % 100);

    struct Case
    {
        const char* Name;
        std::function<Bytes()> Make;
        std::vector<ProblemLine> Expected;
    };
    const Case cases[] = {
        {"last frame cut short",
         [&] { return Bytes(s_plain.begin(), s_plain.end() - 100); },
         {{"LastFrameIncomplete", "last frame incomplete: 284 of 384 bytes"}}},
        {"frame header overwritten",
         [&] {
             Bytes file = s_plain;
             std::memcpy(&file[middle], "JUNK", 4);
             return file;
         },
         {{"MissingFrameHeaders", std::string("1 missing frame header, at ") + gapTime}}},
        {"CRC broken",
         [&] {
             Bytes file = s_protected;
             const std::vector<test::mpeg::Frame> walked = FramesOf(file);
             file[walked[walked.size() / 2].Offset + 6 + 20] ^= 0x10; // in the side information
             return file;
         },
         {{"BadCrc", "CRC bad in 1 frame"}}},
        {"junk between the ID3v2 tag and the audio",
         [&] {
             Bytes file = test::Id3v23Tag({{"TIT2", test::Latin1TextBody("Title")}});
             Append(file, Junk(300));
             Append(file, s_plain);
             return file;
         },
         {{"JunkBeforeAudio", "300 bytes of junk between the ID3v2 tag and the audio"}}},
        {"junk between the audio and the ID3v1 tag",
         [&] {
             Bytes file = s_plain;
             Append(file, Junk(300));
             test::Id3v1Fields tag;
             tag.Title = "Title";
             Append(file, test::Id3v1Record(tag));
             return file;
         },
         {{"JunkAfterAudio", "300 bytes of junk between the audio and the ID3v1 tag"}}},
        {"Xing frame count stale",
         [&] {
             Bytes file = s_xing;
             const size_t at = XingFrameCountAt(file);
             StoreBigEndian32(&file[at], LoadBigEndian32(&file[at]) + 10);
             return file;
         },
         {{"StaleFrameCount",
           "the Xing header counts " + std::to_string(FramesOf(s_xing).size() - 1 + 10) +
               " frames, the stream has " + std::to_string(FramesOf(s_xing).size() - 1)}}},
        {"Info byte count stale",
         [&] {
             Bytes file = s_info;
             const size_t at = XingFrameCountAt(file) + 4;
             StoreBigEndian32(&file[at], LoadBigEndian32(&file[at]) - 1000);
             return file;
         },
         {{"StaleByteCount", "the Info header counts " + std::to_string(s_info.size() - 1000) +
                                 " bytes, the stream has " + std::to_string(s_info.size())}}},
        {"VBRI frame count stale",
         [&] { return WithVbriFrame(s_plain, frameCount + 5); },
         {{"StaleFrameCount", "the VBRI header counts " + std::to_string(frameCount + 5) +
                                  " frames, the stream has " + std::to_string(frameCount)}}},
        // A file cut short is stale in its header as well.
        {"cut short behind an Info frame",
         [&] { return Bytes(s_info.begin(), s_info.end() - 100); },
         {{"StaleFrameCount", "the Info header counts " + std::to_string(frameCount) +
                                  " frames, the stream has " + std::to_string(frameCount - 1)},
          {"StaleByteCount", "the Info header counts " + std::to_string(s_info.size()) +
                                 " bytes, the stream has " + std::to_string(s_info.size() - 384)},
          {"LastFrameIncomplete", "last frame incomplete: 284 of 384 bytes"}}},
        {"text",
         [] { return Junk(5000); },
         {{"NoMpegAudio", "Failed to find a valid MPEG header - this is not an MP3 file!"}}},
        {"WAV of PCM",
         [&] { return test::ReadFileBytes(*s_dir / "tone48.wav"); },
         {{"NoMpegAudio", "Error analyzing this file - probably not an MPEG audio file"}}},
        {"empty", [] { return Bytes(); }, {{"NoMpegAudio", "The file is empty"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const fs::path file = Write("damaged.mp3", c.Make());

        const CommandResult text = test::RunCli("check " + Q(file));
        EXPECT_EQ(text.ExitCode, 1) << text.Err;
        EXPECT_EQ(text.Err, "");
        std::string lines;
        for (const ProblemLine& expected : c.Expected)
            lines += file.string() + ": damage: " + expected.Text + "\n";
        EXPECT_EQ(text.Out, lines);

        const CommandResult json = test::RunCli("check --json " + Q(file));
        EXPECT_EQ(json.ExitCode, 1) << json.Err;
        const test::JsonValue object = test::ParseJson(json.Out);
        EXPECT_EQ(object["File"].Text, file.string());
        EXPECT_EQ(object["Damaged"].Raw, "true");
        const std::vector<test::JsonValue>& problems = object["Problems"].Items;
        ASSERT_EQ(problems.size(), c.Expected.size()) << json.Out;
        for (size_t i = 0; i < problems.size(); ++i) {
            EXPECT_EQ(problems[i]["Kind"].Text, "damage");
            EXPECT_EQ(problems[i]["Problem"].Text, c.Expected[i].Problem);
            EXPECT_EQ(problems[i]["Text"].Text, c.Expected[i].Text);
        }
    }
}

// The figures behind the texts, for scripts.
TEST_F(CheckCommand, JsonProblemsCarryTheirFigures)
{
    Bytes data = test::Id3v23Tag({{"TIT2", test::Latin1TextBody("Title")}});
    Append(data, Junk(300));
    Bytes stale = s_info;
    const size_t at = XingFrameCountAt(stale);
    StoreBigEndian32(&stale[at], LoadBigEndian32(&stale[at]) + 7);
    Append(data, stale);
    const fs::path file = Write("figures.mp3", data);

    const CommandResult r = test::RunCli("check --json " + Q(file));
    EXPECT_EQ(r.ExitCode, 1) << r.Err;
    const test::JsonValue object = test::ParseJson(r.Out);
    const std::vector<test::JsonValue>& problems = object["Problems"].Items;
    ASSERT_EQ(problems.size(), 2u) << r.Out;
    EXPECT_EQ(problems[0]["Problem"].Text, "JunkBeforeAudio");
    EXPECT_EQ(problems[0]["Bytes"].Raw, "300");
    EXPECT_EQ(problems[1]["Problem"].Text, "StaleFrameCount");
    EXPECT_EQ(problems[1]["Header"].Text, "Info");
    const int64_t found = int64_t(FramesOf(s_info).size()) - 1;
    EXPECT_EQ(problems[1]["Found"].Raw, std::to_string(found));
    EXPECT_EQ(problems[1]["Stated"].Raw, std::to_string(found + 7));
    // Members in a fixed order, so that a line reads the same for every file.
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.Members)
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"File", "Damaged", "Problems"}));
}

// What the encoders of Debian write, and what a save of the program writes after a cut, is
// clean: no line without -v, "FILE: OK" with it, and mp3val agrees.
TEST_F(CheckCommand, CleanFilesOfThreeEncodersAndOfASaveReportNothing)
{
    const fs::path wav = *s_dir / "tone.wav";
    const fs::path saved = m_dir / "saved.mp3";
    const CommandResult save = test::RunCli("save --begin 20 --end 20 -o " + Q(saved) + " " +
                                            Q(Write("source.mp3", s_xing)));
    ASSERT_EQ(save.ExitCode, 0) << save.Err;

    struct Clean
    {
        fs::path File;
        bool Mp3valReadsIt; // mp3val knows neither Layer II nor the VBRI header
    };
    const Clean files[] = {
        {test::EncodeWithLame(wav, m_dir / "lame-cbr.mp3", "-b 128"), true},
        {test::EncodeWithLame(wav, m_dir / "lame-vbr.mp3",
                              "-V 2 --tt Title --ta Artist --add-id3v2"),
         true},
        {test::EncodeWithLame(wav, m_dir / "lame-crc.mp3", "-b 160 -p"), true},
        {test::EncodeWithFfmpeg(wav, m_dir / "ffmpeg-cbr.mp3", "-b:a 128k"), true},
        {test::EncodeWithFfmpeg(wav, m_dir / "ffmpeg-vbr.mp3", "-q:a 2"), true},
        {test::EncodeWithTwolame(wav, m_dir / "twolame.mp2", "-b 192"), false},
        {saved, true},
        {Write("vbri.mp3", WithVbriFrame(s_plain, uint32_t(FramesOf(s_plain).size()))), false},
    };
    for (const Clean& clean : files) {
        const fs::path& file = clean.File;
        SCOPED_TRACE(file.filename().string());
        ASSERT_FALSE(file.empty());
        const CommandResult quiet = test::RunCli("check " + Q(file));
        EXPECT_EQ(quiet.ExitCode, 0) << quiet.Err;
        EXPECT_EQ(quiet.Out, "");
        EXPECT_EQ(quiet.Err, "");
        const CommandResult verbose = test::RunCli("check -v --strict " + Q(file));
        EXPECT_EQ(verbose.ExitCode, 0);
        EXPECT_EQ(verbose.Out, file.string() + ": OK\n");
        if (clean.Mp3valReadsIt) {
            EXPECT_EQ(test::Mp3valComplaints(file), std::vector<std::string>{});
        }
    }
}

TEST_F(CheckCommand, NoticesShowWithVerboseAndFailOnlyWithStrict)
{
    const fs::path file = Write("abrupt.mp3", s_abrupt);
    const std::string notice =
        file.string() + ": notice: abrupt ending: none of the last 100 frames is quiet\n";
    struct Case
    {
        const char* Options;
        int ExitCode;
        std::string Out;
    };
    const Case cases[] = {
        {"", 0, ""},
        {"-v", 0, notice},
        {"--verbose", 0, notice},
        {"--strict", 1, notice},
        {"-v --strict", 1, notice},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Options);
        const CommandResult r = test::RunCli(std::string("check ") + c.Options + " " + Q(file));
        EXPECT_EQ(r.ExitCode, c.ExitCode) << r.Err;
        EXPECT_EQ(r.Out, c.Out);
        EXPECT_EQ(r.Err, "");
    }
    // JSON lists the notice either way; --strict makes it damage the file.
    for (const bool strict : {false, true}) {
        const CommandResult r =
            test::RunCli(std::string("check --json ") + (strict ? "--strict " : "") + Q(file));
        EXPECT_EQ(r.ExitCode, strict ? 1 : 0);
        const test::JsonValue object = test::ParseJson(r.Out);
        EXPECT_EQ(object["Damaged"].Raw, strict ? "true" : "false");
        ASSERT_EQ(object["Problems"].Items.size(), 1u);
        EXPECT_EQ(object["Problems"].Items[0]["Kind"].Text, "notice");
        EXPECT_EQ(object["Problems"].Items[0]["Problem"].Text, "AbruptEnding");
    }
}

TEST_F(CheckCommand, ExitCodesOfFailuresAndUsageErrors)
{
    const fs::path missing = m_dir / "missing.mp3";
    const fs::path clean = Write("clean.mp3", s_plain);

    const CommandResult text = test::RunCli("check " + Q(missing));
    EXPECT_EQ(text.ExitCode, 1);
    EXPECT_EQ(text.Out, "");
    EXPECT_EQ(text.Err, "zefrin-cli: " + missing.string() + ": Failed to open the file \"" +
                            missing.string() + "\" - No such file or directory.\n");
    // A file that cannot be read is no judgement of it: its line says so, as info's would.
    const CommandResult json = test::RunCli("check --json " + Q(missing));
    EXPECT_EQ(json.ExitCode, 1);
    const test::JsonValue object = test::ParseJson(json.Out);
    EXPECT_EQ(object["Error"].Text,
              "Failed to open the file \"" + missing.string() + "\" - No such file or directory.");
    EXPECT_EQ(object.Find("Problems"), nullptr);

    // Standard input is checked as a file.
    const CommandResult piped = test::RunCommand(test::CliProgram() + " check -v - < " + Q(clean));
    EXPECT_EQ(piped.ExitCode, 0) << piped.Err;
    EXPECT_EQ(piped.Out, "(standard input): OK\n");

    test::ExpectUsageError(test::RunCli("check"), "check needs FILE|FOLDER...", "check");
    test::ExpectUsageError(test::RunCli("check --verbos " + Q(clean)),
                           "unknown option \"--verbos\" for check; did you mean --verbose?",
                           "check");
    EXPECT_EQ(test::RunCli("check --jobs 0 " + Q(clean)).ExitCode, 2);
    const CommandResult help = test::RunCli("check --help");
    EXPECT_EQ(help.ExitCode, 0);
    EXPECT_TRUE(help.Out.starts_with("Usage: zefrin-cli check [OPTIONS] FILE|FOLDER...\n"))
        << help.Out;
}

// A library: only the damaged files have lines, every file has a JSON line in the order of the
// names, and one damaged file fails the run however many jobs share it.
TEST_F(CheckCommand, ABatchNamesOnlyTheDamagedFilesAndSetsTheExitStatus)
{
    const fs::path music = m_dir / "music";
    fs::create_directories(music / "deeper");
    test::WriteFileBytes(music / "a.mp3", s_plain);
    test::WriteFileBytes(music / "b.mp3", Bytes(s_plain.begin(), s_plain.end() - 100));
    test::WriteFileBytes(music / "c.mp3", s_abrupt);
    test::WriteFileBytes(music / "deeper" / "d.mp3", s_plain);

    const CommandResult text = test::RunCli("check -r " + Q(music));
    EXPECT_EQ(text.ExitCode, 1);
    EXPECT_EQ(text.Out,
              (music / "b.mp3").string() + ": damage: last frame incomplete: 284 of 384 bytes\n");
    EXPECT_EQ(text.Err, "4 files, 4 done, 1 damaged, 0 failed\n");

    const CommandResult verbose = test::RunCli("check -v -r --jobs 1 " + Q(music));
    EXPECT_EQ(verbose.Out, (music / "a.mp3").string() + ": OK\n" + text.Out +
                               (music / "c.mp3").string() +
                               ": notice: abrupt ending: none of the last 100 frames is quiet\n" +
                               (music / "deeper" / "d.mp3").string() + ": OK\n");

    const CommandResult one = test::RunCli("check --json -r --jobs 1 " + Q(music));
    const CommandResult two = test::RunCli("check --json -r --jobs 2 " + Q(music));
    EXPECT_EQ(one.ExitCode, 1);
    EXPECT_EQ(one.Out, two.Out);
    const std::vector<test::JsonValue> lines = test::JsonLines(one.Out);
    ASSERT_EQ(lines.size(), 4u);
    const char* damaged[] = {"false", "true", "false", "false"};
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i]["Damaged"].Raw, damaged[i]) << i;
    EXPECT_EQ(lines[3]["File"].Text, (music / "deeper" / "d.mp3").string());

    // Clean files and notices alone: exit status 0.
    fs::remove(music / "b.mp3");
    const CommandResult clean = test::RunCli("check -q -r " + Q(music));
    EXPECT_EQ(clean.ExitCode, 0) << clean.Err;
    EXPECT_EQ(clean.Out, "");
    EXPECT_EQ(clean.Err, "");
}

// A VBR file without a Xing header whose frames nearly all have one bitrate is a VBR file: the
// window's advanced CBR detection would call the other frames missing headers, check does so
// only when asked.
TEST_F(CheckCommand, FramesOfAnotherBitrateAreNoDamageUnlessAskedFor)
{
    test::SynthFrameShape usual;
    test::SynthFrameShape odd;
    odd.BitrateIndex = 10;
    Bytes data;
    for (int i = 0; i < 1000; ++i)
        Append(data, test::SynthFrame(i % 200 == 100 ? odd : usual));
    const fs::path file = Write("nearly-cbr.mp3", data);

    const CommandResult plain = test::RunCli("check " + Q(file));
    EXPECT_EQ(plain.ExitCode, 0) << plain.Out;
    EXPECT_EQ(plain.Out, "");
    const CommandResult asked = test::RunCli("check --set checkboxsmartcbr=1 " + Q(file));
    EXPECT_EQ(asked.ExitCode, 1);
    EXPECT_TRUE(asked.Out.starts_with(file.string() + ": damage: 5 missing frame headers, the "
                                                      "first at "))
        << asked.Out;
}

} // namespace
} // namespace zefrin
