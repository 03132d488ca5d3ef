// The editing session as the window and the command line drive it: opening with the open
// command's steps, the trimming controls telling what changed, one long operation at a time,
// Save's questions, Save As with another file type, closing.
#include "session/EditSession.h"

#include "core/Errors.h"
#include "platform/Mp3FrameDecoder.h"
#include "settings/SettingsTable.h"
#include "support/TestSupport.h"

#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zefrin {
namespace {

namespace fs = std::filesystem;

// Runs `work` at the n-th time the engine lets the user interface run.
class ScriptedPump final : public EventPump
{
  public:
    void ProcessMessages() override
    {
        if (++Calls == At && Work)
            Work();
    }
    void ProgressChanged(int) override {}
    int At = 0;
    int Calls = 0;
    std::function<void()> Work;
};

// Answers the questions as told and remembers them.
class ScriptedQuestions final : public SessionQuestions
{
  public:
    bool Confirm(Question question, const std::string& text) override
    {
        Asked.push_back(question);
        Texts.push_back(text);
        return Answer;
    }
    void Warn(const std::string& text) override { Warnings.push_back(text); }
    bool Answer = true;
    std::vector<Question> Asked;
    std::vector<std::string> Texts;
    std::vector<std::string> Warnings;
};

class EditSessionTest : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        s_dir = new test::TempDir;
        test::PcmShape shape;
        shape.Seconds = 12.0;
        shape.SilenceBefore = 1.0;
        shape.SilenceAfter = 1.0;
        s_tone =
            new test::Bytes(test::ReadFileBytes(test::MakeMp3(*s_dir, "tone", shape, "-b 128")));
    }
    static void TearDownTestSuite()
    {
        delete s_tone;
        delete s_dir;
    }

    std::unique_ptr<EditSession> MakeSession()
    {
        return std::make_unique<EditSession>(Settings, m_texts, Pump,
                                             std::make_unique<Mp3FrameDecoder>());
    }

    fs::path Song(const std::string& name = "song.mp3") const
    {
        test::WriteFileBytes(m_dir / name, *s_tone);
        return m_dir / name;
    }

    static test::TempDir* s_dir;
    static test::Bytes* s_tone;
    SettingsRecord Settings = DefaultSettings();
    ScriptedPump Pump;
    ScriptedQuestions Questions;
    MessageTexts m_texts;
    test::TempDir m_dir;
};

test::TempDir* EditSessionTest::s_dir = nullptr;
test::Bytes* EditSessionTest::s_tone = nullptr;

TEST(DefaultFrameTableCapacity, FitsAFileOfShortestFrames)
{
    EXPECT_EQ(DefaultFrameTableCapacity(0), 16u);
    EXPECT_EQ(DefaultFrameTableCapacity(24 * 1000), 1003u);
    // A file past 4 GiB (75 hours at 128 kbit/s) gets room for all its frames; sizes whose
    // frames a 32-bit signed count could not number stop at that count.
    EXPECT_EQ(DefaultFrameTableCapacity(4320109650u), 4320109650u / 24 + 3);
    EXPECT_EQ(DefaultFrameTableCapacity(uint64_t(1) << 40), 0x7FFFFFFFu);
}

TEST_F(EditSessionTest, BeforeAnyFileTheSpaceSavedShowsNothingSaved)
{
    auto session = MakeSession();
    EXPECT_EQ(session->State().SpaceSavedText, "0.0KB");
}

TEST_F(EditSessionTest, OpeningRunsTheStepsTheSettingsAskFor)
{
    const fs::path song = Song();
    // As the settings say: the silence at both ends trimmed, the normalisation proposed.
    Settings.CheckBoxAutoDetectSilence = 1;
    Settings.CheckBoxAutoNormalizeVolume = 1;
    auto session = MakeSession();
    ASSERT_EQ(session->Open(song.string(), Questions), CommandOutcome::Done);
    EXPECT_TRUE(session->IsOpen());
    EXPECT_FALSE(session->Busy());
    const EditControls trimmed = session->Controls();
    EXPECT_GT(trimmed.Begin, 20); // a second of silence is 38 frames
    EXPECT_GT(trimmed.End, 20);
    EXPECT_GT(trimmed.Amplification, 0); // the tone is far below full scale
    EXPECT_LT(session->State().PredictedSize, session->Model().Info.FileSize);

    // The command line's opening takes the settings as given.
    auto plain = MakeSession();
    plain->Open(song.string(), Questions, OpeningSteps::None);
    EXPECT_EQ(plain->Controls().Begin, 0);
    EXPECT_EQ(plain->Controls().End, 0);
    EXPECT_EQ(plain->State().PredictedSize, plain->Model().Info.FileSize);
}

