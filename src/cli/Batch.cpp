#include "Batch.h"

#include "Interruption.h"
#include "JsonWriter.h"
#include "StandardStreams.h"
#include "TextFormatter.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace zefrin {

namespace {

namespace fs = std::filesystem;

constexpr uint64_t MaximumJobs = 256;

bool IsAudioName(const fs::path& path)
{
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return extension == ".mp3" || extension == ".mp2" || extension == ".mp1" ||
           extension == ".mpg" || extension == ".mpeg" || extension == ".wav";
}

// The audio files of `folder` into `found`, with -r those of its subfolders (not following
// links to folders, so that a loop of links ends). A folder that cannot be read is named in
// `problems`: its files would otherwise be missing from the batch without a word.
void AddFolder(const fs::path& folder, bool recursive, std::vector<fs::path>& found,
               std::vector<std::string>& problems)
{
    std::error_code error;
    std::vector<fs::path> subfolders;
    fs::directory_iterator it(folder, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        std::error_code typeError;
        if (recursive && it->is_directory(typeError) && !it->is_symlink(typeError))
            subfolders.push_back(it->path());
        else if (it->is_regular_file(typeError) && IsAudioName(it->path()))
            found.push_back(it->path());
    }
    if (error)
        problems.push_back(folder.string() + ": the folder cannot be read - " + error.message());
    for (const fs::path& subfolder : subfolders)
        AddFolder(subfolder, recursive, found, problems);
}

struct FileResult
{
    std::string Out;
    std::string Err;
    std::string Failure; // the failure's line when the file failed
    int ExitCode = 0;    // what the command returned
    bool Started = false;
    bool Done = false;
    bool Abandoned = false; // an interruption stopped the file: nothing of it was kept
};

// The single-file command for one file, failures caught as the program's own texts.
void RunOne(const SingleFileCommand& command, const CliOptions& options,
            const SettingsRecord& settings, const BatchFile& file, FileResult& result)
{
    CliOptions one = options;
    one.Operands = {file.Path};
    std::ostringstream out, err;
    try {
        // A save into a folder puts each file into its subfolder there, made as needed.
        const std::optional<std::string> to = options.Value("-o");
        if (to && !file.Subfolder.empty()) {
            std::string folder = *to;
            if (folder.back() != '/')
                folder += '/';
            one.Values.emplace_back("-o", folder + file.Subfolder);
        }
        result.ExitCode = command(one, settings, out, err, false);
    } catch (const Interrupted&) {
        result.Abandoned = true;
    } catch (const std::exception&) {
        result.Failure = CaughtFailureLine();
    }
    result.Out = out.str();
    result.Err = err.str();
}

} // namespace

void AddBatchOptions(CommandDefinition& definition)
{
    definition.Batchable = true;
    definition.Operands = "FILE|FOLDER...";
    definition.MaxOperands = std::numeric_limits<size_t>::max();
    definition.Options.push_back(
        {"-r", nullptr, "with folders among the operands: their subfolders as well"});
    definition.Options.push_back(
        {"--jobs", "N",
         "files worked on at the same time (default: the number of processors); with several "
         "files, each result comes in the order of the operands"});
}

bool IsBatch(const CliOptions& options)
{
    if (options.Operands.size() > 1 || options.Has("-r"))
        return true;
    std::error_code error;
    return !options.Operands.empty() && fs::is_directory(options.Operands.front(), error);
}

void CheckBatchOptions(const CliOptions& options)
{
    NumberOption(options, "--jobs", 1, MaximumJobs);
}

std::vector<BatchFile> BatchFiles(const std::vector<std::string>& operands, bool recursive,
                                  std::vector<std::string>* problems)
{
    std::vector<BatchFile> found;
    std::vector<std::string> ignored;
    std::vector<std::string>& named = problems ? *problems : ignored;
    for (const std::string& operand : operands) {
        std::error_code error;
        if (!fs::is_directory(operand, error)) {
            found.push_back({operand, {}});
            continue;
        }
        std::vector<fs::path> audio;
        const size_t problemsBefore = named.size();
        AddFolder(operand, recursive, audio, named);
        if (audio.empty() && named.size() == problemsBefore)
            named.push_back(operand + ": no MPEG audio or WAV file" +
                            (recursive ? " in the folder or its subfolders" : " in the folder"));
        std::sort(audio.begin(), audio.end());
        for (const fs::path& path : audio) {
            std::string subfolder = path.parent_path().lexically_relative(operand).generic_string();
            if (subfolder == ".")
                subfolder.clear();
            else if (!subfolder.empty())
                subfolder += '/';
            found.push_back({path.string(), subfolder});
        }
    }
    // One file, once: a second in-place save of the same file would apply its edits twice.
    std::set<std::pair<dev_t, ino_t>> seen;
    std::vector<BatchFile> files;
    for (BatchFile& file : found) {
        struct stat st
        {
        };
        if (stat(file.Path.c_str(), &st) == 0 && !seen.insert({st.st_dev, st.st_ino}).second)
            continue;
        files.push_back(std::move(file));
    }
    return files;
}

