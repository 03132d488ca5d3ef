#include "SaveCommand.h"

#include "Batch.h"
#include "EditOptions.h"
#include "EditReports.h"
#include "OpenedFile.h"
#include "StandardStreams.h"
#include "TextFormatter.h"
#include "core/Errors.h"
#include "edit/FileNameLength.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zefrin {

namespace {

namespace fs = std::filesystem;

// What the command line asks for, checked before the file is opened.
struct SaveRequest
{
    bool InPlace = false;
    std::string Out;
    TrimRequest Trim;
    VolumeRequest Volume;
    bool Normalize = false;
    std::optional<bool> Wav; // the Save As dialog's file type, or Save's when chosen
    bool NoClobber = false;  // an existing OUT is kept and the save refused
    // Save of a .wav file without its header is what the user asked for: --mp3, or
    // CheckBoxSaveWAV given on the command line.
    bool WavChoiceGiven = false;
    bool Json = false;
    bool DryRun = false;          // report what would be written, write nothing
    bool ToOutput = false;        // -o -: the file goes to standard output, the report to stderr
    bool WithTime = false;        // --with-time: the length goes into the name
    std::optional<bool> KeepTime; // --keep-time, --no-keep-time: CheckBoxPreserveDate
};

bool SettingAssigned(const CliOptions& options, const std::string& name)
{
    const auto same = [&](const std::string& given) {
        return std::equal(given.begin(), given.end(), name.begin(), name.end(), [](char a, char b) {
            return std::tolower(uint8_t(a)) == std::tolower(uint8_t(b));
        });
    };
    return std::any_of(options.Settings.Assignments.begin(), options.Settings.Assignments.end(),
                       [&](const auto& assignment) { return same(assignment.first); });
}

SaveRequest ParseSaveRequest(const CliOptions& options)
{
    SaveRequest request;
    request.InPlace = options.Has("--in-place");
    const std::optional<std::string> out = options.Value("-o");
    if (request.InPlace == out.has_value())
        throw UsageError("save needs either -o OUT (Save As) or --in-place (Save)");
    if (out) {
        if (out->empty())
            throw UsageError("-o needs a file or folder name");
        request.Out = *out;
    }

    const bool wav = options.Has("--wav");
    const bool mp3 = options.Has("--mp3");
    if (wav && mp3)
        throw UsageError("--wav and --mp3 choose the same file type; give one of them");
    if (wav || mp3)
        request.Wav = wav;
    if (SettingAssigned(options, "CheckBoxSaveWAV")) {
        if (request.Wav && request.InPlace)
            throw UsageError(std::string(wav ? "--wav" : "--mp3") +
                             " and --set CheckBoxSaveWAV both choose the file type of Save; "
                             "give one of them");
        request.WavChoiceGiven = true;
    }
    request.WavChoiceGiven = request.WavChoiceGiven || mp3;
    request.NoClobber = options.Has("-n") || options.Has("--no-clobber");
    if (request.NoClobber && request.InPlace)
        throw UsageError("--no-clobber keeps an existing OUT; Save (--in-place) has none");

    request.Trim = ParseTrimOptions(options);
    request.Volume = ParseVolumeOptions(options);
    request.Normalize = options.Has("--normalize");
    if (request.Volume.Gain && request.Normalize)
        throw UsageError("--gain and --normalize both set the amplification; give one of them");
    request.Json = options.Has("--json");
    request.DryRun = options.Has("--dry-run");
    request.ToOutput = out && *out == "-";
    request.WithTime = options.Has("--with-time");
    request.KeepTime = KeepTimeOption(options);
    if (request.InPlace) {
        for (const std::string& file : options.Operands) {
            if (file == "-")
                throw UsageError("--in-place cannot rewrite the standard input; use -o OUT");
            if (IsStreamInput(file))
                throw UsageError("--in-place cannot rewrite \"" + file +
                                 "\", which is a pipe; use -o OUT");
        }
    }
    return request;
}

// The settings of this save: the length in the name only when --with-time asks for it (the
// window's Save As proposes it; a name the user already has is what a script expects), and
// the source's dates as --keep-time or --no-keep-time say.
SettingsRecord SaveSettings(const SaveRequest& request, const CliOptions& options,
                            const SettingsRecord& settings)
{
    SettingsRecord chosen =
        WithKeepTimeOption(request.KeepTime, WithSeamlessOption(options, settings));
    chosen.CheckBoxSaveAs_WithTime = request.WithTime ? 1 : 0;
    if (request.WithTime)
        chosen.CheckBoxSave_WithTime = 1;
    return chosen;
}

// The informative lines of a question box, without the question: the lines before the
// first empty one.
std::string QuestionAsWarning(const std::string& text)
{
    const size_t blank = text.find("\n\n");
    return blank == std::string::npos ? text : text.substr(0, blank + 1);
}

// Where Save As writes: OUT, or the proposed name in the folder OUT. "out/" names a folder,
// made when it is missing (a dry run only checks that it could be made: `folderMissing`);
// "out" is one when it exists.
std::string SaveAsDestination(const SaveRequest& request, EditSession& session, bool& folderMissing)
{
    folderMissing = false;
    std::error_code error;
    if (request.Out.back() == '/') {
        if (request.DryRun) {
            folderMissing = !fs::is_directory(request.Out, error);
            if (folderMissing)
                CheckOutputFolderCanBeMade(request.Out, session.Texts());
        } else {
            MakeOutputFolder(request.Out, session.Texts());
        }
    } else if (!fs::is_directory(request.Out, error)) {
        return request.Out;
    }
    return (fs::path(request.Out) / session.ProposedSaveAsName(request.Wav)).string();
}

class CommandLineQuestions final : public SessionQuestions
{
  public:
    CommandLineQuestions(std::vector<std::string>& warnings, std::ostream& err, std::string file,
                         bool quiet, bool wavChoiceGiven)
        : m_warnings(warnings)
        , m_err(err)
        , m_file(std::move(file))
        , m_quiet(quiet)
        , m_wavChoiceGiven(wavChoiceGiven)
    {
    }
    bool Confirm(Question question, const std::string& text) override
    {
        if (question != Question::SaveWavWithoutHeader)
            return true;
        // A .wav that would keep its name but no longer be a WAV file: only when the user
        // said which of the two to write.
        if (!m_wavChoiceGiven)
            throw Error(QuestionAsWarning(text) +
                        "Nothing was written: --mp3 saves it without the header, --wav keeps "
                        "the header");
        Warn(QuestionAsWarning(text));
        return true;
    }
    void Warn(const std::string& text) override
    {
        m_warnings.push_back(text);
        if (!m_quiet)
            WriteWarning(m_err, m_file, text);
    }

