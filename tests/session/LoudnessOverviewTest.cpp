// The loudness overview of an opened file: the estimate at once, the decoded levels from the
// background thread (the same figures as the volume analysis), the thread gone before a save
// touches the file and back after it, the setting that turns it all off, and the clicks and
// the shading as trimming values.
#include "platform/Mp3FrameDecoder.h"
#include "session/EditSession.h"
#include "settings/SettingsTable.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace zefrin {
namespace {

namespace fs = std::filesystem;

// Decoders alive now, made by the overview's factory.
std::atomic<int> LiveDecoders{0};
std::atomic<int> DecodersMade{0};
std::atomic<int> FramesConverted{0};

// The real decoder, slowed down so that a test can act while the thread runs.
class SlowDecoder final : public FrameDecoder
{
  public:
    explicit SlowDecoder(std::chrono::microseconds delay)
        : m_delay(delay)
    {
        ++LiveDecoders;
        ++DecodersMade;
    }
    ~SlowDecoder() override { --LiveDecoders; }
    void Open(uint32_t sampleRate, int channels, const MessageTexts& texts) override
    {
        m_decoder.Open(sampleRate, channels, texts);
    }
    uint32_t Convert(const uint8_t* frame, uint32_t length, uint8_t* out, uint32_t capacity,
                     uint32_t* sourceUsed, uint32_t* destUsed) override
    {
        std::this_thread::sleep_for(m_delay);
        ++FramesConverted;
        return m_decoder.Convert(frame, length, out, capacity, sourceUsed, destUsed);
    }
    int Close() override { return m_decoder.Close(); }

  private:
    Mp3FrameDecoder m_decoder;
    std::chrono::microseconds m_delay;
};

// Checks at every pump of a write that no overview decoder is alive.
class WritePump final : public EventPump
{
  public:
    void ProcessMessages() override
    {
        if (Writing) {
            ++Checks;
            DecoderSeenWhileWriting |= LiveDecoders.load() != 0;
        }
    }
    void ProgressChanged(int) override {}
    bool Writing = false;
    int Checks = 0;
    bool DecoderSeenWhileWriting = false;
};

class LoudnessOverviewTest : public ::testing::Test
{
  protected:
    // 10 s of tone, 10 s of digital silence, 10 s of tone, made once.
    static void SetUpTestSuite()
    {
        s_dir = new test::TempDir;
        test::PcmShape shape;
        shape.Seconds = 30.0;
        shape.Amplitude = 12000;
        shape.GapAt = 10.0;
        shape.GapSeconds = 10.0;
        s_file =
            new test::Bytes(test::ReadFileBytes(test::MakeMp3(*s_dir, "gap", shape, "-b 128")));
    }
    static void TearDownTestSuite()
    {
        delete s_file;
        delete s_dir;
    }

    void SetUp() override
    {
        m_settings = DefaultSettings();
        m_settings.CheckBoxAutoDetectSilence = 0;
        m_settings.CheckBoxAutoNormalizeVolume = 0;
        m_settings.CheckBoxCloseAfterSave = 0;
        test::WriteFileBytes(m_dir / "gap.mp3", *s_file);
    }

    std::unique_ptr<EditSession> Open(std::chrono::microseconds delay = {})
    {
        auto session = std::make_unique<EditSession>(m_settings, m_texts, m_pump,
                                                     std::make_unique<Mp3FrameDecoder>());
        session->SetOverviewDecoders([delay] { return std::make_unique<SlowDecoder>(delay); });
        AgreeingQuestions questions;
        EXPECT_EQ(session->Open((m_dir / "gap.mp3").string(), questions), CommandOutcome::Done);
        return session;
    }

    // Hands levels over until the thread has finished (or a minute has passed).
    static void WaitForDecoding(EditSession& session)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (session.Overview().Running() && std::chrono::steady_clock::now() < deadline) {
            session.Overview().Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        session.Overview().Update();
    }

