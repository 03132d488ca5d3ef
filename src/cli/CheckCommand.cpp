#include "CheckCommand.h"

#include "Batch.h"
#include "CheckProblems.h"
#include "JsonWriter.h"
#include "OpenedFile.h"
#include "StandardStreams.h"
#include "TextFormatter.h"
#include "core/Errors.h"
#include "core/SourceFile.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <sys/stat.h>

namespace zefrin {

namespace {

bool SameName(const std::string& a, const std::string& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

// The advanced CBR detection turns the frames of a VBR file without a "Xing" header that have
// another bitrate than nearly all the others into missing headers: a repair the window offers,
// and no damage of the file. check reads the frames as they are unless --set asks for it.
SettingsRecord SettingsForChecking(const CliOptions& options, SettingsRecord settings)
{
    const auto& assigned = options.Settings.Assignments;
    if (std::none_of(assigned.begin(), assigned.end(),
                     [](const auto& a) { return SameName(a.first, "CheckBoxSmartCBR"); }))
        settings.CheckBoxSmartCBR = 0;
    return settings;
}

// The first bytes behind the last complete frame when the last frame is incomplete (the
// mapping of the opening is gone by now): they tell a frame cut short from junk.
std::vector<uint8_t> TailBytes(const std::string& fileName, const StreamModel& model,
                               const MessageTexts& texts)
{
    const StreamInfo& info = model.Info;
    if (!info.LastFrameIncomplete)
        return {};
    const FrameRecord& tail = model.Frames[uint32_t(info.FrameCount)];
    struct stat st
    {
    };
    const int handle = OpenRegularFile(
        fileName, false, texts.MessageStrings[MessageStringOpenFailed] + " \"" + fileName + "\"",
        texts, &st);
    std::vector<uint8_t> bytes(std::min<uint32_t>(tail.Length, 4));
    try {
        bytes.resize(
            ReadAt(handle, int64_t(tail.Offset), bytes.data(), uint32_t(bytes.size()), texts));
    } catch (...) {
        CloseFile(handle);
        throw;
    }
    CloseFile(handle);
    return bytes;
}

bool IsEmptyFile(const std::string& fileName)
{
    struct stat st
    {
    };
    return fileName != "-" && stat(fileName.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           st.st_size == 0;
}

const char* KindName(ProblemKind kind)
{
    return kind == ProblemKind::Damage ? "damage" : "notice";
}

void WriteCheckJson(std::ostream& out, const std::string& file, bool damaged,
                    const std::vector<FileProblem>& problems)
{
    JsonWriter json(out);
    BeginFileObject(json, file);
    json.Member("Damaged", damaged);
    json.Key("Problems").BeginArray();
    for (const FileProblem& problem : problems) {
        json.BeginObject();
        json.Member("Kind", KindName(problem.Kind));
        json.Member("Problem", problem.Name);
        json.Member("Text", problem.Text);
        if (!problem.Header.empty())
            json.Member("Header", problem.Header);
        for (const auto& [name, value] : problem.Figures)
            json.Member(name, value);
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
    json.Finish();
}

// check of one file: its lines or its JSON object; 1 when it is damaged.
int CheckFile(const CliOptions& options, const SettingsRecord& settings, std::ostream& out,
              std::ostream& err, bool progress)
{
    const std::string& fileName = options.Operands.at(0);
    const bool strict = options.Has("--strict");
    const bool verbose = options.Has("--verbose");
    const bool json = options.Has("--json");

    std::vector<FileProblem> problems;
    try {
        // The ending is the one notice: its decode is left out where no notice can show or
        // count, which leaves what info --quick reads.
        OpeningChoices choices;
        choices.JudgeEnding = verbose || strict || json;
        OpenedFile file(fileName, settings, err, progress, 0, choices);
        const StreamModel& model = file.Session.Model();
        problems =
            FindProblems(model, file.Texts, TailBytes(file.Session.FileName(), model, file.Texts));
    } catch (const Error& e) {
        std::optional<FileProblem> noAudio =
            NoAudioProblem(e.what(), MessageTexts(), IsEmptyFile(fileName));
        if (!noAudio)
            throw; // the file could not be read: a failure, not a judgement of it
        problems.push_back(std::move(*noAudio));
    }

    const bool damaged = std::any_of(problems.begin(), problems.end(), [&](const auto& p) {
        return strict || p.Kind == ProblemKind::Damage;
    });
    if (json) {
        WriteCheckJson(out, fileName, damaged, problems);
    } else {
        const std::string name = DisplayName(fileName);
        bool shown = false;
        for (const FileProblem& problem : problems) {
            if (problem.Kind == ProblemKind::Notice && !verbose && !strict)
                continue;
            out << name << ": " << KindName(problem.Kind) << ": " << problem.Text << '\n';
            shown = true;
        }
        if (!shown && verbose)
            out << name << ": OK\n";
    }
    FlushOutput(out);
    return damaged ? 1 : 0;
}

} // namespace

const CommandDefinition& CheckCommandDefinition()
{
    static const CommandDefinition definition = [] {
        CommandDefinition made{
            "check",
            "find damaged MP3 files and name what is wrong with them",
            "Checks FILE and prints a line for each problem it has. Damage, which makes the exit "
            "status 1: no MPEG audio, missing frame headers, bad CRCs, a last frame cut short, "
            "junk between the tags and the audio, a Xing, Info or VBRI header whose frame or "
            "byte count does not match the stream. A notice, shown with -v only: an abrupt "
            "ending (which every track of a gapless album has). A clean file prints nothing. "
            "Nothing is written.",
            "the Frames page of the Advanced info window, the CRC field and the Ending field.",
            "FILE",
            1,
            1,
            {
                {"--json", nullptr,
                 "write one JSON object on a line for every file, clean ones included"},
                {"--verbose", nullptr, "show the notices as well, and FILE: OK for a clean file"},
                {"--strict", nullptr, "count notices as damage: they are shown and fail the check"},
            },
            {
                {"check -r ~/Music", "a line for each damaged file under ~/Music"},
                {"check -v --strict album/*.mp3",
                 "every file with its problems or OK; an abrupt ending fails too"},
                {"check --json -r ~/Music | jq -r 'select(.Damaged) | .File'",
                 "the names of the damaged files, one a line"},
            },
        };
        AddBatchOptions(made);
        // RunCheckCommand runs the batch itself: its lines name their file and need no
        // heading, and a damaged file sets the exit status.
        made.Batchable = false;
        return made;
    }();
    return definition;
}

int RunCheckCommand(const CliOptions& options, const SettingsRecord& settings, std::ostream& out,
                    std::ostream& err, bool progress)
{
    const SettingsRecord checking = SettingsForChecking(options, settings);
    if (!IsBatch(options))
        return CheckFile(options, checking, out, err, progress);
    BatchPresentation presentation;
    presentation.LinesNameTheFile = true;
    presentation.NonZeroName = "damaged";
    return RunBatch(CheckFile, options, checking, out, err, progress, nullptr, presentation);
}

} // namespace zefrin