  private:
    std::vector<std::string>& m_warnings;
    std::ostream& m_err;
    std::string m_file; // the file the warnings are about
    bool m_quiet;
    bool m_wavChoiceGiven;
};

// The name Save leaves the file under: with CheckBoxSave_WithTime its length goes into it.
std::string InPlaceName(const std::string& file, const EditSession& session, int32_t frames)
{
    if (session.Settings().CheckBoxSave_WithTime == 0)
        return file;
    const fs::path path(file);
    const LengthInsertion renamed = InsertLengthIntoFileName(
        path.filename().string(), session.Model().Info.Reference, uint32_t(frames));
    return renamed.Done ? (path.parent_path() / renamed.NewName).string() : file;
}

int64_t SizeOnDisk(const std::string& name)
{
    std::error_code error;
    const auto size = fs::file_size(name, error);
    if (error)
        throw Error("The saved file \"" + name + "\" cannot be read back - " + error.message());
    return int64_t(size);
}

// The output name that a save into a folder may give a file, as far as it is known before the
// file is read: the subfolder and the name without its extension (the type, and with it the
// extension, may depend on the file; the length in the name is not compared).
std::string OutputStem(const BatchFile& file)
{
    return file.Subfolder + fs::path(file.Path).stem().string();
}

} // namespace

