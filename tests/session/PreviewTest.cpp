// The preview's clips: which frames play at either trimming point, how a clip that would not
// fit the internal player's buffer is shortened, and what the buffer and the files hold.
#include "session/Preview.h"

#include "core/Errors.h"
#include "core/FrameHeader.h"
#include "core/WavHeader.h"
#include "edit/HandBuiltStream.h"
#include "platform/Mp3FrameDecoder.h"
#include "session/EditSession.h"
#include "settings/SettingsTable.h"
#include "support/TestSupport.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <ostream>

namespace zefrin {

void PrintTo(const PreviewClip& clip, std::ostream* out)
{
    *out << "{Start " << clip.Start << ", Count " << clip.Count << ", SilenceBegin "
         << clip.SilenceBegin << ", SilenceEnd " << clip.SilenceEnd << ", FadeIn " << clip.FadeIn
         << ", FadeOut " << clip.FadeOut << (clip.TrimmedPart ? ", trimmed part" : "")
         << (clip.EndsAtPoint ? ", ends at the point" : "") << "}";
}

namespace {

namespace fs = std::filesystem;

// The clip of either button for N = 1000 frames and a clip length of 192 frames (5 s at
// 44.1 kHz), with 7 frames of silence and fade 3 added at the beginning, 9 and 5 at the end.
struct ClipCase
{
    const char* Name;
    PreviewPoint Point;
    bool TrimmedPart;
    int32_t Begin;
    int32_t End;
    PreviewClip Want;
};

using P = PreviewPoint;
// clang-format off
const ClipCase ClipCases[] = {
    {"kept part from the begin point", P::Begin, false, 100, 100,
     {.Start = 100, .Count = 192, .SilenceBegin = 7, .FadeIn = 3}},
    {"kept part up to the end point", P::End, false, 100, 100,
     {.Start = 708, .Count = 192, .SilenceEnd = 9, .FadeOut = 5, .EndsAtPoint = true}},
    // Kept part shorter than the clip: both buttons play all of it.
    {"short kept part, begin", P::Begin, false, 100, 850,
     {.Start = 100, .Count = 50, .SilenceBegin = 7, .FadeIn = 3}},
    {"short kept part, end", P::End, false, 100, 850,
     {.Start = 100, .Count = 50, .SilenceEnd = 9, .FadeOut = 5, .EndsAtPoint = true}},
    {"short file, end", P::End, false, 0, 900,
     {.Start = 0, .Count = 100, .SilenceEnd = 9, .FadeOut = 5, .EndsAtPoint = true}},
    {"nothing kept, end", P::End, false, 500, 500,
     {.Start = 500, .Count = 0, .SilenceEnd = 9, .FadeOut = 5, .EndsAtPoint = true}},
    // The part cut away: no silence, no fades.
    {"cut part before the begin point", P::Begin, true, 500, 0,
     {.Start = 308, .Count = 192, .TrimmedPart = true, .EndsAtPoint = true}},
    {"short cut part, begin", P::Begin, true, 50, 0,
     {.Start = 0, .Count = 50, .TrimmedPart = true, .EndsAtPoint = true}},
    {"nothing cut at the beginning", P::Begin, true, 0, 100,
     {.Start = 0, .Count = 0, .TrimmedPart = true, .EndsAtPoint = true}},
    {"cut part after the end point", P::End, true, 0, 300,
     {.Start = 700, .Count = 192, .TrimmedPart = true}},
    {"short cut part, end", P::End, true, 0, 50,
     {.Start = 950, .Count = 50, .TrimmedPart = true}},
    {"nothing cut at the end", P::End, true, 100, 0,
     {.Start = 1000, .Count = 0, .TrimmedPart = true}},
    // Trimming points a save would refuse leave nothing to play.
    {"begin point not a number", P::Begin, false, -1, 0, {}},
    {"points overlap", P::End, true, 600, 600, {.TrimmedPart = true}},
};
// clang-format on

TEST(ChoosePreviewClip, FollowsTheTrimmingPoints)
{
    for (const ClipCase& c : ClipCases) {
        SCOPED_TRACE(c.Name);
        PreviewChoice choice;
        choice.FrameCount = 1000;
        choice.Begin = c.Begin;
        choice.End = c.End;
        choice.ClipFrames = 192;
        choice.TrimmedPart = c.TrimmedPart;
        choice.SilenceBegin = 7;
        choice.SilenceEnd = 9;
        choice.FadeIn = 3;
        choice.FadeOut = 5;
        EXPECT_EQ(ChoosePreviewClip(c.Point, choice), c.Want);
    }
}

// Layer I at 448 kbit/s, the highest bitrate there is: a long clip does not fit the buffer.
TEST(FitPreviewClip, KeepsTheFramesNextToTheTrimmingPoint)
{
    test::SynthFrameShape shape;
    shape.Layer = 3; // Layer I
    shape.BitrateIndex = 14;
    const auto model = test::HandBuiltStream(4000, shape);
    const uint32_t length = model->Info.Reference.FrameLength;
    const auto fit = int32_t(PreviewFramesCapacity / length);
    ASSERT_LT(fit, 3000);

    // The silence finds no room left beside the audio.
    const PreviewClip begin{.Start = 100, .Count = 3000, .SilenceBegin = 5};
    EXPECT_EQ(FitPreviewClip(begin, *model, PreviewFramesCapacity),
              (PreviewClip{.Start = 100, .Count = fit}));
    const PreviewClip end{.Start = 100, .Count = 3000, .SilenceEnd = 5, .EndsAtPoint = true};
    EXPECT_EQ(FitPreviewClip(end, *model, PreviewFramesCapacity),
              (PreviewClip{.Start = 3100 - fit, .Count = fit, .EndsAtPoint = true}));
    // A clip that fits stays as it is; silence fills the room the audio leaves.
    const PreviewClip small{.Start = 10, .Count = 300, .SilenceBegin = 5};
    EXPECT_EQ(FitPreviewClip(small, *model, PreviewFramesCapacity), small);
    const PreviewClip silent{.Start = 10, .Count = fit - 3, .SilenceBegin = 5};
    EXPECT_EQ(FitPreviewClip(silent, *model, PreviewFramesCapacity),
              (PreviewClip{.Start = 10, .Count = fit - 3, .SilenceBegin = 3}));
}

struct FileNameCase
{
    const char* Path;
    bool Alternate;
    bool TrimmedPart;
    const char* Want;
};

TEST(PreviewFileName, ReplacesTheExtension)
{
    // clang-format off
    const FileNameCase cases[] = {
        {"/home/u/.local/share/Zefrin.preview.mp3", false, false, "/home/u/.local/share/Zefrin.preview.mp3"},
        {"/home/u/.local/share/Zefrin.preview.mp3", false, true, "/home/u/.local/share/Zefrin.preview.trim.mp3"},
        {"/home/u/.local/share/Zefrin.preview.mp3", true, false, "/home/u/.local/share/Zefrin.preview.alt.mp3"},
        {"/home/u/.local/share/Zefrin.preview.mp3", true, true, "/home/u/.local/share/Zefrin.preview.trim.alt.mp3"},
        // A dot in a folder's name is no extension.
        {"/data.d/preview", true, false, "/data.d/preview.alt.mp3"},
    };
    // clang-format on
    for (const FileNameCase& c : cases)
        EXPECT_EQ(PreviewFileName(c.Path, c.Alternate, c.TrimmedPart), c.Want) << c.Path;
}

TEST(PreviewFiles, AlternateAndGoAway)
{
    test::TempDir dir;
    PreviewFiles files((dir / "Zefrin.preview.mp3").string());
    EXPECT_EQ(files.Next(false), (dir / "Zefrin.preview.mp3").string());
    EXPECT_EQ(files.Next(false), (dir / "Zefrin.preview.alt.mp3").string());
    EXPECT_EQ(files.Next(true), (dir / "Zefrin.preview.trim.mp3").string());
    EXPECT_EQ(files.Next(true), (dir / "Zefrin.preview.trim.alt.mp3").string());
    for (const char* name : {"Zefrin.preview.mp3", "Zefrin.preview.alt.mp3",
                             "Zefrin.preview.trim.alt.mp3", "Zefrin.preview.txt"})
        test::WriteFileText(dir / name, "x");
    files.DeleteAll();
    EXPECT_EQ(test::Listing(dir.Path()), std::vector<std::string>{"Zefrin.preview.txt"});
    files.DeleteAll(); // nothing left to delete is no failure
}

class PreviewSessionTest : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        s_dir = new test::TempDir;
        test::PcmShape shape;
        shape.Seconds = 10.0;
        shape.Amplitude = 2000; // room for 12 dB more
        s_song = new fs::path(test::MakeMp3(*s_dir, "tone", shape, "-b 128"));
        test::WritePcmWav(*s_dir / "tone2.wav", shape);
        s_layer2 = new fs::path(
            test::EncodeWithTwolame(*s_dir / "tone2.wav", *s_dir / "tone2.mp2", "-b 192"));
    }
    static void TearDownTestSuite()
    {
        delete s_layer2;
        delete s_song;
        delete s_dir;
    }

