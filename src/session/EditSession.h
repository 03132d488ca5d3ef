// One opened file and its edits, and the commands the window and the command line both run on
// it: open (with the open command's steps), close, silence trimming, volume analysis, save,
// save as, cue sheet generation and splitting. The session owns the stream model, the figures
// of the result, the trimming controls, the volume controls and the decoder; whoever drives it
// (the window, zefrin-cli, a test) shows its state and answers its questions.
//
// One long operation at a time: while one runs (Busy()), commands that would start another
// refuse, and Close() only asks the running one to stop.
#pragma once

#include "audio/FrameDecoder.h"
#include "audio/VolumeAnalysis.h"
#include "core/EngineContext.h"
#include "core/OpenFile.h"
#include "core/SaveLock.h"
#include "core/StreamModel.h"
#include "cue/CueSheetGenerator.h"
#include "cue/CueSplitter.h"
#include "edit/EditState.h"
#include "edit/FileWriter.h"
#include "edit/SaveCommands.h"
#include "edit/TrimControls.h"
#include "session/LoudnessOverview.h"
#include "session/Preview.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zefrin {

// The questions and warnings of the commands. The window shows message boxes; the command
// line answers from its options.
class SessionQuestions
{
  public:
    enum class Question {
        Overwrite,            // MessageDlgUpdateWarning, before Save
        SaveWavWithoutHeader, // MessageDlgSaveWAVWithoutHeaderWarning, before Save
        ReplaceCueSheet,      // ReplaceCueSheetQuestion, before Ctrl+G replaces a cue sheet
        ReplaceTracks,        // ReplaceTracksQuestion, once before Ctrl+U replaces tracks
    };
    virtual ~SessionQuestions() = default;
    // A warning box with Yes and No; true for Yes. `text` is the message, lines joined.
    virtual bool Confirm(Question question, const std::string& text) = 0;
    // A warning box with OK.
    virtual void Warn(const std::string& text) = 0;
};

// Answers Yes to every question and keeps the warnings.
class AgreeingQuestions final : public SessionQuestions
{
  public:
    bool Confirm(Question, const std::string&) override { return true; }
    void Warn(const std::string& text) override { Warnings.push_back(text); }
    std::vector<std::string> Warnings;
};

// The volume track bars: the amplification (TrackBarAmplification) from -8 to 8 steps, the
// fade positions (TrackBarFadeIn, TrackBarFadeOut) from 0 to 32.
inline constexpr int32_t AmplificationLimit = 8;
inline constexpr int32_t FadePositionLimit = 32;

// Which of the open command's steps after the analysis run: the window runs them as its
// settings say; the command line takes the settings as given and runs none.
enum class OpeningSteps {
    AsSettingsSay,
    SilenceOnly, // a reopening after the trim aggressivity changed: the silence trimming when
                 // CheckBoxAutoDetectSilence is on, nothing else
    None,
};

enum class CommandOutcome {
    Done,
    Busy,     // another long operation runs: nothing was done
    Declined, // a question was answered No
    NotValid, // a trimming point is not valid: nothing was done
    NotOpen,  // no file is open
    NotFound, // the command found nothing to work on (Ctrl+U: no cue sheet)
};

// A save that writes, or a dry run: every step and refusal of the save, the questions
// included, up to the writing, which it leaves out (EditSession::Save and SaveAs).
enum class SaveRun { Write, DryRun };

struct SaveOutcome
{
    CommandOutcome Outcome = CommandOutcome::Done;
    WriteResult Written; // when Done
    bool Wav = false;    // the output type the save used
    int64_t PredictedSize = 0;
    int32_t OutputFrameCount = 0;
};

// What the volume group shows of the last volume analysis of the opened file: the figure
// (PanelVolumeMax) and the marker under the amplification it proposed
// (PanelVolumeNormalization). Every opening, re-reading and save that keeps the file open
// starts again from VolumeMaxUnknown without a marker.
struct NormalisationShown
{
    std::string PanelVolumeMax; // empty before any file was opened
    bool MarkerShown = false;
    int32_t MarkerPosition = 0; // the TrackBarAmplification position the marker stands under
};

// The smallest and the largest frame table a session makes: frames are counted in 32 signed
// bits, so a larger table could never be filled.
inline constexpr uint32_t MinimumFrameTableCapacity = 16;
inline constexpr uint32_t MaximumFrameTableCapacity = std::numeric_limits<int32_t>::max();

// The frame table a session sizes to a file: room for its shortest possible frames, within
// the 32-bit frame counts of the stream model.
uint32_t DefaultFrameTableCapacity(uint64_t fileSize);