TEST_F(EditSessionTest, OpeningResetsTheAddedSilenceWhenTheSettingsSaySo)
{
    Settings.ComboBoxAddSilenceBeginning = 5;
    Settings.ComboBoxAddSilenceEnd = 7;
    for (const int32_t reset : {-1, 0}) {
        Settings.CheckBoxResetAddSilenceWhenOpen = reset;
        auto session = MakeSession();
        session->Open(Song().string(), Questions);
        EXPECT_EQ(session->Settings().ComboBoxAddSilenceBeginning, reset != 0 ? 0 : 5);
        EXPECT_EQ(session->Settings().ComboBoxAddSilenceEnd, reset != 0 ? 0 : 7);
        // The figures count the silence that will be written.
        EXPECT_EQ(session->State().AddSilenceBeginFrames == 0, reset != 0);
    }
    // The command line takes its settings as given.
    Settings.CheckBoxResetAddSilenceWhenOpen = -1;
    auto plain = MakeSession();
    plain->Open(Song().string(), Questions, OpeningSteps::None);
    EXPECT_EQ(plain->Settings().ComboBoxAddSilenceBeginning, 5);
}

TEST_F(EditSessionTest, TrimControlsTellWhatChanged)
{
    auto session = MakeSession();
    session->Open(Song().string(), Questions);
    std::vector<TrimValue> changed;
    session->Trim().SetChangeHandler([&](TrimValue which) { changed.push_back(which); });
    const TrimView before = session->Trim().Snapshot();

    session->Trim().SetFrames(TrimValue::Begin, 40);
    // The begin moves the duration with it; the end and its position stay.
    EXPECT_EQ(changed, (std::vector<TrimValue>{TrimValue::Begin, TrimValue::Duration}));
    const TrimView after = session->Trim().Snapshot();
    EXPECT_NE(after.Text[0], before.Text[0]);
    EXPECT_EQ(after.Text[1], before.Text[1]);

    changed.clear();
    session->Trim().SetFrames(TrimValue::Begin, 40);
    EXPECT_TRUE(changed.empty()) << "nothing changed, nothing told";
}

TEST_F(EditSessionTest, OpeningResetsTheAmplificationAndTheFadesAsTheSettingsSay)
{
    const fs::path song = Song();
    Settings.TrackBarDefaultAmplification = 2;
    for (const int32_t resetFades : {0, -1}) {
        SCOPED_TRACE(resetFades);
        Settings.CheckBoxResetFadeControlsWhenOpen = resetFades;
        auto session = MakeSession();
        session->Open(song.string(), Questions);
        session->SetVolume(-5, 7, 9);
        session->Close();
        session->Open(song.string(), Questions);
        const EditControls controls = session->Controls();
        EXPECT_EQ(controls.Amplification, 2);
        EXPECT_EQ(controls.FadeIn, resetFades != 0 ? 0 : 7);
        EXPECT_EQ(controls.FadeOut, resetFades != 0 ? 0 : 9);
    }
}