void CheckSaveBatchOutputs(const CliOptions& options, const std::vector<BatchFile>& files)
{
    // Several results need a folder to go to, or their own files.
    const std::optional<std::string> to = options.Value("-o");
    if (options.Has("--in-place") || !to)
        return;
    std::error_code error;
    const bool folderNamed = !to->empty() && to->back() == '/';
    if (!folderNamed && !fs::is_directory(*to, error))
        throw UsageError("save of several files needs -o FOLDER or --in-place");
    // Two files that would be written to one name: refused before anything is written, as
    // whichever came last would silently replace the other.
    std::map<std::string, const BatchFile*> outputs;
    for (const BatchFile& file : files) {
        const auto [at, added] = outputs.emplace(OutputStem(file), &file);
        if (!added)
            throw UsageError("\"" + at->second->Path + "\" and \"" + file.Path +
                             "\" would both be saved as " +
                             (fs::path(*to) / OutputStem(file)).string() +
                             ".*; save them into different folders");
    }
    if (folderNamed && !fs::exists(*to, error)) {
        // A dry run makes nothing, but refuses what the real run could not make.
        if (options.Has("--dry-run"))
            CheckOutputFolderCanBeMade(*to, CommandLineTexts());
        else
            MakeOutputFolder(*to, CommandLineTexts());
    }
}

