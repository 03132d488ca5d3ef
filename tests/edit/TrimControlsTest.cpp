/*
 * Tests the controls that hold four linked trimming values (begin, end, end position, duration)
 * over a hand-built 1000-frame stream. Each test opens or closes through Refresh, edits through
 * SetFrames, SetText or SetSeconds, and reads back Value, Text, Seconds and Label along with the
 * figures in EditState. ExpectPoints checks the four frame values, their whole-second spins and
 * the predicted size together, so each case also confirms that the figures followed the last
 * change.
 */
#include "edit/TrimControls.h"

#include "HandBuiltStream.h"
#include "settings/SettingsTable.h"

#include <gtest/gtest.h>
#include <vector>

using namespace zefrin;
using zefrin::test::HandBuiltStream;

namespace {

// The expected predicted size assumes every frame of the hand-built stream has this length.
constexpr int64_t FrameBytes = 417;

struct Points
{
    // All in frames. EndPosition is FrameCount - End, and Duration is EndPosition - Begin,
    // stopping at 0. For example, 300 and 700 give 300 and 0.
    int32_t Begin, End, EndPosition, Duration;
};

// 1000 frames of MPEG-1 Layer III at 44.1 kHz (26.12 s), opened.
class TrimControlsTest : public ::testing::Test
{
  protected:
    // Every test starts from an opened stream, with the points at 0 and 0.
    void SetUp() override { controls.Refresh(true); }

    void ExpectPoints(const Points& p)
    {
        EXPECT_EQ(controls.Value(TrimValue::Begin), p.Begin);
        EXPECT_EQ(controls.Value(TrimValue::End), p.End);
        EXPECT_EQ(controls.Value(TrimValue::EndPosition), p.EndPosition);
        EXPECT_EQ(controls.Value(TrimValue::Duration), p.Duration);
        // The time spins follow their frame spin edits: 1152 samples a frame at 44100 Hz,
        // whole seconds.
        for (TrimValue v :
             {TrimValue::Begin, TrimValue::End, TrimValue::EndPosition, TrimValue::Duration})
            EXPECT_EQ(controls.Seconds(v), uint32_t(controls.Value(v) * 1152 / 44100)) << int(v);
        // Every change ends with the figures of the final points.
        EXPECT_EQ(state.PredictedSize, (model->Info.FrameCount - p.Begin - p.End) * FrameBytes);
    }

    std::unique_ptr<StreamModel> model = HandBuiltStream(1000);
    SettingsRecord settings = DefaultSettings();
    EditState state;
    // Declared after model, settings and state, which it binds by reference: members are built in
    // declaration order.
    TrimControls controls{*model, settings, state};
};

} // namespace

TEST_F(TrimControlsTest, OpeningStartsWithTheWholeStream)
{
    EXPECT_TRUE(state.FileOpen);
    ExpectPoints({0, 0, 1000, 1000});
    EXPECT_EQ(controls.Text(TrimValue::Begin), "0");
    EXPECT_EQ(controls.Label(TrimValue::Begin), "(0.00s)");
    EXPECT_EQ(controls.Label(TrimValue::Duration), "(26.12s)");
    EXPECT_EQ(controls.Seconds(TrimValue::EndPosition), 26u);
    EXPECT_EQ(state.SpaceSavedText, "0.0KB");
}

TEST_F(TrimControlsTest, ChangingOneValueMovesTheOthers)
{
    const struct
    {
        const char* Name;
        int32_t Begin, End; // before the change
        TrimValue Changed;
        int32_t Value;
        Points After;
    } cases[] = {
        {"begin inside", 0, 100, TrimValue::Begin, 250, {250, 100, 900, 650}},
        {"begin over the end", 0, 800, TrimValue::Begin, 300, {300, 700, 300, 0}},
        {"end over the begin", 300, 0, TrimValue::End, 800, {200, 800, 200, 0}},
        {"end position after begin", 200, 0, TrimValue::EndPosition, 900, {200, 100, 900, 700}},
        {"end position before begin", 950, 0, TrimValue::EndPosition, 900, {900, 100, 900, 0}},
        {"duration shorter", 100, 0, TrimValue::Duration, 500, {100, 400, 600, 500}},
        {"duration longer than the rest", 100, 300, TrimValue::Duration, 1000, {0, 0, 1000, 1000}},
    };
    // Case "begin over the end": an end of 800 leaves 200 frames, so a begin of 300 pushes the end
    // back to 700. The end position becomes 300 and the duration 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        controls.Refresh(false); // closing empties the boxes, opening starts from 0 again
        controls.Refresh(true);
        controls.SetFrames(TrimValue::Begin, c.Begin);
        controls.SetFrames(TrimValue::End, c.End);
        // The changed value comes in as text, as if typed into its box, while the starting points
        // are set as frames.
        controls.SetText(c.Changed, std::to_string(c.Value));
        ExpectPoints(c.After);
    }
}

