#include "EditSession.h"

#include "audio/DecoderLevelAnalyser.h"
#include "core/Errors.h"
#include "core/FrameHeader.h"
#include "core/WavHeader.h"
#include "edit/SilenceDetection.h"
#include "edit/TrimFigures.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <utility>

namespace zefrin {

namespace {

// The shortest frame of any stream (MPEG-2 Layer III, 8 kbit/s at 24000 Hz): a file holds at
// most its size / 24 frames. A table only costs the pages its records use.
constexpr uint64_t ShortestFrameLength = 24;
// Entries past the last frame: the end entry and the scanner's sentinels.
constexpr uint64_t SentinelEntries = 3;

uint32_t CapacityFor(const std::string& fileName, uint32_t fixed)
{
    if (fixed != 0)
        return fixed;
    // A file that cannot be measured fails in the open, with the window's own text.
    std::error_code error;
    const auto size = std::filesystem::file_size(fileName, error);
    return DefaultFrameTableCapacity(error ? 0 : size);
}

} // namespace

uint32_t DefaultFrameTableCapacity(uint64_t fileSize)
{
    const uint64_t capacity = std::min<uint64_t>(fileSize / ShortestFrameLength + SentinelEntries,
                                                 MaximumFrameTableCapacity);
    return std::max(MinimumFrameTableCapacity, uint32_t(capacity));
}

namespace {

// The overview's decoding goes on when a command that wrote other files ends, however it ends.
class OverviewResumption
{
  public:
    OverviewResumption(LoudnessOverview& overview, bool resume)
        : m_overview(overview)
        , m_resume(resume)
    {
    }
    ~OverviewResumption()
    {
        if (m_resume)
            m_overview.Resume();
    }
    OverviewResumption(const OverviewResumption&) = delete;
    OverviewResumption& operator=(const OverviewResumption&) = delete;