// What the volume group shows is the session's: every analysis shows its outcome, and every
// opening, re-reading and save that keeps the file open starts again from "?dB" with the
// controls at their opening values, so that a second Save never applies the gain again.
TEST_F(EditSessionTest, NormalisationShownFollowsEveryAnalysisAndEveryOpening)
{
    const fs::path song = Song();
    Settings.CheckBoxCloseAfterSave = 0;
    Settings.CheckBoxOverwriteAsk = 0;
    auto session = MakeSession();
    session->Open(song.string(), Questions);
    EXPECT_EQ(session->Normalisation().PanelVolumeMax, "?dB");
    EXPECT_FALSE(session->Normalisation().MarkerShown);

    ASSERT_EQ(session->AutoVolume(), CommandOutcome::Done);
    const NormalisationShown found = session->Normalisation();
    EXPECT_EQ(found.PanelVolumeMax.front(), '+') << found.PanelVolumeMax;
    EXPECT_TRUE(found.MarkerShown);
    EXPECT_EQ(found.MarkerPosition, session->Controls().Amplification);
    EXPECT_GT(found.MarkerPosition, 0);

    ASSERT_EQ(session->Save(Questions).Outcome, CommandOutcome::Done);
    ASSERT_TRUE(session->IsOpen());
    const test::Bytes once = test::ReadFileBytes(song);
    EXPECT_EQ(session->Controls().Amplification, Settings.TrackBarDefaultAmplification);
    EXPECT_EQ(session->Normalisation().PanelVolumeMax, "?dB");
    EXPECT_FALSE(session->Normalisation().MarkerShown);
    session->Save(Questions);
    EXPECT_EQ(test::ReadFileBytes(song), once) << "the second Save raised the gain again";

    // The opening's own normalisation, and Ctrl+G's analysis, show theirs too.
    Settings.CheckBoxAutoNormalizeVolume = 1;
    auto automatic = MakeSession();
    automatic->Open(Song("other.mp3").string(), Questions);
    EXPECT_NE(automatic->Normalisation().PanelVolumeMax, "?dB");
    EXPECT_TRUE(automatic->Normalisation().MarkerShown);
    Settings.CheckBoxAutoNormalizeVolume = 0;
    auto cue = MakeSession();
    cue->Open(Song("third.mp3").string(), Questions);
    ASSERT_EQ(cue->GenerateCueSheet(Questions), CommandOutcome::Done);
    EXPECT_NE(cue->Normalisation().PanelVolumeMax, "?dB");
    EXPECT_EQ(cue->Controls().Amplification, cue->Normalisation().MarkerPosition);
}

// Apply decides the reading again: only a changed trim aggressivity reads the file again, and
// that reading is an opening like any other. While an analysis runs nothing is applied.
TEST_F(EditSessionTest, ApplyReadsTheFileAgainOnlyForAnotherAggressivity)
{
    Settings.CheckBoxResetAddSilenceWhenOpen = -1;
    auto session = MakeSession();
    session->Open(Song().string(), Questions);
    session->AutoVolume();
    ASSERT_TRUE(session->Normalisation().MarkerShown);

    SettingsRecord record = session->Settings();
    record.ComboBoxAddSilenceBeginning = 3;
    ASSERT_EQ(session->ApplySettings(record, Questions), CommandOutcome::Done);
    EXPECT_TRUE(session->Normalisation().MarkerShown) << "read again without a reason";
    EXPECT_EQ(session->Settings().ComboBoxAddSilenceBeginning, 3);

    record.RadioGroupTrimAggressivity = 2;
    ASSERT_EQ(session->ApplySettings(record, Questions), CommandOutcome::Done);
    EXPECT_FALSE(session->Normalisation().MarkerShown);
    EXPECT_EQ(session->Normalisation().PanelVolumeMax, "?dB");
    EXPECT_EQ(session->Settings().ComboBoxAddSilenceBeginning, 0);
    EXPECT_EQ(session->Settings().RadioGroupTrimAggressivity, 2);

    std::vector<CommandOutcome> during;
    Pump.At = Pump.Calls + 1;
    Pump.Work = [&] {
        record.RadioGroupTrimAggressivity = 1;
        during.push_back(session->ApplySettings(record, Questions));
    };
    session->AutoVolume();
    EXPECT_EQ(during, std::vector<CommandOutcome>{CommandOutcome::Busy});
    EXPECT_EQ(session->Settings().RadioGroupTrimAggressivity, 2);
}

// An opening that fails leaves the last file's frames, figures and volume group as they were:
// the window's controls keep showing them, and Ctrl+G still works on that file.
TEST_F(EditSessionTest, AFailedOpeningLeavesTheLastFileAsItWas)
{
    const fs::path song = Song();
    const fs::path notMpeg = m_dir / "notes.mp3";
    test::WriteFileText(notMpeg, std::string(4000, 'x'));
    auto session = MakeSession();
    EXPECT_EQ(session->OpenRefusalText(), "");
    ASSERT_EQ(session->Open(song.string(), Questions), CommandOutcome::Done);
    EXPECT_EQ(session->OpenRefusalText(), m_texts.CloseFileFirst);
    session->Trim().SetFrames(TrimValue::Begin, 10);
    session->AutoVolume();
    session->Close();
    const int32_t frames = session->Model().Info.FrameCount;
    const std::string volume = session->Normalisation().PanelVolumeMax;
    const int64_t predicted = session->State().PredictedSize;

    EXPECT_FALSE(test::ErrorText([&] { session->Open(notMpeg.string(), Questions); }).empty());
    EXPECT_FALSE(session->IsOpen());
    EXPECT_EQ(session->FileName(), song.string());
    EXPECT_EQ(session->Model().Info.FrameCount, frames);
    EXPECT_EQ(session->Normalisation().PanelVolumeMax, volume);
    EXPECT_EQ(session->State().PredictedSize, predicted);
    EXPECT_EQ(session->GenerateCueSheet(Questions), CommandOutcome::Done);
    EXPECT_TRUE(fs::exists(m_dir / "song.cue"));
}