    std::unique_ptr<EditSession> Open(const fs::path& file)
    {
        auto session = std::make_unique<EditSession>(Settings, m_texts, m_pump,
                                                     std::make_unique<Mp3FrameDecoder>());
        session->Open(file.string(), m_questions, OpeningSteps::None);
        return session;
    }

    // The bytes of source frames first .. first + count - 1, as the file holds them.
    static test::Bytes SourceFrames(const EditSession& session, int32_t first, int32_t count)
    {
        const test::Bytes file = test::ReadFileBytes(session.FileName());
        const FrameRecord& from = session.Model().Frames[uint32_t(first)];
        const FrameRecord& last = session.Model().Frames[uint32_t(first + count - 1)];
        return test::Bytes(file.begin() + long(from.Offset),
                           file.begin() + long(last.Offset + last.Length));
    }

    static test::Bytes FramesOf(const PreviewBuffer& buffer)
    {
        const std::span<const uint8_t> clip = buffer.Clip();
        return test::Bytes(clip.begin() + Mp3WavHeaderSize, clip.end());
    }

    static uint32_t Read32(std::span<const uint8_t> bytes, size_t at)
    {
        uint32_t value = 0;
        std::memcpy(&value, bytes.data() + at, 4);
        return value;
    }

    static double Rms(const std::vector<int16_t>& samples)
    {
        double sum = 0;
        for (const int16_t sample : samples)
            sum += double(sample) * sample;
        return std::sqrt(sum / double(samples.size()));
    }