class EditSession
{
  public:
    // `frameTableCapacity` 0: the table of each file is sized to it (DefaultFrameTableCapacity);
    // the window passes FrameTableCapacity, the limit of its fixed table, which then holds
    // unless CheckBoxUnlimitedFrameTable lets the table grow with the file.
    EditSession(const SettingsRecord& settings, const MessageTexts& texts, EventPump& pump,
                std::unique_ptr<FrameDecoder> decoder, uint32_t frameTableCapacity = 0);
    EditSession(const EditSession&) = delete;
    EditSession& operator=(const EditSession&) = delete;

    // OpenSelectedFile: the analysis of `fileName`, the trimming controls refreshed (and the
    // amplification at TrackBarDefaultAmplification, the fades at 0 with
    // CheckBoxResetFadeControlsWhenOpen), then the
    // open command's steps (silence detection, normalisation, the missing frame header
    // warnings). An error of any step ends the sequence and is raised; the file stays open
    // when the analysis itself succeeded.
    CommandOutcome Open(const std::string& fileName, SessionQuestions& questions,
                        OpeningSteps steps = OpeningSteps::AsSettingsSay);
    // MenuCloseClick: while a long operation runs, only asks it to stop (Busy).
    CommandOutcome Close();
    bool IsOpen() const { return m_open; }
    // Whether the open command would start (no file open, nothing running).
    bool CanOpen() const { return !m_open && !Busy(); }
    bool Busy() const { return m_model->AnalysisBusy; }
    // Esc, Close and Exit while a long operation runs: asks it to stop. False when none runs.
    bool RequestStop();
    // How every command refuses, checked first by each of them: Busy while a long operation
    // runs, then NotOpen when the command needs an open file and none is open; Done when it
    // would run. The window asks it before it shows a command's dialog.
    CommandOutcome Refusal(bool needsOpenFile = true) const;

    // The trimming controls (frame and time spins of both points, end position, duration).
    TrimControls& Trim() { return *m_trim; }
    const TrimControls& Trim() const { return *m_trim; }
    // The volume track bars, each held within its limits.
    void SetVolume(int32_t amplification, int32_t fadeIn, int32_t fadeOut);
    // What the controls hold now.
    EditControls Controls() const;

    // ButtonTrimSilenceClick: the trimming points at the digital silence.
    CommandOutcome TrimSilence();
    // ButtonAutoVolumeClick: the volume analysis of the kept frames; the amplification moves
    // to the position it proposes, and Normalisation() shows the outcome.
    CommandOutcome AutoVolume(NormalisationResult* result = nullptr);
    // The outcome of the last volume analysis, as the volume group shows it.
    const NormalisationShown& Normalisation() const { return m_normalisation; }
    // Whether the volume controls change anything: a Layer III stream is open.
    bool VolumeEditable() const;
    // Whether the internal player can play the opened stream's clips: it decodes Layer III.
    bool InternalPreviewPlays() const { return VolumeEditable(); }
    // F5: the end value set to the frame count less the begin value, through the trim rules.
    CommandOutcome EndFromBegin();
    // The media player's position as a trimming point (the "W" buttons): `milliseconds` from
    // the start becomes the frame at that time, for the end counted from the file's end; as
    // if the user typed it, so the trim rules keep it within the file.
    CommandOutcome TrimFromPosition(TrimValue which, int64_t milliseconds);
    // The frame that plays `milliseconds` from the start, within the opened file's frames (the
    // overview's cursor for the media player); nothing without an open file.
    std::optional<int32_t> FrameAtPosition(int64_t milliseconds) const;
    // The options dialog's Apply: the record in force from now on. The opened file is read
    // again, as at an opening, when the trim aggressivity differs from the one its analysis
    // used. While a long operation runs nothing changes (Busy): the caller keeps the record
    // and applies it when the operation has ended.
    CommandOutcome ApplySettings(const SettingsRecord& settings, SessionQuestions& questions);