// The rules the window's buttons and keys send: F5, the media player's position, Ctrl+U's
// last track, Ctrl+G on the last file after it was closed.
TEST_F(EditSessionTest, TrimRulesOfTheKeysAndButtons)
{
    const fs::path song = Song();
    auto session = MakeSession();
    EXPECT_EQ(session->EndFromBegin(), CommandOutcome::NotOpen);
    EXPECT_EQ(session->GenerateCueSheet(Questions), CommandOutcome::NotOpen);
    EXPECT_EQ(session->FrameAtPosition(0), std::nullopt);
    session->Open(song.string(), Questions);
    const int32_t frames = session->Model().Info.FrameCount;

    session->Trim().SetFrames(TrimValue::Begin, 100);
    ASSERT_EQ(session->EndFromBegin(), CommandOutcome::Done);
    EXPECT_EQ(session->Controls().End, frames - 100);

    // 1152 samples at 44.1 kHz: 2612 ms are frame 100 (2612.2 ms), counted from either end.
    struct Case
    {
        TrimValue Which;
        int64_t Milliseconds;
        int32_t Frames;
    };
    const Case cases[] = {{TrimValue::Begin, 2612, 99},
                          {TrimValue::Begin, 2613, 100},
                          {TrimValue::Begin, -5, 0},
                          {TrimValue::End, 0, frames},
                          {TrimValue::End, 2613, frames - 100},
                          {TrimValue::End, 9999999, 0}};
    for (const Case& c : cases) {
        session->Trim().SetFrames(TrimValue::Begin, 0);
        session->Trim().SetFrames(TrimValue::End, 0);
        ASSERT_EQ(session->TrimFromPosition(c.Which, c.Milliseconds), CommandOutcome::Done);
        EXPECT_EQ(session->Trim().Value(c.Which), c.Frames) << c.Milliseconds;
    }
    // The player's cursor on the overview: the same frame, kept within the file.
    EXPECT_EQ(session->FrameAtPosition(2612), 99);
    EXPECT_EQ(session->FrameAtPosition(2613), 100);
    EXPECT_EQ(session->FrameAtPosition(-5), 0);
    EXPECT_EQ(session->FrameAtPosition(9999999), frames - 1);

    // A split leaves the trimming points at its last track's, as the figures are.
    test::WriteFileText(m_dir / "song.cue", "FILE \"song.mp3\" MP3\r\n"
                                            "  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n"
                                            "  TRACK 02 AUDIO\r\n    INDEX 01 00:05:00\r\n");
    ASSERT_EQ(session->Split(Questions), CommandOutcome::Done);
    EXPECT_EQ(session->Controls().Begin, 191); // 5 s: 191.4 frames
    EXPECT_EQ(session->Controls().End, 0);

    session->Close();
    fs::remove(m_dir / "song.cue");
    EXPECT_EQ(session->GenerateCueSheet(Questions), CommandOutcome::Done);
    EXPECT_TRUE(fs::exists(m_dir / "song.cue"));
    EXPECT_EQ(session->Split(Questions), CommandOutcome::NotOpen);
}