int RunBatch(const SingleFileCommand& command, const CliOptions& options,
             const SettingsRecord& settings, std::ostream& out, std::ostream& err, bool progress,
             BatchOutputCheck checkOutputs, const BatchPresentation& presentation)
{
    const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
    const auto jobs =
        unsigned(NumberOption(options, "--jobs", 1, MaximumJobs).value_or(processors));
    const bool json = options.Has("--json");
    std::vector<std::string> problems;
    const std::vector<BatchFile> batch = BatchFiles(options.Operands, options.Has("-r"), &problems);
    for (const std::string& problem : problems)
        WriteWarning(err, problem);
    if (checkOutputs)
        checkOutputs(options, batch);
    std::vector<std::string> files;
    for (const BatchFile& file : batch)
        files.push_back(file.Path);

    std::vector<FileResult> results(files.size());
    std::mutex mutex;
    std::condition_variable finished;
    size_t next = 0;
    const auto work = [&] {
        for (;;) {
            size_t i = 0;
            {
                // After an interruption no file starts.
                const std::lock_guard<std::mutex> lock(mutex);
                if (next >= files.size() || InterruptRequested())
                    return;
                i = next++;
                results[i].Started = true;
            }
            FileResult result;
            RunOne(command, options, settings, batch[i], result);
            const std::lock_guard<std::mutex> lock(mutex);
            result.Started = true;
            results[i] = std::move(result);
            results[i].Done = true;
            finished.notify_one();
        }
    };
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < std::min<size_t>(jobs, files.size()); ++t)
        threads.emplace_back(work);

    // Results in the order of the operands, each as soon as it and those before it are there.
    // An interruption is noticed within a poll: a file that has not started by then never
    // will, and the files still running end at their next event pump.
    constexpr auto Poll = std::chrono::milliseconds(50);
    size_t failed = 0;
    size_t nonZero = 0;
    size_t abandoned = 0;
    size_t reported = 0;
    bool shownAny = false;
    for (size_t i = 0; i < files.size(); ++i) {
        FileResult result;
        {
            std::unique_lock<std::mutex> lock(mutex);
            while (!finished.wait_for(lock, Poll, [&] {
                return results[i].Done || (!results[i].Started && InterruptRequested());
            })) {
            }
            if (!results[i].Done)
                continue;
            result = std::move(results[i]);
        }
        if (progress)
            err << "\r\033[K";
        const std::string& file = files[i];
        ++reported;
        if (result.Abandoned) {
            ++abandoned;
            // JSON readers get a line for every file that was started; text shows nothing of it.
            if (json)
                WriteFileError(out, file, "Interrupted: the file is unchanged");
            continue;
        }
        // Its warnings, each of which names the file already.
        err << result.Err;
        if (result.Failure.empty() && result.ExitCode != 0)
            ++nonZero;
        if (!result.Failure.empty()) {
            ++failed;
            WriteFailure(err, file, result.Failure);
            if (json)
                WriteFileError(out, file, result.Failure);
        } else if (json) {
            out << result.Out; // one line, headed by the file
        } else if (presentation.LinesNameTheFile) {
            out << result.Out;
        } else if (!result.Out.empty()) {
            // A file with nothing to show (a quiet save) gets no heading either.
            if (shownAny)
                out << '\n';
            out << "==> " << file << " <==\n" << result.Out;
            shownAny = true;
        }
        if (progress)
            err << (i + 1) << " of " << files.size() << " files" << std::flush;
    }
    for (std::thread& thread : threads)
        thread.join();
    if (progress)
        err << "\r\033[K";
    const bool interrupted = InterruptRequested();
    // Each save took its new name without a sync; one sync of their file system at the end
    // costs one wait for the disk instead of one a file.
    const std::optional<std::string> to = options.Value("-o");
    if (to && options.Command == "save" && !options.Has("--in-place") &&
        !options.Has("--dry-run") && !options.Has("--sync") && *to != "-") {
        const int folder = open(to->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder >= 0) {
            syncfs(folder);
            close(folder);
        }
    }

    // Every finished file's line is out before the program ends by the signal, however the
    // output is buffered.
    if (interrupted) {
        FlushOutput(out);
        err << "zefrin-cli: interrupted: " << reported - abandoned - failed << " of "
            << files.size() << " files done; the others are unchanged\n";
        err.flush();
        return 1;
    }
    if (!options.Quiet) {
        err << files.size() << (files.size() == 1 ? " file, " : " files, ") << files.size() - failed
            << " done, ";
        if (presentation.NonZeroName)
            err << nonZero << ' ' << presentation.NonZeroName << ", ";
        err << failed << " failed\n";
    }
    FlushOutput(out);
    // An operand that gave no file counts as a failure: the user asked for files that were
    // not worked on.
    return failed > 0 || nonZero > 0 || !problems.empty() ? 1 : 0;
}

int RunWithJsonFailure(const SingleFileCommand& command, const CliOptions& options,
                       const SettingsRecord& settings, std::ostream& out, std::ostream& err,
                       bool progress)
{
    std::string failure;
    try {
        return command(options, settings, out, err, progress);
    } catch (const UsageError&) {
        throw;
    } catch (const Interrupted&) {
        throw;
    } catch (const std::exception&) {
        failure = CaughtFailureLine();
    }
    WriteFailure(err, options.Operands.at(0), failure);
    // A split that fails keeps none of its tracks: its line says so as a written one would.
    WriteFileError(out, options.Operands.at(0), failure,
                   options.Command == "split" ? "Outputs" : "");
    out.flush();
    return 1;
}

} // namespace zefrin