const CommandDefinition& SaveCommandDefinition()
{
    static const CommandDefinition definition = [] {
        CommandDefinition made{
            "save",
            "write a file trimmed, amplified or faded, as a new file or in place",
            "Writes FILE edited, to a new file (-o OUT) or over itself (--in-place): trimmed "
            "at either end, amplified or normalised, faded in or out, frame by frame without "
            "re-encoding. The rest follows the save settings (CheckBoxCleanup, "
            "CheckBoxKeepID3v2, RadioButtonID3Remove, the add-silence lists, ...), taken as "
            "given: the window's steps at opening (CheckBoxAutoDetectSilence, "
            "CheckBoxAutoNormalizeVolume, CheckBoxResetAddSilenceWhenOpen) are not, use "
            "--auto-trim and --normalize. Prints the file written, the size predicted and the "
            "size on disk.",
            "Save As (-o) and Save (--in-place). The questions the window asks before saving "
            "(CheckBoxOverwriteAsk, the .wav without header) count as answered Yes, the "
            "command line being the confirmation; the .wav one is printed as a warning.",
            "FILE",
            1,
            1,
            {
                {"-o", "OUT",
                 "Save As: write to OUT, replacing a file of that name whole (a symbolic link "
                 "is followed, and its target replaced; a device, FIFO or folder is never "
                 "replaced); when OUT is a folder, or ends in / (the folder is then made), into "
                 "it under FILE's own name (the extension following the file type; with the "
                 "length only with --with-time). Several files keep their subfolders under "
                 "their operand. OUT may not be FILE itself, however spelt"},
                {"-n", nullptr, "the same as --no-clobber"},
                {"--no-clobber", nullptr, "never replace a file at OUT: the save is refused"},
                {"--in-place", nullptr,
                 "Save: rewrite FILE (renamed with its length with --with-time or "
                 "CheckBoxSave_WithTime). A .wav file with a WAV header is only saved with --wav "
                 "(keep the "
                 "header), --mp3 (write it without) or --set CheckBoxSaveWAV=... FILE is "
                 "locked from its reading until it is replaced: a second save of it waits, "
                 "then edits what the first one wrote. A pipe (<(...), a FIFO) or - cannot "
                 "be rewritten"},
                {"--with-time", nullptr,
                 "put the length into the name, as the window's Save As proposes it: "
                 "\"song (3m 25s).mp3\" (with --in-place the file is renamed)"},
                {"--keep-time", nullptr,
                 "give the output FILE's modification time (CheckBoxPreserveDate, on by "
                 "default), so that backups and syncs by time see the file as it was"},
                {"--no-keep-time", nullptr,
                 "give the output the time of the save instead; the last of --keep-time and "
                 "--no-keep-time counts"},
                {"--sync", nullptr,
                 "sync a new OUT to the disk before ending, as a file that replaces another "
                 "always is"},
            },
            {},
        };
        for (const OptionDefinition& option : TrimOptionDefinitions())
            made.Options.push_back(option);
        const OptionDefinition volume[] = {
            {"--gain", "STEPS",
             "amplification in 1.5 dB steps, -8 to 8 (default TrackBarDefaultAmplification); "
             "MPEG Layer III only"},
            {"--normalize", nullptr,
             "the amplification the volume analysis of the kept frames proposes, as the "
             "volume group's Auto button finds it (also spelt --normalise)"},
            {"--fade-in", "POS",
             "fade-in position 0 to 32 (0 none, 32 is 20 s), or a duration as a TIME (2.1s, "
             "2.1, 0:02.1) taken to the nearest position; MPEG Layer III only"},
            {"--fade-out", "POS", "fade-out, likewise; MPEG Layer III only"},
            {"--dry-run", nullptr,
             "make every check of the save and print what would be written (the name, the "
             "frames and the predicted size), and write nothing; only what writing alone "
             "meets, such as a full disk, is left to the real save"},
            {"--wav", nullptr,
             "the file type: MP3 in a WAV header (Save As also names the proposed file .wav); "
             "without --wav or --mp3 the type follows CheckBoxSaveWAV"},
            {"--mp3", nullptr, "the file type: plain MP3"},
            {"--seamless", nullptr,
             "seamless cuts (CheckBoxSeamlessCuts): also copy the few frames the first kept "
             "frame needs to decode and the one after the last, hidden from gapless players "
             "by the LAME tag, so that they play exactly the source's samples"},
            {"--json", nullptr, "write one JSON object on a line instead of text"},
        };
        for (const OptionDefinition& option : volume)
            made.Options.push_back(option);
        made.Examples = {
            {"save --auto-trim --normalize -o out/ song.mp3",
             "song.mp3 without the silence at both ends and at the normalised volume, written "
             "into the folder out/"},
            {"save --in-place --gain 2 song.mp3", "song.mp3 made 3 dB louder"},
            {"save --begin-time 10 --fade-out 8 -o short.mp3 song.mp3",
             "song.mp3 without its first ten seconds and with a fade-out, as short.mp3"},
        };
        AddBatchOptions(made);
        return made;
    }();
    return definition;
}

void CheckSaveOptions(const CliOptions& options)
{
    ParseSaveRequest(options);
}