TEST_F(EditSessionTest, OneLongOperationAtATime)
{
    const fs::path song = Song();
    auto session = MakeSession();
    session->Open(song.string(), Questions);
    const test::Bytes original = test::ReadFileBytes(song);

    // While the volume analysis runs, every command that would start other work refuses,
    // and Close only asks the analysis to stop.
    std::vector<CommandOutcome> refused;
    Pump.At = Pump.Calls + 1;
    Pump.Work = [&] {
        EXPECT_TRUE(session->Busy());
        refused.push_back(session->TrimSilence());
        refused.push_back(session->AutoVolume());
        refused.push_back(session->Save(Questions).Outcome);
        refused.push_back(session->SaveAs((m_dir / "out.mp3").string()).Outcome);
        refused.push_back(session->Open(song.string(), Questions));
        refused.push_back(session->Split(Questions));
        refused.push_back(session->GenerateCueSheet(Questions));
        refused.push_back(session->EndFromBegin());
        refused.push_back(session->TrimFromPosition(TrimValue::Begin, 1000));
        refused.push_back(session->ApplySettings(Settings, Questions));
        refused.push_back(session->Refusal(false));
        refused.push_back(session->Close());
    };
    try {
        session->AutoVolume();
        ADD_FAILURE() << "the analysis went on after Close";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "Stopped at user request");
    }
    EXPECT_EQ(refused, std::vector<CommandOutcome>(12, CommandOutcome::Busy));
    EXPECT_FALSE(session->Busy());
    EXPECT_TRUE(session->IsOpen()) << "a stop request closes nothing";
    EXPECT_FALSE(fs::exists(m_dir / "out.mp3"));
    EXPECT_EQ(test::ReadFileBytes(song), original);

    // Not busy any more: Close closes, and nothing is left to stop.
    EXPECT_FALSE(session->RequestStop());
    EXPECT_EQ(session->Close(), CommandOutcome::Done);
    EXPECT_FALSE(session->IsOpen());
    EXPECT_EQ(session->Save(Questions).Outcome, CommandOutcome::NotOpen);
}

// Without an open file every command that works on one refuses the same way, nothing done;
// the commands that need none (open, settings, the last file's cue sheet) say what they need.
TEST_F(EditSessionTest, WithoutAFileCommandsRefuseAsNotOpen)
{
    auto session = MakeSession();
    const std::vector<std::pair<const char*, std::function<CommandOutcome()>>> commands = {
        {"Refusal", [&] { return session->Refusal(); }},
        {"TrimSilence", [&] { return session->TrimSilence(); }},
        {"AutoVolume", [&] { return session->AutoVolume(); }},
        {"EndFromBegin", [&] { return session->EndFromBegin(); }},
        {"TrimFromPosition", [&] { return session->TrimFromPosition(TrimValue::End, 10); }},
        {"Save", [&] { return session->Save(Questions).Outcome; }},
        {"SaveAs", [&] { return session->SaveAs((m_dir / "out.mp3").string()).Outcome; }},
        {"Split", [&] { return session->Split(Questions); }},
        {"GenerateCueSheet", [&] { return session->GenerateCueSheet(Questions); }},
        {"Close", [&] { return session->Close(); }},
    };
    for (const auto& [name, command] : commands)
        EXPECT_EQ(command(), CommandOutcome::NotOpen) << name;
    EXPECT_EQ(session->Refusal(false), CommandOutcome::Done);
    EXPECT_EQ(session->ApplySettings(Settings, Questions), CommandOutcome::Done);
    EXPECT_FALSE(fs::exists(m_dir / "out.mp3"));
}

TEST_F(EditSessionTest, SaveAsksItsQuestionsAndANoEndsIt)
{
    const fs::path song = Song("song.wav");
    Settings.CheckBoxOverwriteAsk = 1;
    Settings.CheckBoxSaveWAV = 0;
    auto session = MakeSession();
    // A .wav without a WAV header is not asked about; this file has none.
    session->Open(song.string(), Questions);
    session->SetVolume(2, 0, 0);
    const test::Bytes original = test::ReadFileBytes(song);

    Questions.Answer = false;
    EXPECT_EQ(session->Save(Questions).Outcome, CommandOutcome::Declined);
    ASSERT_EQ(Questions.Asked,
              std::vector<SessionQuestions::Question>{SessionQuestions::Question::Overwrite});
    EXPECT_NE(Questions.Texts[0].find("The file 'song.wav' is going to be updated."),
              std::string::npos)
        << Questions.Texts[0];
    EXPECT_EQ(test::ReadFileBytes(song), original);

    Questions.Answer = true;
    const SaveOutcome saved = session->Save(Questions);
    EXPECT_EQ(saved.Outcome, CommandOutcome::Done);
    EXPECT_NE(test::ReadFileBytes(song), original);
    EXPECT_EQ(int64_t(fs::file_size(song)), saved.PredictedSize);
}

