#include "SaveCommand.h"

#include "Batch.h"
#include "EditOptions.h"
#include "EditReports.h"
#include "OpenedFile.h"
#include "TextFormatter.h"
#include "core/Errors.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <string>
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
    std::optional<int32_t> Gain;
    bool Normalize = false;
    int32_t FadeIn = 0;
    int32_t FadeOut = 0;
    std::optional<bool> Wav; // the Save As dialog's file type, or Save's when chosen
    bool NoClobber = false;  // an existing OUT is kept and the save refused
    // Save of a .wav file without its header is what the user asked for: --mp3, or
    // CheckBoxSaveWAV given on the command line.
    bool WavChoiceGiven = false;
    bool Json = false;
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
    request.Gain = SignedNumberOption(options, "--gain", -AmplificationLimit, AmplificationLimit);
    request.Normalize = options.Has("--normalize");
    if (request.Gain && request.Normalize)
        throw UsageError("--gain and --normalize both set the amplification; give one of them");
    request.FadeIn = int32_t(NumberOption(options, "--fade-in", 0, FadePositionLimit).value_or(0));
    request.FadeOut =
        int32_t(NumberOption(options, "--fade-out", 0, FadePositionLimit).value_or(0));
    request.Json = options.Has("--json");
    return request;
}

// The informative lines of a question box, without the question: the lines before the
// first empty one.
std::string QuestionAsWarning(const std::string& text)
{
    const size_t blank = text.find("\n\n");
    return blank == std::string::npos ? text : text.substr(0, blank + 1);
}

std::string SaveAsDestination(const SaveRequest& request, EditSession& session)
{
    // "out/" names a folder, made when it is missing; "out" is one when it exists.
    if (request.Out.back() == '/')
        MakeOutputFolder(request.Out, session.Texts());
    std::error_code error;
    if (!fs::is_directory(request.Out, error))
        return request.Out;
    return (fs::path(request.Out) / session.ProposedSaveAsName(request.Wav)).string();
}

class CommandLineQuestions final : public SessionQuestions
{
  public:
    CommandLineQuestions(std::vector<std::string>& warnings, std::ostream& err, bool quiet,
                         bool wavChoiceGiven)
        : m_warnings(warnings)
        , m_err(err)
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
            WriteWarning(m_err, text);
    }

  private:
    std::vector<std::string>& m_warnings;
    std::ostream& m_err;
    bool m_quiet;
    bool m_wavChoiceGiven;
};

int64_t SizeOnDisk(const std::string& name)
{
    std::error_code error;
    const auto size = fs::file_size(name, error);
    if (error)
        throw Error("The saved file \"" + name + "\" cannot be read back - " + error.message());
    return int64_t(size);
}

} // namespace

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
                 "it under FILE's name as Save As proposes it (with the length when "
                 "CheckBoxSaveAs_WithTime is on). Several files keep their subfolders under "
                 "their operand. OUT may not be FILE itself, however spelt"},
                {"-n", nullptr, "the same as --no-clobber"},
                {"--no-clobber", nullptr, "never replace a file at OUT: the save is refused"},
                {"--in-place", nullptr,
                 "Save: rewrite FILE (renamed with its length when CheckBoxSave_WithTime is "
                 "on). A .wav file with a WAV header is only saved with --wav (keep the "
                 "header), --mp3 (write it without) or --set CheckBoxSaveWAV=..."},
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
             "volume group's Auto button finds it"},
            {"--fade-in", "POS",
             "fade-in position 0 to 32 (0 none, 32 is 20 s); MPEG Layer III only"},
            {"--fade-out", "POS", "fade-out position 0 to 32"},
            {"--wav", nullptr,
             "the file type: MP3 in a WAV header (Save As also names the proposed file .wav); "
             "without --wav or --mp3 the type follows CheckBoxSaveWAV"},
            {"--mp3", nullptr, "the file type: plain MP3"},
            {"--seamless", nullptr,
             "seamless cuts (CheckBoxSeamlessCuts): also copy the few frames the first kept "
             "frame needs to decode and the one after the last, hidden from gapless players "
             "by the LAME tag, so that they play exactly the source's samples"},
            {"--json", nullptr, "write one JSON object instead of text"},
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

int RunSaveCommand(const CliOptions& options, const SettingsRecord& settings, std::ostream& out,
                   std::ostream& err, bool progress)
{
    const SaveRequest request = ParseSaveRequest(options);
    SettingsRecord chosen = WithSeamlessOption(options, settings);
    // Save follows CheckBoxSaveWAV; --wav and --mp3 say it for this save.
    if (request.InPlace && request.Wav)
        chosen.CheckBoxSaveWAV = *request.Wav ? 1 : 0;
    OpenedFile file(options.Operands.at(0), chosen, err, progress);
    EditSession& session = file.Session;

    SaveReport report;
    report.InPlace = request.InPlace;
    CommandLineQuestions questions(report.Warnings, err, request.Json, request.WavChoiceGiven);
    for (const std::string& warning : file.Opening.Warnings)
        questions.Warn(warning);

    // --normalize needs no check here: the analysis refuses other layers with its own text.
    CheckVolumeOptionsFit(request.Gain.value_or(0), request.FadeIn, request.FadeOut,
                          session.Model());
    const TrimPointsChosen points =
        ResolveTrimPoints(request.Trim, session.Model(), session.Settings());
    session.Trim().SetFrames(TrimValue::Begin, points.Begin);
    session.Trim().SetFrames(TrimValue::End, points.End);
    session.SetVolume(request.Gain.value_or(session.Controls().Amplification), request.FadeIn,
                      request.FadeOut);
    if (request.Normalize)
        session.AutoVolume();

    const SaveOutcome outcome =
        request.InPlace
            ? session.Save(questions)
            : session.SaveAs(SaveAsDestination(request, session), request.Wav, !request.NoClobber);
    file.Pump.Finish();
    if (outcome.Outcome == CommandOutcome::NotValid)
        throw Error(file.Texts.TrimmingPointsNotValid);

    const WriteResult& written = outcome.Written;
    report.Wav = outcome.Wav;
    report.OutputFrameCount = outcome.OutputFrameCount;
    report.PredictedSize = outcome.PredictedSize;
    report.WrittenName = written.WrittenName;
    report.NothingToChange = written.NothingToChange;
    report.Begin = points.Begin;
    report.End = points.End;
    report.Amplification = session.Controls().Amplification;
    report.ActualSize = SizeOnDisk(report.WrittenName);

    if (request.Json)
        WriteSaveJson(out, report);
    else
        WriteSaveText(out, report);
    // A full disk or a closed pipe must not pass for a complete report.
    out.flush();
    if (!out)
        throw Error("Failed to write the output");
    return 0;
}

} // namespace zefrin