    static test::TempDir* s_dir;
    static fs::path* s_song;
    static fs::path* s_layer2;
    SettingsRecord Settings = DefaultSettings();
    MessageTexts m_texts;
    NullEventPump m_pump;
    AgreeingQuestions m_questions;
    test::TempDir m_dir;
};

test::TempDir* PreviewSessionTest::s_dir = nullptr;
fs::path* PreviewSessionTest::s_song = nullptr;
fs::path* PreviewSessionTest::s_layer2 = nullptr;

// SpinEditPreviewLength seconds, rounded up to whole frames; one second with Shift.
TEST_F(PreviewSessionTest, ClipLengthInFrames)
{
    auto session = Open(*s_song);
    session->Trim().SetFrames(TrimValue::Begin, 10);
    EXPECT_EQ(session->ChoosePreview(PreviewPoint::Begin, false).Count, 192);
    EXPECT_EQ(session->ChoosePreview(PreviewPoint::Begin, true).Count, 39);
    SettingsRecord longer = session->Settings();
    longer.SpinEditPreviewLength = 7;
    session->ReplaceSettings(longer);
    EXPECT_EQ(session->ChoosePreview(PreviewPoint::Begin, false).Count, 268);
    session->Close();
    EXPECT_EQ(session->ChoosePreview(PreviewPoint::Begin, false).Count, 0);
}

// The internal player's buffer: the WAV header of the clip, then its frames unchanged when
// neither volume nor fades change them.
TEST_F(PreviewSessionTest, BufferHoldsTheHeaderAndTheFrames)
{
    auto session = Open(*s_song);
    session->Trim().SetFrames(TrimValue::Begin, 50);
    const PreviewClip clip = session->ChoosePreview(PreviewPoint::Begin, false);
    PreviewBuffer buffer;
    EXPECT_EQ(session->WritePreview(clip, false, buffer), clip);

    const test::Bytes frames = SourceFrames(*session, 50, 192);
    EXPECT_EQ(FramesOf(buffer), frames);
    const std::span<const uint8_t> written = buffer.Clip();
    EXPECT_EQ(ProbeWavFile(written.data(), written.size()).HeaderSize, Mp3WavHeaderSize);
    EXPECT_EQ(written[20], 0x55);
    EXPECT_EQ(written[22], 2); // stereo
    EXPECT_EQ(Read32(written, 24), 44100u);
    EXPECT_EQ(Read32(written, 54), frames.size());
    EXPECT_EQ(written[44] | written[45] << 8, int(frames.size() / 192));
}