// Trimming points that keep no frame would leave a file of added silence, a seek frame or
// nothing: Save and Save As refuse before any question whose Yes would destroy the audio.
TEST_F(EditSessionTest, ASaveThatKeepsNoAudioFrameIsRefusedBeforeAnyQuestion)
{
    const fs::path song = Song();
    Settings.CheckBoxOverwriteAsk = 1;
    Settings.CheckBoxCloseAfterSave = 0;
    Settings.ComboBoxAddSilenceBeginning = 5;
    Settings.ComboBoxAddSilenceEnd = 5;
    auto session = MakeSession();
    ASSERT_EQ(session->Open(song.string(), Questions, OpeningSteps::None), CommandOutcome::Done);
    const int32_t frames = session->Model().Info.FrameCount;
    const test::Bytes original = test::ReadFileBytes(song);
    const fs::path out = m_dir / "out.mp3";

    const std::pair<int32_t, int32_t> nothingKept[] = {{frames, 0}, {0, frames}, {10, frames - 10}};
    for (const auto& [begin, end] : nothingKept) {
        SCOPED_TRACE(std::to_string(begin) + ", " + std::to_string(end));
        session->Trim().SetFrames(TrimValue::Begin, begin);
        session->Trim().SetFrames(TrimValue::End, end);
        ASSERT_EQ(session->Controls().Begin + session->Controls().End, frames);
        EXPECT_EQ(test::ErrorText([&] { session->Save(Questions); }), m_texts.NoAudioKept);
        EXPECT_EQ(test::ErrorText([&] { session->SaveAs(out.string()); }), m_texts.NoAudioKept);
        EXPECT_EQ(test::ErrorText([&] { session->PredictSave(); }), m_texts.NoAudioKept);
    }
    EXPECT_TRUE(Questions.Asked.empty());
    EXPECT_EQ(test::ReadFileBytes(song), original);
    EXPECT_FALSE(fs::exists(out));
    EXPECT_TRUE(session->IsOpen());

    // One frame is a file.
    session->Trim().SetFrames(TrimValue::End, frames - 11);
    EXPECT_EQ(session->SaveAs(out.string()).Outcome, CommandOutcome::Done);
}

// The window keeps a file open without a lock and locks it only to save it: a save another
// program runs meanwhile is waited for (Esc ends the wait), and what it wrote is never
// overwritten with an edit of the older content.
TEST_F(EditSessionTest, SaveWaitsForAnotherSaveOfTheFileAndNeverOverwritesItsResult)
{
    const fs::path song = Song();
    Settings.CheckBoxCloseAfterSave = 0;
    auto session = MakeSession();
    ASSERT_EQ(session->Open(song.string(), Questions, OpeningSteps::None), CommandOutcome::Done);
    session->SetVolume(2, 0, 0);

    // Another save holds the lock: Esc while the window waits ends the save.
    const int other = open(song.c_str(), O_RDONLY);
    ASSERT_GE(other, 0);
    ASSERT_EQ(flock(other, LOCK_EX), 0);
    const test::Bytes original = test::ReadFileBytes(song);
    Pump.Calls = 0;
    Pump.At = 3;
    Pump.Work = [&] { session->RequestStop(); };
    EXPECT_EQ(test::ErrorText([&] { session->Save(Questions); }), m_texts.StoppedAtUserRequest);
    EXPECT_FALSE(session->Busy());
    EXPECT_EQ(test::ReadFileBytes(song), original);

    // The other save puts its result in place, with the size and date of the original, and
    // ends: the window's save then finds another file than the one it read.
    Pump.Calls = 0;
    Pump.Work = [&] {
        test::Bytes result = original;
        result[result.size() / 2] ^= 0xFF;
        const fs::path written = m_dir / "other-save.tmp";
        test::WriteFileBytes(written, result);
        struct stat before
        {
        };
        stat(song.c_str(), &before);
        const timespec times[2] = {before.st_atim, before.st_mtim};
        utimensat(AT_FDCWD, written.c_str(), times, 0);
        fs::rename(written, song);
        close(other);
    };
    EXPECT_EQ(test::ErrorText([&] { session->Save(Questions); }), m_texts.FileChanged);
    EXPECT_NE(test::ReadFileBytes(song), original);
    EXPECT_EQ(fs::file_size(song), original.size());
}