  private:
    LoudnessOverview& m_overview;
    bool m_resume;
};

} // namespace

void EditSession::StartOverview()
{
    if (m_settings.CheckBoxShowOverview != 0 && m_overview.Wanted())
        m_overview.Start(*m_model, m_fileName);
    else
        m_overview.Clear();
}

EditSession::EditSession(const SettingsRecord& settings, const MessageTexts& texts, EventPump& pump,
                         std::unique_ptr<FrameDecoder> decoder, uint32_t frameTableCapacity)
    : m_settings(settings)
    , m_texts(texts)
    , m_pump(pump)
    , m_decoder(std::move(decoder))
    , m_capacity(frameTableCapacity)
    , m_model(std::make_unique<StreamModel>(frameTableCapacity != 0 ? frameTableCapacity
                                                                    : MinimumFrameTableCapacity))
    , m_trim(std::make_unique<TrimControls>(*m_model, m_settings, m_state))
{
    SetVolume(settings.TrackBarDefaultAmplification, 0, 0);
}

void EditSession::RequireOpen() const
{
    if (!m_open)
        throw Error(m_texts.NoFileOpen);
}

std::string EditSession::QuestionText(const std::vector<std::string>& lines) const
{
    return FormatText(JoinMessageLines(lines), {m_opened.EditName});
}

CommandOutcome EditSession::Open(const std::string& name, SessionQuestions& questions,
                                 OpeningSteps steps)
{
    // A copy: a reading again names the file by m_fileName, which changes here.
    const std::string fileName = name;
    if (const CommandOutcome refused = Refusal(false); refused != CommandOutcome::Done)
        return refused;
    m_overview.Clear();
    // The file replaces the last one only when its analysis succeeds. Until then the last
    // file's model, name and figures are kept aside, so that a failed opening leaves the
    // trimming controls and the volume group as they were.
    StreamModel previousModel = std::move(*m_model);
    const std::string previousFileName = std::exchange(m_fileName, fileName);
    const OpenResult previousOpened = std::exchange(m_opened, OpenResult{});
    // The table keeps its place, so the trimming controls that read it stay bound to it; a
    // table sized to the file replaces its contents.
    *m_model = StreamModel(CapacityFor(fileName, FrameTableLimit()));
    m_open = false;
    m_levelsFor.reset();
    ++m_informationRevision;
    m_saveLock.Release();
    try {
        if (m_holdSaveLock)
            m_saveLock = TakeSaveLock();
        DecoderLevelAnalyser levels(*m_decoder);
        m_opened = OpenFile(*m_model, Context(), fileName, levels);
    } catch (...) {
        m_saveLock.Release();
        *m_model = std::move(previousModel);
        m_fileName = previousFileName;
        m_opened = previousOpened;
        ++m_informationRevision;
        throw;
    }
    ResetNormalisation();
    m_open = true;
    ++m_informationRevision;
    m_model->TagsKept = 1;
    m_openedAggressivity = m_settings.RadioGroupTrimAggressivity;
    m_trim->Refresh(true);
    ResetVolumeControls();
    StartOverview();
    // The added silence starts from none at each opening (a re-reading too) when the user
    // wants it so; the record changes, the store only at the next Apply. The command line
    // takes its settings as given.
    if (steps != OpeningSteps::None && m_settings.CheckBoxResetAddSilenceWhenOpen != 0) {
        m_settings.ComboBoxAddSilenceBeginning = 0;
        m_settings.ComboBoxAddSilenceEnd = 0;
    }
    UpdateFigures();
    for (const std::string& warning : m_opened.Warnings)
        questions.Warn(warning);

    if (steps == OpeningSteps::SilenceOnly && m_settings.CheckBoxAutoDetectSilence != 0)
        TrimSilence();
    if (steps == OpeningSteps::AsSettingsSay) {
        if (m_settings.CheckBoxAutoDetectSilence != 0)
            TrimSilence();
        if (m_settings.CheckBoxAutoNormalizeVolume != 0)
            AutoVolume();
        const int32_t missing = m_model->Info.MissingHeaderCount;
        if (m_settings.CheckBoxWarnWhenMissingFH != 0 && missing > 0)
            questions.Warn(JoinMessageLines(m_texts.MessageDlgWarnWhenMissingFH));
        else if (missing > 9)
            questions.Warn(JoinMessageLines(m_texts.MessageDlgErrorMissingFH));
    }
    return CommandOutcome::Done;
}

std::string EditSession::OpenRefusalText() const
{
    if (Busy())
        return m_texts.AnotherOperationRuns;
    if (m_open)
        return m_texts.CloseFileFirst;
    return {};
}

CommandOutcome EditSession::Close()
{
    if (RequestStop())
        return CommandOutcome::Busy;
    if (!m_open)
        return CommandOutcome::NotOpen;
    m_overview.Clear();
    m_open = false;
    m_saveLock.Release();
    ++m_informationRevision;
    m_levelsFor.reset();
    m_normalisation.MarkerShown = false;
    m_trim->Refresh(false);
    return CommandOutcome::Done;
}

CommandOutcome EditSession::Refusal(bool needsOpenFile) const
{
    if (Busy())
        return CommandOutcome::Busy;
    if (needsOpenFile && !m_open)
        return CommandOutcome::NotOpen;
    return CommandOutcome::Done;
}

bool EditSession::RequestStop()
{
    if (!Busy())
        return false;
    m_model->StopRequested = true;
    return true;
}

void EditSession::ResetNormalisation()
{
    m_normalisation = NormalisationShown{};
    m_normalisation.PanelVolumeMax = m_texts.VolumeMaxUnknown;
}

void EditSession::ShowNormalisation(const NormalisationResult& found)
{
    m_normalisation.PanelVolumeMax = found.PanelVolumeMax;
    // An increase-only analysis that found the file too loud leaves the marker where it was.
    if (found.MarkerMoved) {
        m_normalisation.MarkerShown = true;
        m_normalisation.MarkerPosition = found.AmplificationPosition;
    }
}

void EditSession::ResetVolumeControls()
{
    // Every opening starts from the default amplification; the fades only when the settings
    // say so.
    const bool resetFades = m_settings.CheckBoxResetFadeControlsWhenOpen != 0;
    SetVolume(m_settings.TrackBarDefaultAmplification, resetFades ? 0 : m_fadeIn,
              resetFades ? 0 : m_fadeOut);
    ResetNormalisation();
}

uint32_t EditSession::FrameTableLimit() const
{
    return m_settings.CheckBoxUnlimitedFrameTable != 0 ? 0 : m_capacity;
}

bool EditSession::VolumeEditable() const
{
    return m_open && m_model->Info.Reference.Layer == LayerIII;
}

CommandOutcome EditSession::EndFromBegin()
{
    if (const CommandOutcome refused = Refusal(); refused != CommandOutcome::Done)
        return refused;
    m_trim->SetFrames(TrimValue::End,
                      m_model->Info.FrameCount - std::max(m_trim->Value(TrimValue::Begin), 0));
    return CommandOutcome::Done;
}

namespace {

uint32_t FrameAt(const FrameHeader& reference, int64_t milliseconds)
{
    return MillisecondsToFrames(
        reference,
        uint32_t(std::clamp<int64_t>(milliseconds, 0, std::numeric_limits<uint32_t>::max())));
}

} // namespace

std::optional<int32_t> EditSession::FrameAtPosition(int64_t milliseconds) const
{
    if (!m_open || m_model->Info.FrameCount <= 0)
        return std::nullopt;
    return int32_t(std::min<int64_t>(FrameAt(m_model->Info.Reference, milliseconds),
                                     int64_t(m_model->Info.FrameCount) - 1));
}

CommandOutcome EditSession::TrimFromPosition(TrimValue which, int64_t milliseconds)
{
    if (const CommandOutcome refused = Refusal(); refused != CommandOutcome::Done)
        return refused;
    const uint32_t frame = FrameAt(m_model->Info.Reference, milliseconds);
    const int64_t frames = which == TrimValue::Begin
                               ? int64_t(frame)
                               : int64_t(m_model->Info.FrameCount) - int64_t(frame);
    m_trim->SetFrames(which,
                      int32_t(std::clamp<int64_t>(frames, 0, std::numeric_limits<int32_t>::max())));
    return CommandOutcome::Done;
}

CommandOutcome EditSession::ApplySettings(const SettingsRecord& settings,
                                          SessionQuestions& questions)
{
    if (const CommandOutcome refused = Refusal(false); refused != CommandOutcome::Done)
        return refused;
    ReplaceSettings(settings);
    // The trim aggressivity shapes the opening analysis: the file is read again, an opening
    // like any other, with the automatic silence trimming when it is on.
    if (m_open && settings.RadioGroupTrimAggressivity != m_openedAggressivity)
        return Open(m_fileName, questions, OpeningSteps::SilenceOnly);
    return CommandOutcome::Done;
}

void EditSession::SetVolume(int32_t amplification, int32_t fadeIn, int32_t fadeOut)
{
    m_amplification = std::clamp(amplification, -AmplificationLimit, AmplificationLimit);
    m_fadeIn = std::clamp(fadeIn, 0, FadePositionLimit);
    m_fadeOut = std::clamp(fadeOut, 0, FadePositionLimit);
}

EditControls EditSession::Controls() const
{
    EditControls controls;
    controls.Begin = m_trim->Value(TrimValue::Begin);
    controls.End = m_trim->Value(TrimValue::End);
    controls.Amplification = m_amplification;
    controls.FadeIn = m_fadeIn;
    controls.FadeOut = m_fadeOut;
    return controls;
}

void EditSession::ToggleTagsKept()
{
    m_model->TagsKept = m_model->TagsKept != 0 ? 0 : 1;
    // The information fields count the tags as kept or not, as the figures do.
    if (m_open)
        m_opened.Display = ShowFileInformation(*m_model, m_texts);
    ++m_informationRevision;
    UpdateFigures();
}

void EditSession::ReplaceSettings(const SettingsRecord& settings)
{
    // Assigned in place: the trim controls and the engine context refer to this record.
    m_settings = settings;
    UpdateFigures();
    // The overview follows its setting at once; a file open without one gets it now.
    if (m_settings.CheckBoxShowOverview == 0)
        m_overview.Clear();
    else if (m_open && m_overview.Levels().FrameCount() == 0)
        StartOverview();
}

void EditSession::UpdateFigures()
{
    if (!m_open)
        return;
    UpdateDiskSpaceSavingDisplay(m_state, *m_model, m_settings, m_trim->Value(TrimValue::Begin),
                                 m_trim->Value(TrimValue::End));
}

CommandOutcome EditSession::TrimSilence()
{
    if (const CommandOutcome refused = Refusal(); refused != CommandOutcome::Done)
        return refused;
    ButtonTrimSilenceClick(*m_trim, *m_model, m_settings);
    UpdateFigures();
    return CommandOutcome::Done;
}

CommandOutcome EditSession::AutoVolume(NormalisationResult* result)
{
    if (const CommandOutcome refused = Refusal(); refused != CommandOutcome::Done)
        return refused;
    const int32_t begin = std::max(m_trim->Value(TrimValue::Begin), 0);
    const int32_t end = std::max(m_trim->Value(TrimValue::End), 0);
    NormalisationResult found;
    m_levelsFor.reset();
    AnalyseVolume(*m_model, Context(), *m_decoder, m_fileName, begin,
                  m_model->Info.FrameCount - end, false, &found);
    m_levelsFor = std::make_pair(begin, end);
    m_overview.TakeAnalysedLevels(*m_model, begin, m_model->Info.FrameCount - end);
    m_amplification = found.AmplificationPosition;
    ShowNormalisation(found);
    if (result != nullptr)
        *result = found;
    return CommandOutcome::Done;
}

void EditSession::ChooseWav(EditState& state, std::optional<bool> wav) const
{
    if (wav && *wav != PresetWav()) {
        state.WavChoiceOverride = true;
        state.WavChoice = *wav;
    }
}

bool EditSession::PresetWav() const
{
    EditState preset = m_state;
    preset.WavChoiceOverride = false;
    return SaveAsWav(*m_model, m_settings, preset);
}

SaveOutcome EditSession::Write(const std::string& destName, bool replaceExisting, SaveRun run)
{
    SaveOutcome outcome;
    WriteParameters parameters;
    if (!SaveWriterParameters(parameters, *m_model, m_settings, m_state, m_fileName, destName,
                              m_opened.EditName, Controls())) {
        outcome.Outcome = CommandOutcome::NotValid;
        return outcome;
    }
    parameters.ReplaceExisting = replaceExisting;
    outcome.Wav = SaveAsWav(*m_model, m_settings, m_state);
    outcome.PredictedSize = m_state.PredictedSize;
    outcome.OutputFrameCount = m_state.OutputFrameCount;
    if (run == SaveRun::DryRun) {
        CheckWriteDestination(parameters, m_texts);
        return outcome;
    }
    m_overview.Stop();
    try {
        // Save replaces the file it read: no other save of it may run meanwhile. The lock of
        // the replaced file guards nothing afterwards.
        SaveLock saving;
        if (destName.empty() && !m_saveLock.Held())
            saving = TakeSaveLock();
        const SaveLock heldSinceOpening = destName.empty() ? std::move(m_saveLock) : SaveLock();
        outcome.Written = WriteEditedFile(*m_model, Context(), m_state, parameters);
    } catch (...) {
        // The writer's CloseAfterwards holds on failure too.
        if (parameters.CloseAfterwards)
            Close();
        else
            m_overview.Resume();
        throw;
    }
    if (outcome.Written.CloseFile) {
        Close();
    } else if (!outcome.Written.ModelUpdated) {
        m_overview.Resume();
    } else {
        // The saved file carries the edits now: the controls start again as at an opening,
        // so that a second Save does not apply the same gain once more.
        m_levelsFor.reset();
        m_trim->Refresh(true);
        ResetVolumeControls();
        UpdateFigures();
        StartOverview();
    }
    return outcome;
}

// Save and Save As run only on an open file and while nothing else runs, and never write a
// file without audio.
std::optional<SaveOutcome> EditSession::SaveRefusal() const
{
    const CommandOutcome outcome = Refusal();
    if (outcome == CommandOutcome::Done) {
        CheckSaveKeepsAudio();
        return std::nullopt;
    }
    SaveOutcome refused;
    refused.Outcome = outcome;
    return refused;
}

SaveLock EditSession::TakeSaveLock()
{
    const BusyScope busy(*m_model);
    return SaveLock::Take(m_fileName, [this](bool first) {
        if (first && m_lockWaitNotice)
            m_lockWaitNotice();
        m_pump.ProcessMessages();
        if (m_model->StopRequested)
            throw Error(m_texts.StoppedAtUserRequest);
    });
}

void EditSession::CheckSaveKeepsAudio() const
{
    if (!m_open)
        return;
    const EditControls controls = Controls();
    // Points that are not valid make no save at all (NotValid), not a refusal.
    if (controls.Begin < 0 || controls.End < 0)
        return;
    if (int64_t(m_model->Info.FrameCount) - controls.Begin - controls.End <= 0)
        throw Error(m_texts.NoAudioKept);
}

SaveOutcome EditSession::Save(SessionQuestions& questions, std::optional<bool> wav, SaveRun run)
{
    if (const std::optional<SaveOutcome> refused = SaveRefusal())
        return *refused;
    return WithWavChoice(wav, [&] {
        SaveOutcome outcome;
        if (m_settings.CheckBoxOverwriteAsk != 0 &&
            !questions.Confirm(SessionQuestions::Question::Overwrite,
                               QuestionText(m_texts.MessageDlgUpdateWarning))) {
            outcome.Outcome = CommandOutcome::Declined;
            return outcome;
        }
        if (SaveWavWithoutHeaderQuestion(m_fileName, *m_model, m_settings, m_state) &&
            !questions.Confirm(SessionQuestions::Question::SaveWavWithoutHeader,
                               QuestionText(m_texts.MessageDlgSaveWAVWithoutHeaderWarning))) {
            outcome.Outcome = CommandOutcome::Declined;
            return outcome;
        }
        // A new file takes the name: the file's other names (hard links) keep what it was.
        const uint64_t links = m_model->Info.Identity.Links;
        outcome = Write({}, true, run);
        if (run == SaveRun::Write && outcome.Outcome == CommandOutcome::Done &&
            !outcome.Written.NothingToChange && links > 1)
            questions.Warn(FormatText(m_texts.OtherNamesKeepOldContent, {std::to_string(links)}));
        return outcome;
    });
}

SaveOutcome EditSession::WithWavChoice(std::optional<bool> wav,
                                       const std::function<SaveOutcome()>& save)
{
    // A type chosen other than the preset one overrides the setting for the time of this save,
    // and the figures follow it.
    ChooseWav(m_state, wav);
    SaveOutcome outcome;
    try {
        UpdateFigures();
        outcome = save();
    } catch (...) {
        m_state.WavChoiceOverride = false;
        UpdateFigures();
        throw;
    }
    m_state.WavChoiceOverride = false;
    UpdateFigures();
    return outcome;
}

SaveOutcome EditSession::PredictSave(std::optional<bool> wav) const
{
    if (const std::optional<SaveOutcome> refused = SaveRefusal())
        return *refused;
    SaveOutcome outcome;
    EditState state = m_state;
    ChooseWav(state, wav);
    const EditControls controls = Controls();
    UpdateDiskSpaceSavingDisplay(state, *m_model, m_settings, controls.Begin, controls.End);
    WriteParameters parameters;
    if (!SaveWriterParameters(parameters, *m_model, m_settings, state, m_fileName, {},
                              m_opened.EditName, controls)) {
        outcome.Outcome = CommandOutcome::NotValid;
        return outcome;
    }
    outcome.Wav = SaveAsWav(*m_model, m_settings, state);
    outcome.PredictedSize = state.PredictedSize;
    outcome.OutputFrameCount = state.OutputFrameCount;
    return outcome;
}

std::string EditSession::ProposedSaveAsName(std::optional<bool> wav)
{
    RequireOpen();
    EditState state = m_state;
    ChooseWav(state, wav);
    // The length in the name is that of the result for this type.
    UpdateDiskSpaceSavingDisplay(state, *m_model, m_settings, m_trim->Value(TrimValue::Begin),
                                 m_trim->Value(TrimValue::End));
    return zefrin::ProposedSaveAsName(m_opened.EditName, *m_model, m_settings, state);
}

std::string EditSession::ProposedSaveAsPath(std::optional<bool> wav)
{
    const std::string name = ProposedSaveAsName(wav);
    return (std::filesystem::path(m_fileName).parent_path() / name).string();
}

SaveOutcome EditSession::SaveAs(const std::string& destName, std::optional<bool> wav,
                                bool replaceExisting, SaveRun run)
{
    if (const std::optional<SaveOutcome> refused = SaveRefusal())
        return *refused;
    CheckSaveAsTarget(m_fileName, destName, m_texts);
    return WithWavChoice(wav, [&] { return Write(destName, replaceExisting, run); });
}

CommandOutcome EditSession::GenerateCueSheet(SessionQuestions& questions, CueGeneration* made)
{
    if (const CommandOutcome refused = Refusal(false); refused != CommandOutcome::Done)
        return refused;
    // Not tied to an open file: the last one opened, while its frames are known.
    if (m_fileName.empty() || m_model->Info.FrameCount <= 0)
        return CommandOutcome::NotOpen;
    const bool replace = CueSheetExists(m_fileName);
    if (replace &&
        !questions.Confirm(SessionQuestions::Question::ReplaceCueSheet,
                           FormatText(m_texts.ReplaceCueSheetQuestion, {CueSheetName(m_fileName)})))
        return CommandOutcome::Declined;
    const int32_t begin = std::max(m_trim->Value(TrimValue::Begin), 0);
    const int32_t end = std::max(m_trim->Value(TrimValue::End), 0);
    const bool levelsCurrent = m_levelsFor && *m_levelsFor == std::make_pair(begin, end);
    m_overview.Stop();
    const OverviewResumption resumption(m_overview, m_open);
    const CueGeneration generated = zefrin::GenerateCueSheet(
        *m_model, Context(), *m_decoder, m_fileName, begin, end, levelsCurrent, replace);
    if (generated.VolumeAnalysed) {
        // The analysis is the Auto button's: the amplification and its display follow.
        m_levelsFor = std::make_pair(begin, end);
        m_overview.TakeAnalysedLevels(*m_model, begin, m_model->Info.FrameCount - end);
        m_amplification = generated.Normalisation.AmplificationPosition;
        ShowNormalisation(generated.Normalisation);
    }
    if (made != nullptr)
        *made = generated;
    return CommandOutcome::Done;
}

SplitPlan EditSession::PlanSplit(const SplitNaming& naming) const
{
    RequireOpen();
    return zefrin::PlanSplit(*m_model, Context(), m_state, m_fileName, naming);
}

CommandOutcome EditSession::Split(SessionQuestions& questions, SplitResult* result,
                                  const SplitNaming& naming)
{
    if (const CommandOutcome refused = Refusal(); refused != CommandOutcome::Done)
        return refused;
    SplitControls controls;
    controls.Amplification = m_amplification;
    controls.FadeIn = m_fadeIn;
    controls.FadeOut = m_fadeOut;
    const auto replaceTracks = [&](const std::vector<std::string>& existing) {
        // A few names say enough; a long list would not fit a message box.
        constexpr size_t Shown = 5;
        std::string names;
        for (size_t i = 0; i < existing.size() && i < Shown; ++i)
            names += (i == 0 ? "" : ", ") + existing[i];
        if (existing.size() > Shown)
            names += ", ... (" + std::to_string(existing.size()) + ")";
        return questions.Confirm(SessionQuestions::Question::ReplaceTracks,
                                 FormatText(m_texts.ReplaceTracksQuestion, {names}));
    };
    // The figures follow every track and keep the last one's; the trimming controls show the
    // last track's points, as the window's controls would after setting each.
    std::optional<std::pair<int32_t, int32_t>> last;
    SplitResult split;
    m_overview.Stop();
    const OverviewResumption resumption(m_overview, true);
    try {
        split = SplitByCueSheet(*m_model, Context(), m_state, m_fileName, controls, naming,
                                replaceTracks, &last);
    } catch (...) {
        if (last)
            ShowTrackPoints(*last);
        throw;
    }
    if (last)
        ShowTrackPoints(*last);
    if (result != nullptr)
        *result = split;
    if (!split.Found)
        return CommandOutcome::NotFound;
    return split.Declined ? CommandOutcome::Declined : CommandOutcome::Done;
}

void EditSession::ShowTrackPoints(const std::pair<int32_t, int32_t>& points)
{
    m_trim->SetFrames(TrimValue::Begin, points.first);
    m_trim->SetFrames(TrimValue::End, points.second);
    UpdateFigures();
}

PreviewClip EditSession::ChoosePreview(PreviewPoint point, bool oneSecond)
{
    if (!m_open)
        return {};
    UpdateFigures();
    const int32_t seconds = oneSecond ? 1 : std::max(m_settings.SpinEditPreviewLength, 1);
    PreviewChoice choice;
    choice.FrameCount = m_model->Info.FrameCount;
    choice.Begin = m_trim->Value(TrimValue::Begin);
    choice.End = m_trim->Value(TrimValue::End);
    choice.ClipFrames = int32_t(SecondsToFrames(m_model->Info.Reference, uint32_t(seconds)));
    choice.TrimmedPart = m_settings.RadioGroupPreviewPlaysWhat != 0;
    choice.SilenceBegin = m_state.AddSilenceBeginFrames;
    choice.SilenceEnd = m_state.AddSilenceEndFrames;
    choice.FadeIn = m_fadeIn;
    choice.FadeOut = m_fadeOut;
    return ChoosePreviewClip(point, choice);
}

WriteParameters EditSession::PreviewParameters(const PreviewClip& clip, bool louder) const
{
    WriteParameters parameters;
    parameters.SourceName = m_fileName;
    // The amplification bar is only enabled for Layer III streams.
    if (m_model->Info.Reference.Layer == LayerIII)
        parameters.GainSteps = m_amplification + (louder ? AmplificationLimit : 0);
    parameters.ShowProgressBar = false;
    parameters.FadeSpan = m_model->Info.FrameCount;
    parameters.CopyCount = clip.Count;
    parameters.FirstFrame = clip.Start;
    parameters.FadeInPosition = clip.FadeIn;
    parameters.FadeOutPosition = clip.FadeOut;
    parameters.SilenceBeginFrames = clip.SilenceBegin;
    parameters.SilenceEndFrames = clip.SilenceEnd;
    parameters.Cleanup = true;
    parameters.KeepApe = false;
    parameters.KeepWavChunks = false;
    parameters.KeepId3v2 = false;
    parameters.WriteId3v1 = false;
    parameters.AllowSeekFrame = false;
    parameters.CloseAfterwards = false;
    parameters.EditName = m_opened.EditName;
    return parameters;
}

PreviewClip EditSession::WritePreview(const PreviewClip& clip, bool louder, PreviewBuffer& buffer)
{
    RequireOpen();
    if (Busy())
        throw Error(m_texts.AnotherOperationRuns);
    ZEFRIN_ASSERT("UnitMain", clip.Count > 0);
    const PreviewClip fitted = FitPreviewClip(clip, *m_model, PreviewFramesCapacity);
    WriteParameters parameters = PreviewParameters(fitted, louder);
    parameters.MemoryOut = buffer.Frames();
    parameters.MemoryOutCapacity = PreviewFramesCapacity;
    parameters.KeepLyrics = false;
    buffer.SetFrameBytes(0);
    const WriteResult written = WriteEditedFile(*m_model, Context(), m_state, parameters);

    // The header counts every frame the buffer holds, silent ones included, so that the
    // average frame size it states is that of the data.
    const FrameHeader& reference = m_model->Info.Reference;
    const auto frames = uint32_t(fitted.SilenceBegin + fitted.Count + fitted.SilenceEnd);
    BuildMp3WavHeader(buffer.Header(), reference.ChannelMode != ChannelModeMono,
                      reference.SampleRate, uint64_t(written.Size), frames,
                      std::max(FramesToMilliseconds(reference, frames), 1u));
    buffer.SetFrameBytes(size_t(written.Size));
    return fitted;
}

void EditSession::WritePreviewFile(const PreviewClip& clip, bool louder, const std::string& name)
{
    RequireOpen();
    if (Busy())
        throw Error(m_texts.AnotherOperationRuns);
    ZEFRIN_ASSERT("UnitMain", clip.Count > 0);
    WriteParameters parameters = PreviewParameters(clip, louder);
    parameters.DestName = name;
    try {
        WriteEditedFile(*m_model, Context(), m_state, parameters);
    } catch (const SystemError& failure) {
        throw SystemError(failure.what() + m_texts.PreviewFailed, failure.ErrorNumber());
    }
}

} // namespace zefrin