    // Raises NoAudioKept when the trimming points leave no frame of the file's audio: added
    // silence, the incomplete tail or a seek frame alone make no file worth writing, and a
    // Save would destroy the audio. Save, Save As and PredictSave ask it before anything else,
    // the window before it shows the Save As dialog.
    void CheckSaveKeepsAudio() const;
    // MenuSaveClick. `wav`: the file type said for this save (the command line's --wav and
    // --mp3), which holds as the Save As dialog's does, whatever the layer; nothing: SaveAsWav.
    SaveOutcome Save(SessionQuestions& questions, std::optional<bool> wav = std::nullopt,
                     SaveRun run = SaveRun::Write);
    // MenuSaveAsClick after the dialog: `destName` chosen, `wav` the dialog's file type when
    // it was chosen there (nothing: the type SaveAsWav presets). Without `replaceExisting`, a
    // file already at destName is kept and the save fails with OutputExists.
    SaveOutcome SaveAs(const std::string& destName, std::optional<bool> wav = std::nullopt,
                       bool replaceExisting = true, SaveRun run = SaveRun::Write);
    // What Save (`wav` nothing) or Save As with the type `wav` would write for the current
    // controls, nothing written: the type, the predicted size and the frames (Outcome NotValid
    // for a trimming point that is not valid).
    SaveOutcome PredictSave(std::optional<bool> wav = std::nullopt) const;
    // The name the Save As dialog proposes, for the type `wav` (nothing: the preset type).
    std::string ProposedSaveAsName(std::optional<bool> wav = std::nullopt);
    // The same name in the opened file's folder: where the Save As dialog starts.
    std::string ProposedSaveAsPath(std::optional<bool> wav = std::nullopt);
    // The file type Save As presets (SaveAsWav without an override).
    bool PresetWav() const;

    // Ctrl+G: the cue sheet of the last file opened (also after it was closed), from the
    // kept frames' loudness; NotOpen before any file was opened. The analysis is the Auto
    // button's: the amplification and Normalisation() follow it. A cue sheet already beside
    // the file is replaced only when the question is answered Yes; No leaves everything as it
    // was (Declined, nothing decoded or written).
    CommandOutcome GenerateCueSheet(SessionQuestions& questions, CueGeneration* made = nullptr);
    // Ctrl+U: the tracks of the cue sheet of the opened file, each with the current volume and
    // fades; NotFound without a cue sheet. Track files already in the album folder are
    // replaced only when one question for them all is answered Yes; No writes no track
    // (Declined). The trimming controls keep the last track's values, as the split left them.
    // The tracks go into the folder and under the names `naming` asks for (the window's own
    // by default).
    CommandOutcome Split(SessionQuestions& questions, SplitResult* result = nullptr,
                         const SplitNaming& naming = {});
    // What Split would write, nothing written.
    SplitPlan PlanSplit(const SplitNaming& naming = {}) const;

    // The preview buttons (BitBtnTestBeginClick, BitBtnTestEndClick): the clip at `point` for
    // the current trimming points, volume controls and settings (SpinEditPreviewLength, or one
    // second when `oneSecond`: Shift held; RadioGroupPreviewPlaysWhat). Empty without a file.
    PreviewClip ChoosePreview(PreviewPoint point, bool oneSecond);
    // The clip written into `buffer` for the internal player, with the amplification (8 steps
    // more when `louder`: Ctrl held; none unless the stream is Layer III), the clip's fades and
    // silence: the WAV header, then the frames. A clip that would not fit is shortened to the
    // whole frames that fit (FitPreviewClip). Returns the clip as written.
    PreviewClip WritePreview(const PreviewClip& clip, bool louder, PreviewBuffer& buffer);
    // The clip written into the new file `name` for the external player, edited as above. An
    // input/output error carries the PreviewFailed text at its end.
    void WritePreviewFile(const PreviewClip& clip, bool louder, const std::string& name);

    // The loudness overview of the opened file (CheckBoxShowOverview): estimated at each
    // opening and decoded in the background with decoders from `factory` (none, as for the
    // command line: no overview at all), stopped before every command that writes, reads the
    // file again or closes it.
    LoudnessOverview& Overview() { return m_overview; }
    const LoudnessOverview& Overview() const { return m_overview; }
    void SetOverviewDecoders(LoudnessOverview::DecoderFactory factory)
    {
        m_overview.SetDecoderFactory(std::move(factory));
    }

