// The overview's levels: the estimate from side information against the decoded levels of
// lame and twolame files, the loudest-frame reduction to pixel columns, the scale and the
// column-to-frame mapping.
#include "audio/OverviewLevels.h"

#include "AudioFixtures.h"
#include "audio/VolumeAnalysis.h"
#include "platform/Mp3FrameDecoder.h"

#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>

namespace zefrin {
namespace {

class QuietPump final : public EventPump
{
  public:
    void ProcessMessages() override {}
    void ProgressChanged(int) override {}
};

struct CorpusFile
{
    const char* Name;
    test::PcmShape Shape;
    const char* Options;
    bool Twolame;
};

test::PcmShape Shape(uint32_t rate, int channels, int amplitude, double silenceBefore,
                     double silenceAfter, double sweepTo = 0.0)
{
    test::PcmShape shape;
    shape.SampleRate = rate;
    shape.Channels = channels;
    shape.Seconds = 3.0;
    shape.Amplitude = amplitude;
    shape.SilenceBefore = silenceBefore;
    shape.SilenceAfter = silenceAfter;
    shape.SweepTo = sweepTo;
    return shape;
}

// Silence, loud and quiet tones and sweeps, every encoder mode the overview meets.
const CorpusFile Corpus[] = {
    {"cbr128", Shape(44100, 2, 18000, 1.0, 1.0), "-b 128", false},
    {"vbr_sweep", Shape(44100, 2, 12000, 2.0, 0.5, 8000.0), "-V 2", false},
    {"mono64", Shape(44100, 1, 8000, 0.5, 2.0), "-m m -b 64", false},
    {"mpeg2_quiet", Shape(22050, 2, 400, 1.0, 1.0), "-b 64", false},
    {"mpeg25_joint", Shape(11025, 2, 20000, 1.0, 0.5, 3000.0), "-b 32", false},
    // About -59 dB: just above the silence threshold.
    {"quiet_tone", Shape(44100, 2, 60, 1.5, 1.5), "-b 160", false},
    {"layer2", Shape(44100, 2, 15000, 1.0, 1.0), "-b 192", true},
    {"layer2_mono", Shape(48000, 1, 3000, 1.0, 1.0, 5000.0), "-b 96 -m m", true},
};

class OverviewEstimateTest : public ::testing::Test
{
  protected:
    // Estimates and decoded levels of every frame of one corpus file.
    void Measure(const CorpusFile& file, std::vector<float>& estimated, std::vector<float>& decoded)
    {
        const auto wav = m_dir.Path() / (std::string(file.Name) + ".wav");
        test::WritePcmWav(wav, file.Shape);
        const auto encoded =
            file.Twolame
                ? test::EncodeWithTwolame(wav, m_dir.Path() / (std::string(file.Name) + ".mp2"),
                                          file.Options)
                : test::EncodeWithLame(wav, m_dir.Path() / (std::string(file.Name) + ".mp3"),
                                       file.Options);
        ASSERT_FALSE(encoded.empty());
        const test::Bytes bytes = test::ReadFileBytes(encoded);
        StreamModel model(8192);
        test::LoadFrames(model, bytes);
        ASSERT_GT(model.Info.FrameCount, 0);
        AnalyseVolume(model, m_context, m_decoder, encoded.string(), 0, model.Info.FrameCount, true,
                      nullptr);
        OverviewLevels levels;
        levels.Estimate(model, bytes.data(), bytes.size());
        for (int32_t i = 0; i < model.Info.FrameCount; ++i) {
            estimated.push_back(levels.Db(i));
            decoded.push_back(LevelToDb(model.Frames[uint32_t(i)].Level, model.Info.Reference));
        }
    }