TEST_F(EditSessionTest, SaveAsWithTheOtherFileTypeWritesItAndLeavesThePresetAlone)
{
    Settings.CheckBoxCloseAfterSave = 0;
    Settings.CheckBoxSaveAs_WithTime = 0;
    auto session = MakeSession();
    session->Open(Song().string(), Questions);
    EXPECT_FALSE(session->PresetWav());
    const int64_t mp3Size = session->State().PredictedSize;
    EXPECT_EQ(session->ProposedSaveAsName(true), "song.wav");
    EXPECT_EQ(session->ProposedSaveAsName(), "song.mp3");
    // The dialog starts in the opened file's folder, whatever the working folder.
    EXPECT_EQ(fs::path(session->ProposedSaveAsPath()),
              fs::path(session->FileName()).parent_path() / "song.mp3");

    const fs::path out = m_dir / "out.wav";
    const SaveOutcome saved = session->SaveAs(out.string(), true);
    ASSERT_EQ(saved.Outcome, CommandOutcome::Done);
    EXPECT_TRUE(saved.Wav);
    const test::Bytes written = test::ReadFileBytes(out);
    EXPECT_EQ(std::string(written.begin(), written.begin() + 4), "RIFF");
    EXPECT_EQ(int64_t(written.size()), saved.PredictedSize);
    // The dialog's choice lasted for that save only.
    EXPECT_FALSE(session->State().WavChoiceOverride);
    EXPECT_EQ(session->State().PredictedSize, mp3Size);

    EXPECT_THROW(session->SaveAs(session->FileName()), Error);

    // With CheckBoxCloseAfterSave the file is closed after the save.
    Settings.CheckBoxCloseAfterSave = 1;
    auto closing = MakeSession();
    closing->Open(Song().string(), Questions);
    EXPECT_EQ(closing->SaveAs((m_dir / "again.mp3").string()).Outcome, CommandOutcome::Done);
    EXPECT_FALSE(closing->IsOpen());
}

// Save As and a split read nothing that the opening's decode of the last frames gives (the
// ending, the aggressive trim's silent frames), so leaving it out changes no byte they write.
TEST_F(EditSessionTest, LeavingOutTheEndingDecodeChangesNoOutput)
{
    Settings.CheckBoxCloseAfterSave = 0;
    Settings.CheckBoxSaveAs_WithTime = 0;
    Settings.RadioGroupTrimAggressivity = 2; // the decode marks the quiet last frames silent
    const std::string cue = "FILE \"song.mp3\" MP3\r\n"
                            "  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n"
                            "  TRACK 02 AUDIO\r\n    INDEX 01 00:07:00\r\n";
    std::map<bool, std::map<std::string, test::Bytes>> written;
    for (const bool judged : {true, false}) {
        SCOPED_TRACE(judged ? "judged" : "not judged");
        const fs::path folder = m_dir / (judged ? "judged" : "quick");
        fs::create_directories(folder);
        const fs::path song = folder / "song.mp3";
        test::WriteFileBytes(song, *s_tone);
        test::WriteFileText(folder / "song.cue", cue);
        auto session = MakeSession();
        session->SetEndingJudged(judged);
        ASSERT_EQ(session->Open(song.string(), Questions), CommandOutcome::Done);
        EXPECT_EQ(session->Model().Info.EndingJudged, judged);
        EXPECT_EQ(session->Opened().Display.EditEnding.empty(), !judged);
        session->Trim().SetFrames(TrimValue::Begin, 10);
        session->Trim().SetFrames(TrimValue::End, 20);
        session->SetVolume(2, 0, 0);
        ASSERT_EQ(session->SaveAs((folder / "out.mp3").string()).Outcome, CommandOutcome::Done);
        ASSERT_EQ(session->Split(Questions), CommandOutcome::Done);
        session->Close();
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            if (entry.is_regular_file())
                written[judged][fs::relative(entry.path(), folder).string()] =
                    test::ReadFileBytes(entry.path());
        }
    }
    EXPECT_GE(written[true].size(), 5u); // song, its cue sheet, out.mp3 and two tracks
    EXPECT_TRUE(written[true] == written[false]);
}

} // namespace
} // namespace zefrin