TEST_F(TrimControlsTest, ValuesStayWithinTheStream)
{
    // 5000 is limited to the stream's 1000 frames. The end stays 0, so the duration is 0.
    controls.SetFrames(TrimValue::Begin, 5000);
    EXPECT_EQ(controls.Text(TrimValue::Begin), "1000");
    ExpectPoints({1000, 0, 1000, 0});

    controls.SetText(TrimValue::End, "-5");
    EXPECT_EQ(controls.Text(TrimValue::End), "0");

    controls.SetText(TrimValue::Begin, "1234567"); // six characters at most, then the limit
    EXPECT_EQ(controls.Text(TrimValue::Begin), "1000");

    controls.SetText(TrimValue::Begin, "40");
    // A begin of 40 leaves 960 frames, confirming the earlier out-of-range text left no lasting
    // change.
    ExpectPoints({40, 0, 1000, 960});
}

TEST_F(TrimControlsTest, TextThatIsNoNumberIsNoTrimmingPoint)
{
    controls.SetFrames(TrimValue::Begin, 40);
    controls.SetFrames(TrimValue::End, 10);
    const int64_t predicted = state.PredictedSize;
    // An empty box, trailing letters, a lone sign and a leading space are all rejected. A leading
    // plus followed by digits is accepted, as the end of the test shows.
    for (const char* text : {"", "12a", "-", "+", " 5"}) {
        SCOPED_TRACE(text);
        controls.SetText(TrimValue::Begin, text);
        EXPECT_EQ(controls.Value(TrimValue::Begin), -1);
        EXPECT_EQ(controls.Label(TrimValue::Begin), "");
        // The space-saved text shows the invalid state, while the predicted size keeps its last
        // valid figure.
        EXPECT_EQ(state.SpaceSavedText, "(0KB)");
        EXPECT_EQ(state.PredictedSize, predicted);
        EXPECT_EQ(controls.Value(TrimValue::End), 10);
        EXPECT_EQ(controls.Value(TrimValue::Duration), 950);
    }
    controls.SetText(TrimValue::Begin, "+12");
    ExpectPoints({12, 10, 990, 978});
}

TEST_F(TrimControlsTest, TimeSpinsSetWholeFramesRoundedUp)
{
    controls.SetSeconds(TrimValue::Begin, 2); // 2 x 44100 / 1152 = 76.6
    ExpectPoints({77, 0, 1000, 923});
    EXPECT_EQ(controls.Seconds(TrimValue::Begin), 2u); // 77 frames are 2.01 s
    EXPECT_EQ(controls.Label(TrimValue::Begin), "(2.01s)");

    // The spin reports changes of its total only: 80 frames still show 2 s.
    controls.SetFrames(TrimValue::Begin, 80);
    controls.SetSeconds(TrimValue::Begin, 2);
    EXPECT_EQ(controls.Value(TrimValue::Begin), 80);

    // Limited to the stream's 26 s; 26 s are 996 frames, which push the begin back.
    controls.SetSeconds(TrimValue::End, 600);
    // 26 s x 44100 / 1152 = 995.3, rounded up to 996 frames. That leaves 4 frames, so the begin
    // drops from 80 to 4.
    EXPECT_EQ(controls.Seconds(TrimValue::End), 26u);
    ExpectPoints({4, 996, 4, 0});
}

TEST_F(TrimControlsTest, ClosingWithResetStartsTheNextFileFromZero)
{
    // With reset on (-1), closing clears every box. Edits made while no file is open leave the
    // figures alone.
    settings.CheckBoxResetTrimmingPointsWhenOpen = -1;
    controls.SetFrames(TrimValue::Begin, 100);
    controls.SetFrames(TrimValue::End, 50);
    controls.Refresh(false);
    EXPECT_FALSE(state.FileOpen);
    for (TrimValue v :
         {TrimValue::Begin, TrimValue::End, TrimValue::EndPosition, TrimValue::Duration}) {
        EXPECT_EQ(controls.Text(v), "") << int(v);
        EXPECT_EQ(controls.Label(v), "") << int(v);
        EXPECT_EQ(controls.Seconds(v), 0u) << int(v);
    }
    const EditState closed = state;
    controls.SetFrames(TrimValue::Begin, 30); // no file: the figures stay as they were
    EXPECT_EQ(state.PredictedSize, closed.PredictedSize);
    EXPECT_EQ(state.SpaceSavedText, closed.SpaceSavedText);

    controls.SetText(TrimValue::Begin, "");
    controls.Refresh(true);
    ExpectPoints({0, 0, 1000, 1000});
}