// Ctrl: 8 global_gain steps more, a factor of 4 in the samples. Streams other than Layer III
// have no gain fields: their frames stay as they are.
TEST_F(PreviewSessionTest, LouderAddsEightSteps)
{
    auto session = Open(*s_song);
    const PreviewClip clip = session->ChoosePreview(PreviewPoint::Begin, false);
    PreviewBuffer buffer;
    session->WritePreview(clip, false, buffer);
    test::WriteFileBytes(m_dir / "plain.mp3", FramesOf(buffer));
    session->WritePreview(clip, true, buffer);
    test::WriteFileBytes(m_dir / "louder.mp3", FramesOf(buffer));
    const double ratio = Rms(test::DecodeWithMpg123(m_dir / "louder.mp3")) /
                         Rms(test::DecodeWithMpg123(m_dir / "plain.mp3"));
    EXPECT_NEAR(ratio, 4.0, 0.2);

    auto layer2 = Open(*s_layer2);
    const PreviewClip layer2Clip = layer2->ChoosePreview(PreviewPoint::Begin, false);
    layer2->WritePreview(layer2Clip, true, buffer);
    EXPECT_EQ(FramesOf(buffer), SourceFrames(*layer2, 0, layer2Clip.Count));
}

// 150 seconds of added silence do not fit the buffer: the audio stays whole, next to as much
// silence as fits, and nothing is written past the buffer.
TEST_F(PreviewSessionTest, LongSilenceIsShortenedToFit)
{
    Settings.ComboBoxAddSilenceBeginning = 26;
    Settings.ComboBoxAddSilenceEnd = 26;
    auto session = Open(*s_song);
    session->Trim().SetFrames(TrimValue::Begin, 20);
    session->Trim().SetFrames(TrimValue::End, 20);
    const int32_t frames = session->Model().Info.FrameCount;
    const uint32_t silent = session->Model().Info.SilentFrameHeader.FrameLength;
    const int32_t added = session->State().AddSilenceBeginFrames;
    ASSERT_GT(int64_t(added) * silent, int64_t(PreviewFramesCapacity));

    PreviewBuffer buffer;
    for (const PreviewPoint point : {PreviewPoint::Begin, PreviewPoint::End}) {
        const bool begin = point == PreviewPoint::Begin;
        SCOPED_TRACE(begin ? "begin" : "end");
        const PreviewClip clip = session->ChoosePreview(point, false);
        ASSERT_EQ(begin ? clip.SilenceBegin : clip.SilenceEnd, added);
        const PreviewClip written = session->WritePreview(clip, false, buffer);
        EXPECT_EQ(written.Start, begin ? 20 : frames - 20 - 192);
        EXPECT_EQ(written.Count, 192);
        const int32_t silence = begin ? written.SilenceBegin : written.SilenceEnd;
        EXPECT_EQ(begin ? written.SilenceEnd : written.SilenceBegin, 0);

        const test::Bytes audio = SourceFrames(*session, written.Start, 192);
        const size_t bytes = audio.size() + size_t(silence) * silent;
        EXPECT_LE(bytes, PreviewFramesCapacity);
        EXPECT_GT(bytes + silent, PreviewFramesCapacity);
        const test::Bytes held = FramesOf(buffer);
        ASSERT_EQ(held.size(), bytes);
        const size_t audioAt = begin ? held.size() - audio.size() : 0;
        EXPECT_TRUE(std::equal(audio.begin(), audio.end(), held.begin() + long(audioAt)));
        // The header counts the silent frames too.
        EXPECT_EQ(Read32(buffer.Clip(), 54), bytes);
        EXPECT_EQ(buffer.Clip()[44] | buffer.Clip()[45] << 8, int(bytes / size_t(192 + silence)));
    }
}

// An input/output error of a clip for the external player says that the preview failed.
TEST_F(PreviewSessionTest, FileErrorsSayThePreviewFailed)
{
    auto session = Open(*s_song);
    const PreviewClip clip = session->ChoosePreview(PreviewPoint::Begin, false);
    const std::string text = test::ErrorText(
        [&] { session->WritePreviewFile(clip, false, (m_dir / "missing" / "clip.mp3").string()); });
    EXPECT_EQ(text.rfind("Can't create destination file - ", 0), 0u) << text;
    // A missing folder is no full disk: no question about the disk.
    EXPECT_TRUE(text.ends_with(std::string(" - ") + std::strerror(ENOENT) + " - Preview failed."))
        << text;
    session->WritePreviewFile(clip, false, (m_dir / "clip.mp3").string());
    EXPECT_EQ(test::FfprobePacketCount(m_dir / "clip.mp3"), 192);
}

} // namespace
} // namespace zefrin