    const StreamModel& Model() const { return *m_model; }
    const EditState& State() const { return m_state; }
    const OpenResult& Opened() const { return m_opened; }
    // Changes whenever what Opened().Display describes changes (an opening, a close, Ctrl+T),
    // so that a view of many fields redraws only then.
    uint64_t InformationRevision() const { return m_informationRevision; }
    const std::string& FileName() const { return m_fileName; }
    // Why an opening would not run now, as the message that says so: a file is open
    // (CloseFileFirst), or another operation runs; empty when it would run.
    std::string OpenRefusalText() const;
    const SettingsRecord& Settings() const { return m_settings; }
    // The settings the next commands work with (an Apply or an import); the figures of an open
    // file follow at once, the frame table size at the next opening.
    void ReplaceSettings(const SettingsRecord& settings);
    // 0: each file's table is sized to it (DefaultFrameTableCapacity); takes effect at the next
    // opening.
    void SetFrameTableCapacity(uint32_t capacity) { m_capacity = capacity; }
    // New output files are synced too, not only those that replace a file.
    void SetSyncNewFiles(bool sync) { m_syncNewFiles = sync; }
    // true: the next openings lock the file for saving (SaveLock) before they read it, and
    // hold the lock until the next Save ends, the file is closed or another is opened: for
    // whoever opens a file only to save it in place, so that what it read is what it replaces.
    // Otherwise (the window) a Save locks the file only while it saves. `waitNotice` is called
    // once when a lock has to wait for another save of the file.
    void SetHoldSaveLock(bool hold, std::function<void()> waitNotice = {})
    {
        m_holdSaveLock = hold;
        m_lockWaitNotice = std::move(waitNotice);
    }
    // false: the next openings leave out the decoding of the last frames that judges the
    // ending (and, with the aggressive trim, marks the silent ones); for commands that read
    // neither. The information then shows no ending.
    void SetEndingJudged(bool judged) { m_judgeEnding = judged; }
    // The frame table the next opening makes: the fixed limit unless CheckBoxUnlimitedFrameTable
    // is on; 0 sizes it to the file.
    uint32_t FrameTableLimit() const;
    const MessageTexts& Texts() const { return m_texts; }
    EngineContext Context() const
    {
        return EngineContext{m_settings, m_texts, m_pump, m_syncNewFiles, m_judgeEnding};
    }
    // The figures for the current controls (UpdateDiskSpaceSavingDisplay).
    void UpdateFigures();
    // Ctrl+T: the tags are kept or dropped by the next save (TagsKept); the information
    // (Opened().Display) and the figures follow.
    void ToggleTagsKept();

  private:
    void RequireOpen() const;
    std::optional<SaveOutcome> SaveRefusal() const;
    SaveOutcome Write(const std::string& destName, bool replaceExisting = true,
                      SaveRun run = SaveRun::Write);
    // Runs `save` with the file type `wav` in force (ChooseWav), and the preset one afterwards.
    SaveOutcome WithWavChoice(std::optional<bool> wav, const std::function<SaveOutcome()>& save);
    WriteParameters PreviewParameters(const PreviewClip& clip, bool louder) const;
    std::string QuestionText(const std::vector<std::string>& lines) const;
    // The state with the Save As dialog's file type, when it differs from the preset one.
    void ChooseWav(EditState& state, std::optional<bool> wav) const;

    SettingsRecord m_settings;
    const MessageTexts& m_texts;
    EventPump& m_pump;
    std::unique_ptr<FrameDecoder> m_decoder;
    uint32_t m_capacity;

    std::unique_ptr<StreamModel> m_model;
    EditState m_state;
    std::unique_ptr<TrimControls> m_trim;
    int32_t m_amplification = 0;
    int32_t m_fadeIn = 0;
    int32_t m_fadeOut = 0;
    bool m_open = false;
    bool m_syncNewFiles = false;
    bool m_judgeEnding = true;
    std::string m_fileName;
    OpenResult m_opened;
    uint64_t m_informationRevision = 0;
    void ShowTrackPoints(const std::pair<int32_t, int32_t>& points);
    // The save lock of the opened file, waiting as long as another save holds it; Esc (the
    // pump's stop request) ends the wait with StoppedAtUserRequest.
    SaveLock TakeSaveLock();
    bool m_holdSaveLock = false;
    std::function<void()> m_lockWaitNotice;
    SaveLock m_saveLock; // held from the opening when m_holdSaveLock
    void ResetNormalisation();
    void ShowNormalisation(const NormalisationResult& found);
    // The controls as an opening leaves them: amplification at its default, fades at 0 when
    // the settings say so, no normalisation shown.
    void ResetVolumeControls();

    NormalisationShown m_normalisation;
    int32_t m_openedAggressivity = 0; // RadioGroupTrimAggressivity of the last reading
    // The kept frames whose Levels a completed volume analysis left (begin, end), if any.
    std::optional<std::pair<int32_t, int32_t>> m_levelsFor;

    // The overview's estimate and decoding of the opened file, when the settings want it.
    void StartOverview();
    // Last: its thread is joined before anything else of the session goes.
    LoudnessOverview m_overview{m_texts};
};

} // namespace zefrin