TEST_F(TrimControlsTest, PointsKeptOverACloseFitTheNextFile)
{
    // With reset off (0), the typed points survive the close and are applied to whatever stream
    // opens next.
    settings.CheckBoxResetTrimmingPointsWhenOpen = 0;
    controls.SetFrames(TrimValue::Begin, 100);
    controls.SetFrames(TrimValue::End, 50);
    controls.Refresh(false);
    EXPECT_EQ(controls.Text(TrimValue::Begin), "100");
    EXPECT_EQ(controls.Text(TrimValue::End), "50");

    model->Info.FrameCount = 400;
    model->DurationSeconds = FramesToSeconds(model->Info.Reference, 400);
    controls.Refresh(true);
    // 400 - 50 = 350 for the end position, and 350 - 100 = 250 for the duration.
    ExpectPoints({100, 50, 350, 250});

    controls.Refresh(false);
    model->Info.FrameCount = 120; // too short for both points: the end gives way
    model->DurationSeconds = FramesToSeconds(model->Info.Reference, 120);
    controls.Refresh(true);
    // Begin 100 plus end 50 exceeds 120 frames, so the end shrinks to 20 and the duration is 0.
    ExpectPoints({100, 20, 100, 0});
}

TEST_F(TrimControlsTest, Mp3ProWarningOncePerOpening)
{
    model->Info.Mp3Pro = true;
    controls.Refresh(true);
    // Opening alone raises no warning. Only the first begin change after an opening does, and
    // taking it clears it.
    EXPECT_FALSE(controls.TakeMp3ProWarning());
    controls.SetFrames(TrimValue::Begin, 5);
    EXPECT_TRUE(controls.TakeMp3ProWarning());
    EXPECT_FALSE(controls.TakeMp3ProWarning());
    controls.SetFrames(TrimValue::Begin, 10);
    EXPECT_FALSE(controls.TakeMp3ProWarning());

    controls.Refresh(false);
    controls.Refresh(true);
    controls.SetFrames(TrimValue::Begin, 3);
    EXPECT_TRUE(controls.TakeMp3ProWarning());

    // Switching the warning setting off silences it even for an mp3PRO stream.
    settings.CheckBoxWarnWhenTrimBeginning_mp3PRO = 0;
    controls.Refresh(false);
    controls.Refresh(true);
    controls.SetFrames(TrimValue::Begin, 3);
    EXPECT_FALSE(controls.TakeMp3ProWarning());

    settings.CheckBoxWarnWhenTrimBeginning_mp3PRO = -1;
    model->Info.Mp3Pro = false;
    controls.Refresh(false);
    controls.Refresh(true);
    controls.SetFrames(TrimValue::Begin, 3);
    EXPECT_FALSE(controls.TakeMp3ProWarning());
}

// A number typed into a field must be taken whole: its first digits are points of their own,
// and the rules that keep the points in order move the others by them for good. Taking "700"
// as 7, then 70, then 700 leaves the begin at 7 instead of where the user put it.
TEST_F(TrimControlsTest, AValueTakenDigitByDigitMovesTheOthersForGood)
{
    const struct
    {
        const char* Name;
        std::vector<int32_t> Taken; // the end positions applied, in order
        Points After;
    } cases[] = {
        {"whole", {700}, {267, 300, 700, 433}},
        {"digit by digit", {7, 70, 700}, {7, 300, 700, 693}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        controls.Refresh(false);
        controls.Refresh(true);
        controls.SetFrames(TrimValue::Begin, 300);
        controls.SetFrames(TrimValue::End, 500);
        ASSERT_EQ(controls.Value(TrimValue::Begin), 300);
        // An end of 733 leaves 267 frames, so the begin of 300 would cross it and is lowered to
        // 267.
        controls.SetFrames(TrimValue::End, 733); // the begin gives way: 267
        ASSERT_EQ(controls.Value(TrimValue::Begin), 267);
        // Whole: an end position of 700 sets the end to 300 and keeps the begin at 267, for a
        // duration of 433. Digit by digit: 7 lies before the begin and drags it to 7. The later
        // values 70 and 700 never raise it again, so the duration becomes 693.
        for (const int32_t endPosition : c.Taken)
            controls.SetFrames(TrimValue::EndPosition, endPosition);
        ExpectPoints(c.After);
    }
}