    test::TempDir m_dir;
    SettingsRecord m_settings;
    MessageTexts m_texts;
    QuietPump m_pump;
    EngineContext m_context{m_settings, m_texts, m_pump};
    Mp3FrameDecoder m_decoder;
};

// The estimate puts at least 99 % of the corpus's frames on the same side of the silence
// threshold as their decoded level, and tracks the loud frames' level within a few dB.
TEST_F(OverviewEstimateTest, AgreesWithDecodedLevelsAboutSilence)
{
    size_t total = 0;
    size_t agreeing = 0;
    for (const CorpusFile& file : Corpus) {
        SCOPED_TRACE(file.Name);
        std::vector<float> estimated;
        std::vector<float> decoded;
        Measure(file, estimated, decoded);
        size_t same = 0;
        double difference = 0.0;
        int loud = 0;
        for (size_t i = 0; i < estimated.size(); ++i) {
            same += (estimated[i] < SilenceThresholdDb) == (decoded[i] < SilenceThresholdDb);
            if (decoded[i] > -50.0f && estimated[i] > -50.0f) {
                difference += estimated[i] - decoded[i];
                ++loud;
            }
        }
        total += estimated.size();
        agreeing += same;
        // Each file on its own agrees well (a few frames at the edges of a tone may differ);
        // the figure of the corpus is the one promised.
        EXPECT_GE(double(same), 0.95 * double(estimated.size()));
        if (loud > 0) {
            EXPECT_LT(std::fabs(difference / loud), 16.0) << "mean estimate - decoded";
        }
        std::printf("%-14s frames %5zu same side %5zu  mean estimate - decoded %+.1f dB\n",
                    file.Name, estimated.size(), same, loud > 0 ? difference / loud : 0.0);
    }
    const double figure = 100.0 * double(agreeing) / double(total);
    std::printf("agreement over %zu frames: %.2f %%\n", total, figure);
    RecordProperty("AgreementPercent", std::to_string(figure));
    EXPECT_GE(figure, 99.0);
}

// A frame whose side information says nothing was coded is silent, whatever its gain; a frame
// shorter than its side information is not read past its end.
TEST(OverviewEstimate, EmptyAndShortFramesAreSilent)
{
    test::SynthFrameShape shape;
    shape.SilentSideInfo = true;
    const test::Bytes empty = test::SynthFrame(shape);
    shape.SilentSideInfo = false;
    const test::Bytes frame = test::SynthFrame(shape);
    FrameHeader header;
    ASSERT_TRUE(DecodeFrameHeader(header, LoadHeaderWord(frame.data())));
    EXPECT_EQ(EstimateFrameDb(header, empty.data(), uint32_t(empty.size())), SilentDb);
    EXPECT_GT(EstimateFrameDb(header, frame.data(), uint32_t(frame.size())), SilentDb);
    EXPECT_EQ(EstimateFrameDb(header, frame.data(), header.HeaderSize + 3), SilentDb);
}

TEST(OverviewLevelsScale, DecibelsOfLevelsAndHeights)
{
    FrameHeader stereo;
    stereo.Version = VersionMpeg1;
    stereo.Layer = LayerIII;
    stereo.ChannelMode = 0;
    // A full-scale square wave: every sample 32767 (about 2^30 each), as Level stores it.
    const double full = 1152.0 * 2 * 32767.0 * 32767.0 / 1048576.0;
    EXPECT_NEAR(LevelToDb(int32_t(full), stereo), 0.0, 0.01);
    EXPECT_NEAR(LevelToDb(int32_t(full / 1000.0), stereo), -30.0, 0.01);
    EXPECT_EQ(LevelToDb(0, stereo), SilentDb);

    EXPECT_DOUBLE_EQ(ScaleHeight(0.0f), 1.0);
    EXPECT_DOUBLE_EQ(ScaleHeight(-OverviewRangeDb / 2), 0.5);
    EXPECT_DOUBLE_EQ(ScaleHeight(-OverviewRangeDb), 0.0);
    EXPECT_DOUBLE_EQ(ScaleHeight(SilentDb), 0.0);
    // Quiet audio stays visible above digital silence.
    EXPECT_GT(ScaleHeight(-60.0f), 0.1);
}

// Each column shows its loudest frame: one loud frame is never averaged away, at any length.
TEST(OverviewLevelsColumns, LoudestFrameOfEachColumn)
{
    struct Case
    {
        int32_t Frames;
        int Width;
        int32_t LoudFrame;
    };
    const Case cases[] = {{100000, 640, 54321}, {100000, 640, 0}, {100000, 640, 99999},
                          {300, 640, 150},      {640, 640, 639},  {7, 3, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Frames) + " frames, " + std::to_string(c.Width) + " px");
        // The levels of `Frames` frames, all at -50 dB but one at -3 dB.
        OverviewLevels filled;
        StreamModel sized(uint32_t(c.Frames) + 3);
        sized.Info.FrameCount = c.Frames;
        for (int32_t i = 0; i < c.Frames; ++i)
            sized.Frames[uint32_t(i)] = FrameRecord{0, 0, 0, 0, 4, 0, false};
        filled.Estimate(sized, nullptr, 0);
        for (int32_t i = 0; i < c.Frames; ++i)
            filled.SetDecoded(i, i == c.LoudFrame ? -3.0f : -50.0f);
        const std::vector<float> columns = filled.Columns(c.Width);
        ASSERT_EQ(int(columns.size()), c.Width);
        int loudColumns = 0;
        for (int x = 0; x < c.Width; ++x) {
            const int32_t first = FrameAtColumn(x, c.Width, c.Frames);
            const int32_t end = std::max(first + 1, int32_t(int64_t(x + 1) * c.Frames / c.Width));
            const bool holdsLoud = c.LoudFrame >= first && c.LoudFrame < end;
            EXPECT_EQ(columns[size_t(x)], holdsLoud ? -3.0f : -50.0f) << "column " << x;
            loudColumns += holdsLoud;
        }
        EXPECT_GE(loudColumns, 1);
        EXPECT_EQ(filled.DecodedCount(), c.Frames);
    }
}

// Clicking a column picks the frame at that fraction of the strip; the boundary drawn before a
// frame lies in the column that picks it, so a marker set by a click is drawn under the pointer.
TEST(OverviewLevelsColumns, ColumnsAndFramesMapBothWays)
{
    EXPECT_EQ(FrameAtColumn(160, 640, 1000), 250);
    EXPECT_EQ(FrameAtColumn(-5, 640, 1000), 0);
    EXPECT_EQ(FrameAtColumn(700, 640, 1000), 998);
    EXPECT_EQ(ColumnOfFrame(0, 640, 1000), 0);
    EXPECT_EQ(ColumnOfFrame(1000, 640, 1000), 640);
    for (const auto& [width, frames] : {std::pair{640, 1000}, {640, 100}, {333, 123457}}) {
        for (int x = 0; x < width; ++x) {
            const int32_t frame = FrameAtColumn(x, width, frames);
            const int column = ColumnOfFrame(frame, width, frames);
            ASSERT_LE(column, x) << width << " " << frames << " " << x;
            ASSERT_EQ(FrameAtColumn(column, width, frames), frame) << width << " " << frames;
        }
    }
}

} // namespace
} // namespace zefrin