int RunSaveCommand(const CliOptions& options, const SettingsRecord& settings, std::ostream& out,
                   std::ostream& err, bool progress)
{
    const SaveRequest request = ParseSaveRequest(options);
    if (request.ToOutput && !request.DryRun && IsTerminalOutput(out))
        throw UsageError("-o - writes the audio to the standard output, which is a terminal; "
                         "redirect it to a file or a pipe");
    const SettingsRecord chosen = SaveSettings(request, options, settings);
    // Only the silence detection reads the levels that judging the ending decodes.
    OpeningChoices choices;
    choices.JudgeEnding = request.Trim.AutoTrim;
    choices.SyncNewFiles = options.Has("--sync");
    // What is read must be what is replaced: a second save of the file waits for this one.
    choices.HoldSaveLock = request.InPlace && !request.DryRun;
    OpenedFile file(options.Operands.at(0), chosen, err, progress, 0, choices);
    EditSession& session = file.Session;

    SaveReport report;
    report.InPlace = request.InPlace;
    report.DryRun = request.DryRun;
    CommandLineQuestions questions(report.Warnings, err, options.Operands.at(0), request.Json,
                                   request.WavChoiceGiven);
    for (const std::string& warning : file.Opening.Warnings)
        questions.Warn(warning);
    if (const std::string warning = ExtraInfoFrameWarning(session); !warning.empty())
        questions.Warn(warning);

    // --normalize needs no check here: the analysis refuses other layers with its own text.
    ApplyVolumeOptions(request.Volume, session);
    const TrimPointsChosen points =
        ResolveTrimPoints(request.Trim, session.Model(), session.Settings());
    session.Trim().SetFrames(TrimValue::Begin, points.Begin);
    session.Trim().SetFrames(TrimValue::End, points.End);
    if (request.Normalize) {
        file.Pump.StartTask("Decoding");
        session.AutoVolume();
        file.Pump.Finish();
    }

    // -o -: the file is made whole in a private folder and then copied out, so that its bytes
    // are those -o FILE writes (the LAME tag at its start holds the CRC of all the audio).
    std::unique_ptr<TemporaryFolder> staging;
    std::string destination;
    bool folderMissing = false;
    if (request.ToOutput) {
        if (!request.DryRun) {
            staging = std::make_unique<TemporaryFolder>();
            destination = staging->PathOf(session.ProposedSaveAsName(request.Wav));
        }
    } else if (!request.InPlace) {
        destination = SaveAsDestination(request, session, folderMissing);
    }
    std::ostream& reportStream = request.ToOutput ? err : out;

    // A dry run goes through every step and refusal of the save and leaves out the writing
    // alone; into a folder still to be made, or to the standard output, there is no place
    // to check beyond what was checked.
    const SaveRun run = request.DryRun ? SaveRun::DryRun : SaveRun::Write;
    SaveOutcome outcome;
    if (request.DryRun && (request.ToOutput || folderMissing)) {
        outcome = session.PredictSave(request.Wav);
    } else {
        if (!request.DryRun)
            file.Pump.StartTask("Writing");
        // --wav and --mp3 choose the type of Save as the Save As dialog's type does: for this
        // save, whatever the layer (CheckBoxSaveWAV wraps Layer III streams only).
        outcome = request.InPlace
                      ? session.Save(questions, request.Wav, run)
                      : session.SaveAs(destination, request.Wav, !request.NoClobber, run);
    }
    file.Pump.Finish();
    if (outcome.Outcome == CommandOutcome::NotValid)
        throw Error(file.Texts.TrimmingPointsNotValid);

    const WriteResult& written = outcome.Written;
    report.Wav = outcome.Wav;
    report.Layer = session.Model().Info.Reference.Layer;
    report.OutputFrameCount = outcome.OutputFrameCount;
    report.PredictedSize = outcome.PredictedSize;
    report.WrittenName = written.WrittenName;
    report.NothingToChange = written.NothingToChange;
    report.Begin = points.Begin;
    report.End = points.End;
    report.Amplification = session.Controls().Amplification;
    report.FadeIn = request.Volume.FadeIn;
    report.FadeOut = request.Volume.FadeOut;
    if (request.DryRun) {
        report.WrittenName = request.ToOutput  ? std::string("-")
                             : request.InPlace ? InPlaceName(options.Operands.at(0), session,
                                                             outcome.OutputFrameCount)
                                               : destination;
    } else if (request.ToOutput) {
        report.ActualSize = CopyFileTo(report.WrittenName, out);
        report.WrittenName = "-";
    } else {
        report.ActualSize = SizeOnDisk(report.WrittenName);
    }

    // -q: the file is the result; a dry run's report is what was asked for.
    if (request.Json)
        WriteSaveJson(reportStream, options.Operands.at(0), report);
    else if (!options.Quiet || request.DryRun)
        WriteSaveText(reportStream, report);
    FlushOutput(reportStream);
    return 0;
}

} // namespace zefrin