    static inline test::TempDir* s_dir = nullptr;
    static inline test::Bytes* s_file = nullptr;
    test::TempDir m_dir;
    SettingsRecord m_settings;
    MessageTexts m_texts;
    WritePump m_pump;
};

// The estimate is there as the opening returns; the thread then decodes every frame to
// exactly the level the volume analysis finds, so the silent middle third shows as silent.
TEST_F(LoudnessOverviewTest, BackgroundDecodingMatchesTheVolumeAnalysis)
{
    auto session = Open();
    const OverviewLevels& levels = session->Overview().Levels();
    const int32_t count = session->Model().Info.FrameCount;
    ASSERT_EQ(levels.FrameCount(), count);
    WaitForDecoding(*session);
    ASSERT_EQ(levels.DecodedCount(), count);

    ASSERT_EQ(session->AutoVolume(), CommandOutcome::Done);
    for (int32_t i = 0; i < count; ++i) {
        ASSERT_EQ(levels.Db(i), LevelToDb(session->Model().Frames[uint32_t(i)].Level,
                                          session->Model().Info.Reference))
            << "frame " << i;
    }
    const auto at = [&](double part) { return int32_t(part * count); };
    for (int32_t i = at(0.05); i < at(0.30); ++i)
        EXPECT_GT(levels.Db(i), SilenceThresholdDb) << "frame " << i;
    for (int32_t i = at(0.36); i < at(0.63); ++i)
        EXPECT_EQ(levels.Db(i), SilentDb) << "frame " << i;
    for (int32_t i = at(0.70); i < at(0.95); ++i)
        EXPECT_GT(levels.Db(i), SilenceThresholdDb) << "frame " << i;
}

// A save stops and joins the thread before it writes; the rewritten file gets a new estimate
// and a new decoding of its own frames; closing ends it all.
TEST_F(LoudnessOverviewTest, SaveStopsTheDecodingAndStartsItAgain)
{
    auto session = Open(std::chrono::milliseconds(2));
    ASSERT_TRUE(session->Overview().Running());
    session->Trim().SetFrames(TrimValue::Begin, 100);
    const int32_t kept = session->Model().Info.FrameCount - 100;

    m_pump.Writing = true;
    AgreeingQuestions questions;
    ASSERT_EQ(session->Save(questions).Outcome, CommandOutcome::Done);
    m_pump.Writing = false;
    EXPECT_GT(m_pump.Checks, 0);
    EXPECT_FALSE(m_pump.DecoderSeenWhileWriting);

    ASSERT_TRUE(session->IsOpen());
    EXPECT_EQ(session->Model().Info.FrameCount, kept);
    EXPECT_EQ(session->Overview().Levels().FrameCount(), kept);
    EXPECT_EQ(LiveDecoders.load(), 1) << "the decoding of the saved file";

    session->Close();
    EXPECT_EQ(LiveDecoders.load(), 0);
    EXPECT_EQ(session->Overview().Levels().FrameCount(), 0);
}

// A save into another file leaves the opened one as it was: the decoding goes on from where
// it stopped instead of starting again, so no frame is decoded twice.
TEST_F(LoudnessOverviewTest, SaveAsResumesWhereTheDecodingStopped)
{
    const int convertedBefore = FramesConverted.load();
    auto session = Open(std::chrono::microseconds(300));
    while (session->Overview().Levels().DecodedCount() == 0 && session->Overview().Running())
        session->Overview().Update();
    ASSERT_TRUE(session->Overview().Running());
    const int made = DecodersMade.load();
    m_pump.Writing = true;
    ASSERT_EQ(session->SaveAs((m_dir / "copy.mp3").string()).Outcome, CommandOutcome::Done);
    m_pump.Writing = false;
    EXPECT_GT(m_pump.Checks, 0);
    EXPECT_FALSE(m_pump.DecoderSeenWhileWriting);
    EXPECT_EQ(DecodersMade.load(), made + 1);
    WaitForDecoding(*session);
    const int32_t count = session->Model().Info.FrameCount;
    EXPECT_EQ(session->Overview().Levels().DecodedCount(), count);
    // Frames the stopped run had converted but not handed over are decoded again: at most a
    // batch.
    EXPECT_GE(FramesConverted.load() - convertedBefore, count);
    EXPECT_LT(FramesConverted.load() - convertedBefore, count + 256);
}

// Off, the overview neither estimates nor decodes; switched on, the open file gets it at once.
TEST_F(LoudnessOverviewTest, TheSettingTurnsItOffAndOn)
{
    m_settings.CheckBoxShowOverview = 0;
    const int made = DecodersMade.load();
    auto session = Open();
    EXPECT_EQ(session->Overview().Levels().FrameCount(), 0);
    EXPECT_FALSE(session->Overview().Running());
    EXPECT_EQ(DecodersMade.load(), made);

    SettingsRecord on = m_settings;
    on.CheckBoxShowOverview = -1;
    session->ReplaceSettings(on);
    EXPECT_EQ(session->Overview().Levels().FrameCount(), session->Model().Info.FrameCount);
    WaitForDecoding(*session);
    on.CheckBoxShowOverview = 0;
    session->ReplaceSettings(on);
    EXPECT_EQ(session->Overview().Levels().FrameCount(), 0);
}

// Strips over a whole file at lengths seen in use (a short song, the window's frame table
// filled, an hour with the table unlimited), strips wider than their frames, and a strip over
// part of a file.
struct StripCase
{
    int32_t Frames; // of the file
    int Width;
    FrameSpan Shown;
};
const StripCase StripCases[] = {
    {767, 640, {0, 767}},
    {767, 1000, {0, 767}},
    {16381, 640, {0, 16381}},
    {137814, 514, {0, 137814}},
    {137814, 1920, {0, 137814}},
    {5, 640, {0, 5}},
    {7, 3, {0, 7}},
    {1, 1, {0, 1}},
    {5000, 300, {1000, 2000}},
};

std::string Describe(const StripCase& c)
{
    return std::to_string(c.Shown.Count) + " of " + std::to_string(c.Frames) + " frames from " +
           std::to_string(c.Shown.First) + ", " + std::to_string(c.Width) + " columns";
}

// A column stands for all its frames: a right click keeps every frame up to the column's last,
// a left click trims every frame before its first, and beyond an edge a drag reaches the frames
// at that edge, so that the first and the last columns trim nothing of a whole file.
TEST(OverviewClicks, ClicksTakeWholeColumns)
{
    for (const StripCase& c : StripCases) {
        SCOPED_TRACE(Describe(c));
        // The columns tile the frames shown, so that "the frames of columns 0 .. x" is a run.
        ASSERT_EQ(ColumnFrames(0, c.Width, c.Shown).First, c.Shown.First);
        ASSERT_EQ(ColumnFrames(c.Width - 1, c.Width, c.Shown).End(), c.Shown.End());
        for (int x = 0; x < c.Width; ++x) {
            const FrameSpan column = ColumnFrames(x, c.Width, c.Shown);
            ASSERT_GE(column.Count, 1) << x;
            if (x > 0) {
                const FrameSpan before = ColumnFrames(x - 1, c.Width, c.Shown);
                // Adjacent, or the same single frame drawn again.
                ASSERT_TRUE(before.End() == column.First ||
                            (before.Count == 1 && before.First == column.First))
                    << x;
            }
            ASSERT_EQ(c.Frames - TrimValueAtColumn(TrimValue::End, x, c.Width, c.Shown, c.Frames),
                      column.End())
                << x;
            ASSERT_EQ(TrimValueAtColumn(TrimValue::Begin, x, c.Width, c.Shown, c.Frames),
                      column.First)
                << x;
        }
        for (const int beyond : {c.Width, c.Width + 40}) {
            EXPECT_EQ(TrimValueAtColumn(TrimValue::End, beyond, c.Width, c.Shown, c.Frames),
                      c.Frames - c.Shown.End());
        }
        for (const int beyond : {-1, -40})
            EXPECT_EQ(TrimValueAtColumn(TrimValue::Begin, beyond, c.Width, c.Shown, c.Frames),
                      c.Shown.First);
    }
    // An hour over 514 columns: 268 or 269 frames a column, and none of them lost at the end.
    const FrameSpan hour{0, 137814};
    EXPECT_EQ(TrimValueAtColumn(TrimValue::End, 513, 514, hour, 137814), 0);
    EXPECT_EQ(TrimValueAtColumn(TrimValue::End, 512, 514, hour, 137814), 269);
    EXPECT_EQ(TrimValueAtColumn(TrimValue::Begin, 1, 514, hour, 137814), 268);
    EXPECT_EQ(TrimValueAtColumn(TrimValue::End, 639, 640, {0, 767}, 767), 0);
}

// Whatever the trimming values, a column is drawn as kept only when every one of its frames is
// kept, as trimmed when none is, and lighter in between; the markers enclose exactly the
// columns drawn as kept.
TEST(OverviewClicks, NoTrimmedFrameIsDrawnAsKept)
{
    for (const StripCase& c : StripCases) {
        SCOPED_TRACE(Describe(c));
        const int32_t n = c.Frames;
        // Values the clicks give, values typed inside a column, and the extremes.
        std::vector<std::pair<int32_t, int32_t>> values = {
            {0, 0}, {-1, -1}, {1, 0}, {0, 1}, {2, 2}, {n / 3, n / 3}, {n, 0}, {0, n}, {n - 1, 0}};
        for (const int x : {0, 1, c.Width / 2, c.Width - 2, c.Width - 1}) {
            const FrameSpan column = ColumnFrames(x, c.Width, c.Shown);
            values.emplace_back(TrimValueAtColumn(TrimValue::Begin, x, c.Width, c.Shown, n), 0);
            values.emplace_back(0, TrimValueAtColumn(TrimValue::End, x, c.Width, c.Shown, n));
            if (column.Count >= 2) {
                values.emplace_back(column.First + 1, 0);
                values.emplace_back(0, n - column.First - 1);
                values.emplace_back(column.First + 1, n - column.End() + 1);
            }
        }
        for (const auto& [begin, end] : values) {
            if (std::max(begin, 0) + std::max(end, 0) > n)
                continue; // the trim controls never hold such a pair
            SCOPED_TRACE("begin " + std::to_string(begin) + ", end " + std::to_string(end));
            const FrameSpan kept = KeptFrames(begin, end, n);
            const int from = TrimBoundaryColumn(TrimValue::Begin, begin, c.Width, c.Shown, n);
            const int to = TrimBoundaryColumn(TrimValue::End, end, c.Width, c.Shown, n);
            for (int x = 0; x < c.Width; ++x) {
                const FrameSpan column = ColumnFrames(x, c.Width, c.Shown);
                int trimmed = 0;
                for (int32_t f = column.First; f < column.End(); ++f)
                    trimmed += f < std::max(begin, 0) || f >= n - std::max(end, 0);
                const ColumnTrim expected = trimmed == 0              ? ColumnTrim::Kept
                                            : trimmed == column.Count ? ColumnTrim::Trimmed
                                                                      : ColumnTrim::Partly;
                const ColumnTrim drawn = TrimOfColumn(x, c.Width, c.Shown, kept);
                ASSERT_EQ(int(drawn), int(expected)) << "column " << x;
                ASSERT_EQ(drawn == ColumnTrim::Kept, from <= x && x < to)
                    << "column " << x << ", markers " << from << " and " << to;
            }
        }
    }
}

// Keys on the overview move a point by a frame or a second; the end's value counts from the
// end of the file, and no value goes below 0.
TEST(OverviewClicks, KeysStepTheTrimmingValues)
{
    FrameHeader reference;
    ASSERT_TRUE(DecodeFrameHeader(reference, test::SynthHeaderWord(test::SynthFrameShape{})));
    const int32_t second = int32_t(SecondsToFrames(reference, 1));
    ASSERT_EQ(second, 39); // 1152 samples at 44.1 kHz, rounded up
    struct Case
    {
        TrimValue Which;
        int32_t Value;
        bool TowardsEnd, BySecond;
        int32_t Expected;
    };
    const Case cases[] = {
        {TrimValue::Begin, 100, true, false, 101}, {TrimValue::Begin, 100, false, false, 99},
        {TrimValue::Begin, 100, true, true, 139},  {TrimValue::Begin, 10, false, true, 0},
        {TrimValue::End, 100, true, false, 99},    {TrimValue::End, 100, false, true, 139},
        {TrimValue::End, 0, true, false, 0},       {TrimValue::Begin, -1, true, false, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SteppedTrimValue(c.Which, c.Value, c.TowardsEnd, c.BySecond, reference),
                  c.Expected)
            << int(c.Which) << " " << c.Value << " " << c.TowardsEnd << c.BySecond;
    }
}

// The preview cursor: the clip's frames start after its added silence and it rests at the
// clip's ends.
TEST(OverviewClicks, PreviewCursorFollowsTheClip)
{
    FrameHeader reference;
    ASSERT_TRUE(DecodeFrameHeader(reference, test::SynthHeaderWord(test::SynthFrameShape{})));
    const auto frames = [&](uint32_t ms) { return int32_t(MillisecondsToFrames(reference, ms)); };
    PreviewClip clip;
    clip.Start = 1000;
    clip.Count = frames(5000);
    clip.SilenceBegin = frames(1000);
    const int32_t last = 1000 + clip.Count - 1;
    struct Case
    {
        int64_t Milliseconds;
        int32_t Frame;
    };
    const Case cases[] = {{0, 1000},
                          {500, 1000},
                          {1000, 1000},
                          {3000, 1000 + frames(3000) - frames(1000)},
                          {5900, 1000 + frames(5900) - frames(1000)},
                          {6500, last},
                          {60000, last},
                          {-5, 1000}};
    for (const Case& c : cases)
        EXPECT_EQ(PreviewFrameAt(clip, reference, c.Milliseconds), c.Frame) << c.Milliseconds;
}

} // namespace
} // namespace zefrin
