// What the writer produces: Save gives what Save As gives and keeps the file's mode and date,
// the model after a Save describes the saved file, the predicted size is the written size,
// memory output stays inside its buffer, the frames change only where the gain does, and the
// failures carry their texts.
#include "WriterSession.h"
#include "core/Crc16.h"
#include "core/FrameHeader.h"
#include "core/SourceFile.h"
#include "core/WavHeader.h"
#include "edit/FileNameLength.h"
#include "support/GaplessOracles.h"
#include "support/MpegReference.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

using namespace zefrin;
using namespace zefrin::test;
using namespace zefrin::test::writer;

namespace {

// Not used by any case below: no failure here is a full disk, so no expected text ends with this
// line.
constexpr const char* DiskFullLine = "\nIs your disk full?";
// The text expected when the source's size or modification time no longer matches what was seen at
// opening, for Save and Save As alike.
constexpr const char* FileChangedText = "The file has changed since it was opened";
// The nanoseconds are not zero, so SameTime, which compares seconds and nanoseconds, fails when a
// kept date is copied only to the whole second.
constexpr timespec OldTime{981173106, 123456789}; // 2001-02-03, with nanoseconds

using Tuning = void (*)(SettingsRecord&);

// The container and the codec ffprobe finds in a file, one a line.
std::string FfprobeFormatOf(const fs::path& path)
{
    // The stream's codec line comes out before the container's line, so a WAV file holding MP3
    // reads "mp3\nwav\n". The path is shell-quoted so that spaces in it survive the command line.
    return RunCommand("ffprobe -v error -show_entries format=format_name:stream=codec_name "
                      "-of default=noprint_wrappers=1:nokey=1 " +
                      ShellQuote(path.string()))
        .Out;
}

// Gives the file a known date, so a later stat can tell whether a save kept it or wrote a new one.
void SetTimes(const fs::path& path, const timespec& time)
{
    // The first entry is the access time and the second the modification time; both get the same
    // value.
    const timespec times[2] = {time, time};
    // Flags 0 follows a symbolic link to the file it leads to. A failed ASSERT returns only from
    // this helper, not from the test that called it.
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// The recipe helpers take the recipe by value and return it changed, so they nest, as in
// Tagged(InWav(wrap)). This one adds an ID3v2 tag before the audio and an ID3v1 record at the very
// end.
FileRecipe Tagged(FileRecipe recipe = {})
{
    recipe.Id3v2 = true;
    recipe.Id3v1 = true;
    return recipe;
}

// With the default 120 frames, BuildFile adds stray bytes after frames 6, 13, ... 118, which is 17
// blocks or 221 bytes. None follows the last frame, because frame 119 fails the i + 1 < Frames
// test.
FileRecipe WithJunk(FileRecipe recipe = {})
{
    recipe.JunkEvery = 7;
    recipe.JunkBytes = 13;
    return recipe;
}

// The first 150 bytes of a 121st frame become the incomplete last frame.
FileRecipe WithTail(FileRecipe recipe = {})
{
    recipe.TailBytes = 150;
    return recipe;
}

// With 300 frames, the frames with i % 3 == 2 are one bitrate step higher: 100 of them.
FileRecipe Vbr(FileRecipe recipe = {})
{
    recipe.Vbr = true;
    recipe.Frames = 300;
    return recipe;
}

// Every synthesized frame carries a CRC.
FileRecipe WithCrc(FileRecipe recipe = {})
{
    recipe.Shape.Crc = true;
    return recipe;
}

FileRecipe InWav(WavWrap wrap, FileRecipe recipe = {})
{
    recipe.Wrap = wrap;
    return recipe;
}

// BuildFile appends these after the WAV wrapper, in the order Lyrics3v2, APE, ID3v1.
FileRecipe AllTrailingTags(FileRecipe recipe = {})
{
    recipe.Lyrics = true;
    recipe.Ape = true;
    recipe.Id3v1 = true;
    return recipe;
}

// A case's source: a hand-built file, or one encoded by lame when LameOptions is given.
struct Source
{
    // Used only when LameOptions is null.
    FileRecipe Recipe;
    // Also names the fixture, so every case with the same options shares one encoding.
    const char* LameOptions = nullptr;

    // A lame source is an 8-second sine made once, cached under "lame" plus the options, and
    // Recipe is ignored for it.
    Bytes Make() const
    {
        if (LameOptions == nullptr)
            return BuildFile(Recipe);
        return ReadFileBytes(LameFixture(std::string("lame") + LameOptions, LameOptions, 8));
    }
};

// Creates the parent folders, so two copies can sit in folders a and b under the same file name.
fs::path PlaceFile(const fs::path& path, const Bytes& bytes)
{
    fs::create_directories(path.parent_path());
    WriteFileBytes(path, bytes);
    return path;
}

// The parts of the stream model that an in-place Save rewrites, compared with what a fresh
// opening of the saved file finds.
void ExpectModelDescribes(const StreamModel& model, const fs::path& saved,
                          const std::string& context)
{
    // A second session with default settings reads the saved file from scratch. Its model is what
    // the rewritten model must match.
    WriterSession fresh;
    fresh.Open(saved);
    const StreamInfo& is = model.Info;
    const StreamInfo& should = fresh.Model->Info;
    EXPECT_EQ(is.FrameCount, should.FrameCount) << context;
    EXPECT_EQ(is.FrameBytes, should.FrameBytes) << context;
    EXPECT_EQ(is.LastFrameIncomplete, should.LastFrameIncomplete) << context;
    EXPECT_EQ(model.DurationSeconds, fresh.Model->DurationSeconds) << context;
    EXPECT_EQ(is.FileSize, should.FileSize) << context;
    EXPECT_EQ(is.RiffHeaderSize, should.RiffHeaderSize) << context;
    EXPECT_EQ(is.Wav.FormatTag, should.Wav.FormatTag) << context;
    EXPECT_EQ(is.Wav.FormatLength, should.Wav.FormatLength) << context;
    EXPECT_EQ(is.Wav.TrailOffset, should.Wav.TrailOffset) << context;
    EXPECT_EQ(is.Wav.TrailSize, should.Wav.TrailSize) << context;
    EXPECT_EQ(model.Id3v2.TotalSize, fresh.Model->Id3v2.TotalSize) << context;
    EXPECT_EQ(is.Id3v1Size, should.Id3v1Size) << context;
    // The ID3v1 contents are compared only when the file has one. With no tag, only the size of
    // zero is checked.
    if (should.Id3v1Size > 0) {
        EXPECT_TRUE(is.Id3v1 == should.Id3v1) << context;
    }
    EXPECT_EQ(is.LyricsSize, should.LyricsSize) << context;
    if (should.LyricsSize > 0) {
        EXPECT_EQ(is.LyricsOffset, should.LyricsOffset) << context;
    }
    EXPECT_EQ(is.ApeSize, should.ApeSize) << context;
    if (should.ApeSize > 0) {
        EXPECT_EQ(is.ApeOffset, should.ApeOffset) << context;
    }
    // Every record, the incomplete tail's included, and the end offset after them.
    const int32_t records = should.FrameCount + (should.LastFrameIncomplete ? 1 : 0);
    // The loop runs up to and including index `records`, the entry after the last frame. There
    // only the offset, the end of the audio, is compared. The min keeps the index within the
    // model's own records when its frame count is smaller.
    for (int32_t i = 0; i <= std::min(records, is.FrameCount); ++i) {
        const FrameRecord& a = model.Frames[uint32_t(i)];
        const FrameRecord& b = fresh.Model->Frames[uint32_t(i)];
        const bool same = a.Offset == b.Offset &&
                          (i == records || (a.Length == b.Length && a.HeaderSize == b.HeaderSize));
        if (!same) {
            ADD_FAILURE() << context << ": record " << i << " is at " << a.Offset << " ("
                          << a.Length << " bytes), the file has it at " << b.Offset << " ("
                          << b.Length << " bytes)";
            // Once one offset differs, every later one differs too, so the first mismatch is
            // reported alone.
            break;
        }
    }
}

} // namespace

TEST(WriterSave, GivesWhatSaveAsGivesAndKeepsModeAndDate)
{
    // Each case saves one copy of a file in place and writes another with Save As from the same
    // settings. Both must give the same bytes, and the in-place file must keep its mode and, when
    // asked, its date.
    struct Case
    {
        const char* Name;
        FileRecipe Recipe;
        EditControls Controls;
        Tuning Tune;
        bool PreserveDate;
    };
    // In the controls, the first two numbers trim frames at the beginning and at the end, and the
    // third is the amplification. The fourth is the fade-in, as the case names show. In the
    // settings, -1 turns a check box on and 0 turns it off. RadioButtonID3Remove is 0 to remove
    // ID3v1, 1 to keep it, and 2 to make it from the name.
    const Case cases[] = {
        {"trim", Tagged(), {5, 7, 0, 0, 0}, nullptr, true},
        {"gain and fades on frames with CRC", WithCrc(), {0, 0, 3, 11, 11}, nullptr, false},
        {"a WAV header: the file grows",
         Tagged(),
         {0, 0, 0, 0, 0},
         [](SettingsRecord& s) { s.CheckBoxSaveWAV = -1; },
         true},
        {"tags dropped",
         Tagged(),
         {0, 0, 0, 0, 0},
         [](SettingsRecord& s) {
             // Together with the ID3v1 removal below, this drops both tags, so the file shrinks at
             // both ends.
             s.CheckBoxKeepID3v2 = 0;
             s.RadioButtonID3Remove = 0;
         },
         true},
        {"ID3v1 made from the name",
         {},
         {0, 0, 0, 0, 0},
         [](SettingsRecord& s) { s.RadioButtonID3Remove = 2; },
         true},
        {"bytes between frames kept",
         WithJunk(),
         {2, 2, 0, 0, 0},
         [](SettingsRecord& s) { s.CheckBoxCleanup = 0; },
         false},
        {"a seek frame made",
         Vbr(),
         {0, 0, 0, 0, 0},
         [](SettingsRecord& s) { s.CheckBoxCreateVBRseekInfo = -1; },
         true},
        {"Lyrics3 and APE moved down", AllTrailingTags(), {10, 0, 0, 0, 0}, nullptr, true},
        {"another program's WAV file kept with its chunks",
         AllTrailingTags(Tagged(InWav(WavWrap::OtherProgram))),
         {1, 2, 1, 0, 0},
         [](SettingsRecord& s) { s.CheckBoxSaveWAV = -1; },
         true},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const Bytes original = BuildFile(c.Recipe);
        // Both copies carry the same file name, so a case that makes ID3v1 from the name writes
        // the same tag in both.
        const fs::path forSaveAs = PlaceFile(dir / "a" / "Artist - Title.mp3", original);
        const fs::path forSave = PlaceFile(dir / "b" / "Artist - Title.mp3", original);
        for (const fs::path& path : {forSaveAs, forSave}) {
            // A mode other than the usual default, so the check after the save can tell it was
            // carried over.
            fs::permissions(path,
                            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
            SetTimes(path, OldTime);
        }

        // Outside folders a and b, so it never appears in the folder whose hidden files are
        // counted.
        const fs::path expectedPath = dir / "expected.mp3";
        WriterSession saveAs, save;
        // Settings and controls are set before Open and are the same for both sessions, so opening
        // and saving see the same choices in each.
        for (WriterSession* session : {&saveAs, &save}) {
            if (c.Tune)
                c.Tune(session->Settings);
            session->Settings.CheckBoxPreserveDate = c.PreserveDate ? -1 : 0;
            session->Controls = c.Controls;
        }
        // Save As leaves the copy in folder a as it was and writes expectedPath.
        saveAs.Open(forSaveAs);
        saveAs.SaveAs(expectedPath);
        save.Open(forSave);
        // Save rewrites the copy in folder b in place.
        const WriteResult result = save.Save();
        // Both dates, before reading the files can move the access date.
        for (const fs::path& written : {forSave, expectedPath}) {
            struct stat st
            {
            };
            ASSERT_EQ(stat(written.c_str(), &st), 0);
            // The Save As output takes the source's date too when dates are preserved, and a fresh
            // one when they are not.
            EXPECT_EQ(SameTime(st.st_mtim, OldTime), c.PreserveDate) << c.Name << ": " << written;
            EXPECT_EQ(SameTime(st.st_atim, OldTime), c.PreserveDate) << c.Name << ": " << written;
        }
        // The in-place file must come out of the rewrite with the mode set above.
        EXPECT_EQ(fs::status(forSave).permissions(),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read)
            << c.Name;
        const Bytes expected = ReadFileBytes(expectedPath);
        // Every case changes something, so none may report that there was nothing to save.
        EXPECT_FALSE(result.NothingToChange) << c.Name;
        EXPECT_EQ(result.Size, int64_t(expected.size())) << c.Name;
        // With no length in the name, Save writes back under the source's own path.
        EXPECT_EQ(result.WrittenName, forSave.string()) << c.Name;
        EXPECT_TRUE(ReadFileBytes(forSave) == expected) << c.Name;
        // The writer's temporary file starts with "." and must be gone once Save has returned.
        EXPECT_TRUE(HiddenFiles(forSave.parent_path()).empty()) << c.Name;
    }
}

TEST(WriterSave, ThroughASymbolicLinkRewritesTheFileItLeadsTo)
{
    TempDir dir;
    const Bytes original = BuildFile(Tagged());
    const fs::path file = PlaceFile(dir / "music" / "song.mp3", original);
    const fs::path link = dir / "link.mp3";
    // Save works through the link; only the file it leads to may change.
    fs::create_symlink(file, link);
    WriterSession session;
    session.Open(link);
    session.Controls = {3, 0, 1, 0, 0};
    // Save As runs first, from the same model and controls, to give the bytes that Save must
    // produce.
    session.SaveAs(dir / "expected.mp3");
    session.Save();
    // The link must stay a link, not turn into a regular file of its own.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(ReadFileBytes(file) == ReadFileBytes(dir / "expected.mp3"));
    // Neither the target's folder nor the link's folder may keep a temporary file.
    EXPECT_TRUE(HiddenFiles(dir / "music").empty());
    EXPECT_TRUE(HiddenFiles(dir.Path()).empty());
}

TEST(WriterSave, RewritesTheModelAsAFreshOpeningSeesIt)
{
    struct Case
    {
        const char* Name;
        FileRecipe Recipe;
        EditControls Controls;
        Tuning Tune;
    };
    // Every case keeps the file open after saving, through the session's CheckBoxCloseAfterSave of
    // 0, so the writer must rewrite the model in place. The cases cover the file's layouts:
    // trailing tags, CRCs, stray bytes, WAV headers, a new seek frame and an incomplete tail.
    const Case cases[] = {
        {"trim between tags", AllTrailingTags(Tagged()), {3, 4, 0, 0, 0}, nullptr},
        {"gain on frames with CRC", WithCrc(), {0, 0, 2, 0, 0}, nullptr},
        {"bytes between frames kept",
         WithJunk(),
         {2, 0, 0, 0, 0},
         [](SettingsRecord& s) { s.CheckBoxCleanup = 0; }},
        {"a WAV header added",
         Tagged(),
         {1, 1, 0, 0, 0},
         [](SettingsRecord& s) { s.CheckBoxSaveWAV = -1; }},
        {"a seek frame made",
         Vbr(),
         {0, 5, 0, 0, 0},
         [](SettingsRecord& s) { s.CheckBoxCreateVBRseekInfo = -1; }},
        {"incomplete last frame kept",
         WithTail(),
         {0, 0, 0, 0, 0},
         [](SettingsRecord& s) { s.CheckBoxRemoveLastFrame = 0; }},
        {"another program's WAV chunks kept, odd data",
         Tagged(InWav(WavWrap::OtherProgram)),
         {1, 0, 0, 0, 0},
         [](SettingsRecord& s) { s.CheckBoxSaveWAV = -1; }},
        {"an MPEG format chunk kept",
         InWav(WavWrap::Mpeg),
         {0, 2, 0, 0, 0},
         [](SettingsRecord& s) { s.CheckBoxSaveWAV = -1; }},
        {"another program's WAV saved without its chunks",
         Tagged(InWav(WavWrap::OtherProgram)),
         {1, 0, 0, 0, 0},
         nullptr},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const fs::path path = PlaceFile(dir / "song.mp3", BuildFile(c.Recipe));
        WriterSession session;
        // Tuning comes before Open because the same settings are applied again when the file is
        // reopened below.
        if (c.Tune)
            c.Tune(session.Settings);
        session.Open(path);
        session.Controls = c.Controls;
        const WriteResult result = session.Save();
        // Without a rewritten model, the comparisons after it would check the model of the old
        // file.
        ASSERT_TRUE(result.ModelUpdated) << c.Name;
        EXPECT_FALSE(result.CloseFile) << c.Name;
        // Compares every field the save rewrites with a fresh opening of the saved file.
        ExpectModelDescribes(*session.Model, path, c.Name);

        // Editing goes on from the rewritten model as from a fresh opening of the file.
        const EditControls next{1, 1, -1, 0, 0};
        session.Controls = next;
        // Written from the model that Save rewrote.
        session.SaveAs(dir / "from-model.mp3");
        // A new session with the same tuning, so any difference between the two outputs comes from
        // the model alone.
        WriterSession reopened;
        if (c.Tune)
            c.Tune(reopened.Settings);
        reopened.Open(path);
        reopened.Controls = next;
        reopened.SaveAs(dir / "from-file.mp3");
        // Both outputs must be byte for byte the same, whatever the first edit changed.
        EXPECT_TRUE(ReadFileBytes(dir / "from-model.mp3") == ReadFileBytes(dir / "from-file.mp3"))
            << c.Name;
    }
}

TEST(WriterSave, LengthInTheNameNeverReplacesAnotherFile)
{
    // First with the length name free, then with another file already under it.
    for (const bool nameTaken : {false, true}) {
        TempDir dir;
        const fs::path path = PlaceFile(dir / "song.mp3", BuildFile({}));
        WriterSession session;
        // A save puts the output's length into the file name.
        session.Settings.CheckBoxSave_WithTime = -1;
        session.Open(path);
        session.Controls.Begin = 10;
        // Called for its side effect: it fills State.OutputFrameCount, which is needed to build
        // the same name the writer will build.
        session.Parameters();
        // Builds the name from the reference frame header and the 110 frames that remain after
        // trimming 10 from 120.
        const LengthInsertion renamed = InsertLengthIntoFileName(
            "song.mp3", session.Model->Info.Reference, uint32_t(session.State.OutputFrameCount));
        ASSERT_TRUE(renamed.Done);
        const fs::path lengthName = dir / renamed.NewName;
        // Puts another file under the length name, which the save must leave alone.
        if (nameTaken)
            WriteFileText(lengthName, "another file");

        const WriteResult result = session.Save();
        // A file saved under a new name ends closed in both cases, so the model is not rewritten.
        EXPECT_TRUE(result.CloseFile) << nameTaken;
        EXPECT_FALSE(result.ModelUpdated) << nameTaken;
        // When the length name is taken, the output goes back to the source's path. Otherwise it
        // goes to the length name and the source is gone.
        const fs::path saved = nameTaken ? path : lengthName;
        EXPECT_EQ(result.WrittenName, saved.string()) << nameTaken;
        EXPECT_EQ(int64_t(fs::file_size(saved)), session.State.PredictedSize) << nameTaken;
        if (nameTaken) {
            // The file that was already there keeps its contents.
            EXPECT_EQ(ReadFileText(lengthName), "another file");
        } else {
            // With the new name free, the source does not remain beside the renamed output.
            EXPECT_FALSE(fs::exists(path));
        }
    }
}

TEST(WriterSave, SavesThatEndWithTheFileClosed)
{
    struct Case
    {
        const char* Name;
        Tuning Tune;
    };
    // Each case is a setting that makes a save end with the file closed: added silence at either
    // end, or the explicit close option.
    const Case cases[] = {
        {"silence added at the beginning",
         [](SettingsRecord& s) { s.ComboBoxAddSilenceBeginning = 2; }},
        {"silence added at the end", [](SettingsRecord& s) { s.ComboBoxAddSilenceEnd = 2; }},
        {"close after saving", [](SettingsRecord& s) { s.CheckBoxCloseAfterSave = -1; }},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const fs::path path = PlaceFile(dir / "song.mp3", BuildFile({}));
        WriterSession session;
        c.Tune(session.Settings);
        session.Open(path);
        // Trims 3 frames so that there is something to save.
        session.Controls.End = 3;
        const int32_t framesBefore = session.Model->Info.FrameCount;
        const WriteResult result = session.Save();
        EXPECT_TRUE(result.CloseFile) << c.Name;
        EXPECT_FALSE(result.ModelUpdated) << c.Name;
        // The model still describes the file as it was opened: its frame count is not changed.
        EXPECT_EQ(session.Model->Info.FrameCount, framesBefore) << c.Name;
        // The size on disk must still equal the size predicted from the settings.
        EXPECT_EQ(int64_t(fs::file_size(path)), session.State.PredictedSize) << c.Name;
    }
}

TEST(WriterSave, WithoutAnyChangeTouchesNothing)
{
    // A WAV file saved as one: its header, however another program laid it out, is as long as
    // the one the save would write.
    const WavWrap wraps[] = {WavWrap::None, WavWrap::Own, WavWrap::OtherProgram, WavWrap::Mpeg};
    for (const WavWrap wrap : wraps) {
        for (const bool closeAfterwards : {false, true}) {
            // Only the wrapper is traced; the inner loop's close flag shows in the failing
            // CloseFile check.
            SCOPED_TRACE(int(wrap));
            TempDir dir;
            const fs::path path = PlaceFile(dir / "song.mp3", BuildFile(InWav(wrap)));
            // An old date makes any rewrite visible in the modification time.
            SetTimes(path, OldTime);
            struct stat before
            {
            };
            ASSERT_EQ(stat(path.c_str(), &before), 0);
            WriterSession session;
            // The file has no ID3v1, so removing it changes nothing.
            session.Settings.RadioButtonID3Remove = 0;
            // Dates are not preserved, so a rewrite would get a new modification time and could
            // not hide behind the kept one.
            session.Settings.CheckBoxPreserveDate = 0;
            session.Settings.CheckBoxCloseAfterSave = closeAfterwards ? -1 : 0;
            session.Settings.CheckBoxSaveWAV = wrap == WavWrap::None ? 0 : -1;
            session.Open(path);

            const WriteResult result = session.Save();
            // Nothing written: the result says so, with a size of 0.
            EXPECT_TRUE(result.NothingToChange);
            EXPECT_EQ(result.Size, 0);
            // The close setting is still honoured when nothing was saved.
            EXPECT_EQ(result.CloseFile, closeAfterwards);
            struct stat after
            {
            };
            ASSERT_EQ(stat(path.c_str(), &after), 0);
            // The same inode shows the file was not replaced by a new one.
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_TRUE(SameTime(after.st_mtim, before.st_mtim));
            EXPECT_TRUE(HiddenFiles(dir.Path()).empty());
        }
    }
}

TEST(WriterSave, EditsThatKeepTheSizeAreStillSaved)
{
    struct Case
    {
        const char* Name;
        EditControls Controls;
        Tuning Tune;
    };
    // 0.1 s of silence is 3 frames here, as long as the 3 frames trimmed.
    const Case cases[] = {
        {"gain", {0, 0, 1, 0, 0}, nullptr},
        {"fade-in", {0, 0, 0, 11, 0}, nullptr},
        {"frames trimmed and as many silent ones added",
         {3, 0, 0, 0, 0},
         [](SettingsRecord& s) { s.ComboBoxAddSilenceEnd = 1; }},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const Bytes original = BuildFile({});
        const fs::path path = PlaceFile(dir / "a" / "song.mp3", original);
        const fs::path other = PlaceFile(dir / "b" / "song.mp3", original);
        WriterSession save, saveAs;
        for (WriterSession* session : {&save, &saveAs}) {
            // The source has no ID3v1 and 0 asks for none, so the size depends on the frames
            // alone.
            session->Settings.RadioButtonID3Remove = 0;
            if (c.Tune)
                c.Tune(session->Settings);
            session->Controls = c.Controls;
        }
        saveAs.Open(other);
        saveAs.SaveAs(dir / "expected.mp3");
        save.Open(path);
        // Only frames copied from the source count, so trimming 3 leaves 117 and the silent frames
        // are not included.
        ASSERT_EQ(save.Parameters().CopyCount, 120 - c.Controls.Begin);
        // The predicted size equals the source's, so a save that looked only at sizes would find
        // nothing to do.
        ASSERT_EQ(save.State.PredictedSize, int64_t(original.size())) << c.Name;

        const WriteResult result = save.Save();
        // Each edit must still be written, and its bytes must match the Save As output.
        EXPECT_FALSE(result.NothingToChange) << c.Name;
        EXPECT_TRUE(ReadFileBytes(path) == ReadFileBytes(dir / "expected.mp3")) << c.Name;
    }
}

TEST(WriterMemory, GetsTheFileOutputWithoutWavHeaderOrId3v2)
{
    for (const bool wav : {false, true}) {
        TempDir dir;
        // All the tags at both ends, so the memory output's tail holds Lyrics3, APE and ID3v1.
        const fs::path path = PlaceFile(dir / "song.mp3", BuildFile(AllTrailingTags(Tagged())));
        WriterSession session;
        session.Settings.CheckBoxSaveWAV = wav ? -1 : 0;
        session.Open(path);
        session.Controls = {2, 3, 1, 11, 0};
        // Written to a file first, for the bytes the memory output must repeat.
        const WriteParameters toFile = session.Parameters((dir / "out.mp3").string());
        session.Write(toFile);
        const Bytes file = ReadFileBytes(dir / "out.mp3");
        // The memory output leaves out what comes before the audio in the file: the program's WAV
        // header in the WAV case, the ID3v2 tag otherwise.
        const size_t lead = wav ? Mp3WavHeaderSize : size_t(session.Model->Id3v2.TotalSize);
        // With no lead, the comparison below would check nothing that a file save doesn't.
        ASSERT_GT(lead, 0u);

        // A buffer as long as the whole file is more than enough room.
        Bytes memory(file.size(), 0);
        WriteParameters toMemory = toFile;
        // An empty destination with a memory pointer set sends the same write into the buffer.
        toMemory.DestName.clear();
        toMemory.MemoryOut = memory.data();
        toMemory.MemoryOutCapacity = memory.size();
        const WriteResult result = session.Write(toMemory);
        EXPECT_EQ(result.Size, int64_t(file.size() - lead)) << wav;
        // The buffer must hold the file's bytes from the end of the lead on.
        EXPECT_TRUE(std::equal(file.begin() + long(lead), file.end(), memory.begin())) << wav;
    }
}

// A WAV file saved as one keeps the chunks of its wrapper in their order, those after the data
// too, with the sizes and the sample count brought up to date; its format chunk is the
// program's own, except a 0x50 one, which keeps its MPEG fields. A file without chunks of its
// own gets the program's 58-byte header. Save and Save As write the same bytes; memory gets
// the audio and the tags alone.
TEST(WriterWav, KeepsTheChunksOfOtherProgramsInTheirOrder)
{
    struct Case
    {
        const char* Name;
        WavWrap Wrap;
        std::vector<std::string> Chunks;
    };
    // The order ReadRiff must find. Wrappers with chunks of their own keep them, and the other two
    // get the program's two chunks.
    const Case cases[] = {
        {"another program's", WavWrap::OtherProgram, {"fmt ", "fact", "LIST", "data", "id3 "}},
        {"an MPEG format chunk", WavWrap::Mpeg, {"fmt ", "LIST", "data", "id3 "}},
        {"the program's own", WavWrap::Own, {"fmt ", "data"}},
        {"none", WavWrap::None, {"fmt ", "data"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TempDir dir;
        const Bytes original = BuildFile(Tagged(InWav(c.Wrap)));
        const fs::path path = PlaceFile(dir / "a" / "song.wav", original);
        const fs::path inPlace = PlaceFile(dir / "b" / "song.wav", original);
        WriterSession session;
        session.Settings.CheckBoxSaveWAV = -1;
        session.Open(path);
        session.Controls = {1, 0, 0, 0, 0}; // 119 frames of 417 bytes: odd data
        // Frames[1] is the first kept frame after trimming 1, and the offset of the audio in the
        // source.
        const FrameRecord first = session.Model->Frames[1];
        session.SaveAs(dir / "out.wav");
        const Bytes out = ReadFileBytes(dir / "out.wav");
        // The predicted size covers whatever wrapper is written.
        EXPECT_EQ(int64_t(out.size()), session.State.PredictedSize);

        const RiffSeen seen = ReadRiff(out);
        std::vector<std::string> names;
        for (const ChunkSeen& chunk : seen.Chunks)
            names.push_back(chunk.Id);
        ASSERT_EQ(names, c.Chunks);
        // Dereferences find_if's result without checking it. It is valid only because the chunk
        // names were asserted just above.
        const auto chunk = [&seen](const std::string& id) {
            return *std::find_if(seen.Chunks.begin(), seen.Chunks.end(),
                                 [&id](const ChunkSeen& s) { return s.Id == id; });
        };
        // The wrappers that end in an "id3 " chunk put the ID3v1 tag outside the RIFF.
        const bool trail = c.Chunks.back() == "id3 ";
        // 119 frames of 417 bytes: 49623 bytes, an odd count.
        const uint32_t audio = 119 * 417;
        const ChunkSeen data = chunk("data");
        // Without chunks after it, the data chunk counts the tags, as it always has.
        EXPECT_EQ(data.Length, trail ? audio : audio + 128);
        // With chunks after the data, the 128-byte ID3v1 record follows the RIFF and is not
        // counted in it. Without them, the RIFF length covers all of the file but its first 8
        // bytes.
        EXPECT_EQ(seen.RiffLength, out.size() - 8 - (trail ? 128 : 0));
        // The kept frames are copied unchanged from the source's second frame on.
        EXPECT_TRUE(std::equal(out.begin() + long(data.Offset) + 8,
                               out.begin() + long(data.Offset) + 8 + audio,
                               original.begin() + long(first.Offset)));
        // The ID3v1 record ends the output as it ended the source.
        EXPECT_TRUE(std::equal(out.end() - 128, out.end(), original.end() - 128));

        const FrameHeader& reference = session.Model->Info.Reference;
        std::array<uint8_t, Mp3WavHeaderSize> own{};
        // The program's own 58-byte header for the same data, 119 frames and their length in
        // milliseconds, built for comparison.
        BuildMp3WavHeader(own, true, 44100, data.Length, 119, FramesToMilliseconds(reference, 119));
        const Bytes format = chunk("fmt ").Body;
        if (c.Wrap == WavWrap::Mpeg) {
            // Only the average byte rate follows the data.
            Bytes expected = WavFormatBody(WavFormatMpeg, 22);
            // In the program's header the format body starts at byte 20, after RIFF, its size,
            // WAVE, "fmt " and the body length. Body bytes 8 to 11 are the average byte rate,
            // which is bytes 28 to 31 of the header.
            std::copy(own.begin() + 28, own.begin() + 32, expected.begin() + 8);
            EXPECT_EQ(format, expected);
        } else {
            // Bytes 20 to 49 are the 30-byte format body: 20 + 30 + 8 bytes for the data chunk's
            // id and size make the 58.
            EXPECT_EQ(format, Bytes(own.begin() + 20, own.begin() + 50));
        }
        if (!trail) {
            // Without chunks of its own, the output begins with exactly the program's header.
            EXPECT_TRUE(std::equal(own.begin(), own.end(), out.begin()));
        } else {
            EXPECT_EQ(chunk("LIST").Body, WrapperList);
            EXPECT_EQ(chunk("id3 ").Body, WrapperTrail);
            // The pad byte after the odd data, then the chunk.
            EXPECT_EQ(out[data.Offset + 8 + audio], 0);
            EXPECT_EQ(chunk("id3 ").Offset, data.Offset + 8 + audio + 1);
        }
        if (c.Wrap == WavWrap::OtherProgram) {
            // The fact chunk's sample count becomes 119 × 1152 = 137088.
            EXPECT_EQ(Little32(chunk("fact").Body, 0), 119u * 1152);
        }
        // ffprobe must read the output as MP3 audio in a WAV container.
        EXPECT_EQ(FfprobeFormatOf(dir / "out.wav"), "mp3\nwav\n");

        WriterSession save;
        save.Settings.CheckBoxSaveWAV = -1;
        save.Open(inPlace);
        save.Controls = session.Controls;
        // Save in place must give the bytes Save As gave, and its model must describe them.
        const WriteResult saved = save.Save();
        EXPECT_EQ(saved.Size, int64_t(out.size()));
        EXPECT_TRUE(ReadFileBytes(inPlace) == out);
        ExpectModelDescribes(*save.Model, inPlace, c.Name);

        Bytes memory(out.size(), 0);
        // The parameters for Save (empty destination), with the output then sent to memory.
        WriteParameters toMemory = session.Parameters();
        toMemory.MemoryOut = memory.data();
        toMemory.MemoryOutCapacity = memory.size();
        // Cut down to the bytes actually written.
        memory.resize(size_t(session.Write(toMemory).Size));
        Bytes expected(out.begin() + long(data.Offset) + 8,
                       out.begin() + long(data.Offset) + 8 + audio);
        expected.insert(expected.end(), out.end() - 128, out.end());
        // Memory gets the kept audio and the ID3v1 record, without the wrapper's chunks or the pad
        // byte.
        EXPECT_TRUE(memory == expected);
    }
}

TEST(WriterMemory, NeverWritesPastItsCapacity)
{
    TempDir dir;
    const fs::path path = PlaceFile(dir / "song.mp3", BuildFile(Tagged()));
    WriterSession session;
    session.Open(path);
    session.Controls = {0, 0, 2, 0, 0};
    WriteParameters p = session.Parameters();
    // Turned off for the buffer checks; it is not on in the size the buffer is measured against.
    p.AllowSeekFrame = false;
    // The memory output leaves out the ID3v2 tag, so it needs the predicted file size less the
    // tag's size.
    const auto needed = size_t(session.State.PredictedSize - session.Model->Id3v2.TotalSize);

    // Guard bytes past the capacity, filled with 0xA5, show any byte written beyond it.
    constexpr size_t Guard = 64;
    // Empty, one byte, half, one short, exact and one over. The first four must fail and the last
    // two succeed.
    for (const size_t capacity :
         {size_t(0), size_t(1), needed / 2, needed - 1, needed, needed + 1}) {
        Bytes buffer(capacity + Guard, 0xA5);
        p.MemoryOut = buffer.data();
        p.MemoryOutCapacity = capacity;
        WriteResult result;
        // ErrorText returns the text of the error that the write reports, or an empty string when
        // there is none.
        const std::string text = ErrorText([&] { result = session.Write(p); });
        if (capacity < needed) {
            // The text names the capacity the writer was given, not the size it needed.
            EXPECT_EQ(text, "Output buffer too small (" + std::to_string(capacity) + " bytes)");
        } else {
            EXPECT_EQ(text, "") << capacity;
            EXPECT_EQ(result.Size, int64_t(needed)) << capacity;
        }
        // Checked whether the write failed or not: nothing may land from the capacity on.
        EXPECT_TRUE(std::all_of(buffer.begin() + long(capacity), buffer.end(),
                                [](uint8_t b) { return b == 0xA5; }))
            << "written past " << capacity << " bytes";
    }
}

TEST(WriterErrors, CarryTheirTexts)
{
    using Damage = void (*)(const fs::path&);
    struct Case
    {
        const char* Name;
        bool InPlace;
        const char* Dest;
        Damage Harm;      // done to the source after it was opened
        std::string Text; // "%s" stands for the source's path
    };
    // Each damage is done between opening and saving, so the writer's view of the source is out of
    // date.
    const Damage removed = [](const fs::path& p) { fs::remove(p); };
    const Damage grown = [](const fs::path& p) { fs::resize_file(p, fs::file_size(p) + 100); };
    const Damage emptied = [](const fs::path& p) { fs::resize_file(p, 0); };
    // Rewritten with the same size: only the modification time tells.
    const Damage rewritten = [](const fs::path& p) {
        const Bytes bytes = ReadFileBytes(p);
        // The access time is left as it is. The modification time becomes one second past the
        // original's whole seconds, so it always differs from the time seen at opening.
        const timespec later[2] = {{0, UTIME_OMIT}, {ModificationTime(p).tv_sec + 1, 0}};
        WriteFileBytes(p, bytes);
        // Set after the write, because writing the file sets its modification time itself.
        utimensat(AT_FDCWD, p.c_str(), later, 0);
    };
    // The system's text for a missing file, as the writer appends it.
    const std::string noFile = std::strerror(ENOENT);
    // None of these is a full disk, so none asks whether it is.
    const Case cases[] = {
        {"destination folder missing", false, "missing/out.mp3", nullptr,
         "Can't create destination file - " + noFile},
        {"source removed, Save As", false, "out.mp3", removed,
         "Failed to open the file \"%s\" - " + noFile},
        {"source removed, Save", true, "", removed, "Failed to open the file \"%s\" - " + noFile},
        {"source grown, Save As", false, "out.mp3", grown, FileChangedText},
        {"source grown, Save", true, "", grown, FileChangedText},
        {"source rewritten, Save As", false, "out.mp3", rewritten, FileChangedText},
        {"source rewritten, Save", true, "", rewritten, FileChangedText},
        {"source emptied, Save", true, "", emptied,
         std::string("Failed to create file mapping - ") + std::strerror(EINVAL)},
    };
    // Every case opens an intact tagged file and sets an amplification of 1, so that there is
    // something to save.
    for (const Case& c : cases) {
        TempDir dir;
        const fs::path path = PlaceFile(dir / "song.mp3", BuildFile(Tagged()));
        WriterSession session;
        session.Open(path);
        session.Controls.Amplification = 1;
        // The damage comes after Open, while the session still holds the old figures.
        if (c.Harm)
            c.Harm(path);
        // What the damage left, for checking that the failed save changed nothing.
        const Bytes left = fs::exists(path) ? ReadFileBytes(path) : Bytes();
        const fs::path dest = c.InPlace ? fs::path() : dir / c.Dest;

        const std::string text =
            ErrorText([&] { c.InPlace ? session.Save() : session.SaveAs(dest); });
        std::string expected = c.Text;
        // Only the first "%s" is replaced, with the path the session opened.
        if (const size_t at = expected.find("%s"); at != std::string::npos)
            expected.replace(at, 2, path.string());
        EXPECT_EQ(text, expected) << c.Name;
        // A source that still exists must hold exactly what the damage left.
        EXPECT_TRUE(!fs::exists(path) || ReadFileBytes(path) == left) << c.Name;
        EXPECT_TRUE(HiddenFiles(dir.Path()).empty()) << c.Name;
        // A Save As that finds the source damaged must not leave a partial destination behind.
        if (!c.InPlace && c.Harm) {
            EXPECT_FALSE(fs::exists(dest)) << c.Name;
        }
    }
}

TEST(WriterSizes, PredictedSizeIsWrittenSize)
{
    struct Case
    {
        const char* Name;
        Source From;
        EditControls Controls;
        Tuning Tune;
    };
    // Tunings shared by several cases below.
    const Tuning keepTail = [](SettingsRecord& s) { s.CheckBoxRemoveLastFrame = 0; };
    const Tuning noCleanup = [](SettingsRecord& s) { s.CheckBoxCleanup = 0; };
    const Tuning wav = [](SettingsRecord& s) { s.CheckBoxSaveWAV = -1; };
    const Tuning createSeekFrame = [](SettingsRecord& s) { s.CheckBoxCreateVBRseekInfo = -1; };
    // Each case pairs a source layout with an edit. The Save As output's size on disk and the byte
    // count the writer reports must both equal the prediction, and reopening the output must give
    // the predicted frame count and tail.
    const Case cases[] = {
        {"bytes between frames dropped", {WithJunk()}, {2, 3, 0, 0, 0}, nullptr},
        {"bytes between frames kept", {WithJunk()}, {2, 3, 0, 0, 0}, noCleanup},
        {"bytes between frames kept, nothing trimmed", {WithJunk()}, {0, 0, 0, 0, 0}, noCleanup},
        {"incomplete last frame kept", {WithTail()}, {0, 0, 0, 0, 0}, keepTail},
        {"incomplete last frame removed", {WithTail()}, {0, 0, 0, 0, 0}, nullptr},
        {"incomplete last frame trimmed with the end", {WithTail()}, {0, 2, 0, 0, 0}, keepTail},
        {"incomplete last frame and bytes between frames kept",
         {WithTail(WithJunk())},
         {0, 0, 0, 0, 0},
         [](SettingsRecord& s) {
             s.CheckBoxRemoveLastFrame = 0;
             s.CheckBoxCleanup = 0;
         }},
        {"WAV header", {Tagged()}, {1, 1, 0, 0, 0}, wav},
        {"seek frame made", {Vbr()}, {4, 4, 0, 0, 0}, createSeekFrame},
        {"seek frame made, silence added",
         {Vbr()},
         {0, 0, 0, 0, 0},
         [](SettingsRecord& s) {
             s.CheckBoxCreateVBRseekInfo = -1;
             s.ComboBoxAddSilenceBeginning = 5;
             s.ComboBoxAddSilenceEnd = 3;
         }},
        {"lame's Xing frame kept", {{}, "-V4"}, {10, 10, 0, 0, 0}, nullptr},
        {"lame's Info frame kept", {{}, "-b128"}, {10, 10, 0, 0, 0}, nullptr},
        {"WAV header before lame's Info frame", {{}, "-b128"}, {0, 0, 0, 0, 0}, wav},
        {"an Info frame too short for a variable bitrate's table",
         {[] {
             // A 300-frame VBR stream behind an "Info" frame at bitrate index 1, the smallest
             // frame that BuildFile makes for it.
             FileRecipe r = Vbr();
             r.InfoFrameBitrate = 1;
             return r;
         }()},
         {0, 0, 0, 0, 0},
         nullptr},
        {"ID3v1 removed",
         {Tagged()},
         {0, 0, 0, 0, 0},
         [](SettingsRecord& s) { s.RadioButtonID3Remove = 0; }},
        {"ID3v1 kept",
         {Tagged()},
         {0, 0, 0, 0, 0},
         [](SettingsRecord& s) { s.RadioButtonID3Remove = 1; }},
        {"ID3v1 kept, but the source has none",
         {},
         {0, 0, 0, 0, 0},
         [](SettingsRecord& s) { s.RadioButtonID3Remove = 1; }},
        {"ID3v1 made from the name",
         {},
         {0, 0, 0, 0, 0},
         [](SettingsRecord& s) { s.RadioButtonID3Remove = 2; }},
        {"ID3v1 remade over the source's",
         {Tagged()},
         {0, 0, 0, 0, 0},
         [](SettingsRecord& s) { s.RadioButtonID3Remove = 2; }},
        {"ID3v2 dropped",
         {Tagged()},
         {0, 0, 0, 0, 0},
         [](SettingsRecord& s) { s.CheckBoxKeepID3v2 = 0; }},
        {"silence at both ends",
         {},
         {0, 0, 0, 0, 0},
         [](SettingsRecord& s) {
             s.ComboBoxAddSilenceBeginning = 3;
             s.ComboBoxAddSilenceEnd = 5;
         }},
        {"Lyrics3 and APE", {AllTrailingTags(Tagged())}, {5, 5, 2, 0, 0}, nullptr},
        {"seamless cuts, bytes between frames kept",
         {WithJunk()},
         {10, 10, 0, 0, 0},
         [](SettingsRecord& s) {
             s.CheckBoxSeamlessCuts = -1;
             s.CheckBoxCleanup = 0;
         }},
        {"seamless cuts in a WAV file",
         {Tagged()},
         {3, 3, 0, 0, 0},
         [](SettingsRecord& s) {
             s.CheckBoxSeamlessCuts = -1;
             s.CheckBoxSaveWAV = -1;
         }},
        {"seamless cut at the start, silence at the end",
         {},
         {5, 5, 0, 0, 0},
         [](SettingsRecord& s) {
             s.CheckBoxSeamlessCuts = -1;
             s.ComboBoxAddSilenceEnd = 3;
         }},
        // 119 frames of 417 bytes: odd data, a pad byte before the chunks after it.
        {"another program's WAV kept, odd data",
         {InWav(WavWrap::OtherProgram)},
         {1, 0, 0, 0, 0},
         wav},
        {"another program's WAV kept, even data",
         {InWav(WavWrap::OtherProgram)},
         {1, 1, 0, 0, 0},
         wav},
        {"another program's WAV saved as MP3",
         {InWav(WavWrap::OtherProgram)},
         {1, 0, 0, 0, 0},
         nullptr},
        {"another program's WAV kept, tags and silence",
         {AllTrailingTags(Tagged(InWav(WavWrap::OtherProgram)))},
         {3, 2, 0, 0, 0},
         [](SettingsRecord& s) {
             s.CheckBoxSaveWAV = -1;
             s.ComboBoxAddSilenceBeginning = 1;
             s.RadioButtonID3Remove = 2;
         }},
        {"another program's WAV kept, seek frame made",
         {Vbr(InWav(WavWrap::OtherProgram))},
         {1, 0, 0, 0, 0},
         [](SettingsRecord& s) {
             s.CheckBoxSaveWAV = -1;
             s.CheckBoxCreateVBRseekInfo = -1;
         }},
        {"an MPEG format chunk kept", {InWav(WavWrap::Mpeg)}, {1, 0, 0, 0, 0}, wav},
        {"the program's own WAV header", {Tagged(InWav(WavWrap::Own))}, {1, 0, 0, 0, 0}, wav},
        {"the program's own WAV saved as MP3",
         {Tagged(InWav(WavWrap::Own))},
         {1, 0, 0, 0, 0},
         nullptr},
    };
    for (const Case& c : cases) {
        TempDir dir;
        // The name gives "ID3v1 made from the name" an artist and a title to use.
        const fs::path path = PlaceFile(dir / "Artist - Title.mp3", c.From.Make());
        WriterSession session;
        if (c.Tune)
            c.Tune(session.Settings);
        session.Open(path);
        session.Controls = c.Controls;
        const fs::path out = dir / "out.mp3";
        // Written to "out.mp3" even when the output is a WAV file. The name does not decide the
        // format.
        const WriteResult result = session.SaveAs(out);
        EXPECT_EQ(int64_t(fs::file_size(out)), session.State.PredictedSize) << c.Name;
        EXPECT_EQ(result.BytesWritten, session.State.PredictedSize) << c.Name;

        WriterSession reopened;
        reopened.Open(out);
        // The output holds as many frames as predicted, and an incomplete tail only when the state
        // says one was included.
        EXPECT_EQ(reopened.Model->Info.FrameCount, session.State.OutputFrameCount) << c.Name;
        EXPECT_EQ(reopened.Model->Info.LastFrameIncomplete,
                  session.State.IncludeIncompleteTail == 1)
            << c.Name;
    }
}

// Seamless cuts: before the first kept frame go the frame before it and, when that one reaches
// back into the bit reservoir, a carrier of the bytes it needs; after the last kept frame goes
// the frame after it. Those frames are predicted, written and counted in the LAME tag like
// any other, and its delay and padding (1152 samples a frame) hide them again. The LAME tag is
// read by its layout, not by the writer's code.
TEST(WriterSizes, SeamlessCutsArePredictedWrittenAndCountedInTheLameTag)
{
    struct Case
    {
        const char* Name;
        Source From;
        EditControls Controls;
        int32_t BeginFrames, EndFrames; // the margins; BeginFrames -1: 1, or 2 with a carrier
        int32_t Frames;                 // audio frames written; -1 for lame's files
        int64_t AudioBytes;             // bytes of those frames; -1 for lame's files
    };
    FileRecipe plain;
    // A zero main_data_begin means the frame before the first kept one needs no bytes from earlier
    // frames.
    plain.Shape.SilentSideInfo = true; // main_data_begin 0: nothing to carry
    // 120 frames of 417 bytes whose main data begin 122 bytes back. A carrier of 511 bytes
    // of reservoir is the frame of the lowest bitrate that holds them: 192 kbit/s, 626 bytes.
    const Case cases[] = {
        {"cut at the start: a carrier and the frame before",
         {},
         {10, 0},
         2,
         0,
         112,
         626 + 111 * 417},
        {"cut at the start, no reservoir: the frame before",
         {plain},
         {10, 0},
         1,
         0,
         111,
         111 * 417},
        {"cut at the end: the frame after", {}, {0, 10}, 0, 1, 111, 111 * 417},
        {"both ends, frames with CRCs", {WithCrc()}, {10, 10}, 2, 1, 103, 626 + 102 * 417},
        {"lame's Info frame, both ends", {{}, "-b128"}, {10, 10}, -1, 1, -1, -1},
        {"lame's Xing frame, both ends", {{}, "-V4"}, {20, 15}, -1, 1, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TempDir dir;
        const Bytes source = c.From.Make();
        const fs::path path = PlaceFile(dir / "song.mp3", source);
        WriterSession session;
        session.Settings.CheckBoxSeamlessCuts = -1;
        session.Open(path);
        session.Controls = c.Controls;
        const fs::path out = dir / "out.mp3";
        const WriteResult result = session.SaveAs(out);

        // The hand-built cases give the margin. For lame's files it is read from the source's own
        // frames.
        int32_t beginFrames = c.BeginFrames;
        if (beginFrames < 0) {
            // A carrier when the frame before the first kept one has a main_data_begin.
            const auto frames = mpeg::Walk(source.data(), 0, source.size());
            // Walk's index 0 is lame's tag frame, so index Begin is the audio frame just before
            // the first kept one.
            const size_t before = size_t(c.Controls.Begin); // the Info frame comes first
            const uint8_t* frame = source.data() + frames[before].Offset;
            // The nine bits right after the 4-byte header, where an MPEG-1 frame without a CRC
            // keeps main_data_begin.
            const int mainDataBegin = frame[4] << 1 | frame[5] >> 7;
            beginFrames = mainDataBegin > 0 ? 2 : 1;
        }
        const EditState& state = session.State;
        EXPECT_EQ(state.SeamlessBeginFrames, beginFrames);
        EXPECT_EQ(state.SeamlessCarrier, beginFrames == 2);
        EXPECT_EQ(state.SeamlessEndFrames, c.EndFrames);
        // For lame's files: the frame count less both trims plus both margins. In the first
        // hand-built case that sum is 120 − 10 + 2 = 112.
        const int32_t frames = c.Frames >= 0 ? c.Frames
                                             : session.Model->Info.FrameCount - c.Controls.Begin -
                                                   c.Controls.End + beginFrames + c.EndFrames;
        EXPECT_EQ(state.OutputFrameCount, frames);
        EXPECT_EQ(int64_t(fs::file_size(out)), state.PredictedSize);
        EXPECT_EQ(result.BytesWritten, state.PredictedSize);

        // The LAME tag is read from the output file itself.
        const LameTag tag = ReadLameTag(out);
        ASSERT_TRUE(tag.Found);
        EXPECT_EQ(tag.AudioFrames, frames);
        // Nothing follows the audio, so the tag's end of audio is the file's end.
        EXPECT_EQ(tag.AudioEnd, fs::file_size(out));
        if (c.AudioBytes >= 0) {
            // The bytes after the tag frame. With a cut of 10 at the start, that is the 626-byte
            // carrier plus the frame before and 110 kept frames, 111 × 417.
            EXPECT_EQ(int64_t(tag.AudioEnd - tag.FrameOffset - tag.FrameLength), c.AudioBytes);
        }
        EXPECT_EQ(tag.Frames, frames);
        // The byte count and music length in the tag both span from the tag frame to the end of
        // the audio.
        EXPECT_EQ(tag.Bytes, long(tag.AudioEnd - tag.FrameOffset));
        EXPECT_EQ(tag.MusicLength, tag.AudioEnd - tag.FrameOffset);
        EXPECT_TRUE(tag.MusicCrcRight);
        EXPECT_TRUE(tag.TagCrcRight);
        // 1152 samples for each margin frame: 2304 with a carrier, 1152 without one.
        EXPECT_EQ(tag.Delay, 1152 * beginFrames);
        EXPECT_EQ(tag.Padding, 1152 * c.EndFrames);

        // Every protected frame written, the carrier's included, has its right CRC.
        const Bytes written = ReadFileBytes(out);
        // Every protected frame after the tag frame, the carrier included. The tag frame itself is
        // skipped.
        for (const mpeg::Frame& f : mpeg::Walk(written.data(), tag.FrameOffset, written.size())) {
            if (f.Format.Protected && f.Offset != tag.FrameOffset) {
                EXPECT_EQ(mpeg::StoredCrc(written.data() + f.Offset),
                          mpeg::ExpectedCrc(written.data() + f.Offset))
                    << "frame at " << f.Offset;
            }
        }
    }
}

TEST(WriterFrames, GainChangesOnlyGainFieldsAndMendsOnlyCorrectCrcs)
{
    TempDir dir;
    // lame's -p puts a CRC in every frame.
    const fs::path path =
        PlaceFile(dir / "song.mp3", ReadFileBytes(LameFixture("crc.mp3", "-b128 -p", 3)));
    // The frame whose stored CRC is made wrong.
    constexpr int32_t Broken = 20;
    {
        // One frame's stored CRC made wrong.
        WriterSession probe;
        probe.Open(path);
        Bytes bytes = ReadFileBytes(path);
        // Byte 4 is the first byte of the stored CRC, just after the 4-byte header.
        bytes[probe.Model->Frames[Broken].Offset + 4] ^= 0x5A;
        WriteFileBytes(path, bytes);
    }
    const Bytes source = ReadFileBytes(path);
    WriterSession session;
    session.Open(path);
    // The damage is seen: exactly one bad CRC.
    ASSERT_EQ(session.Model->Info.BadCrcCount, 1);
    const StreamModel& in = *session.Model;

    struct Case
    {
        const char* Name;
        EditControls Controls;
    };
    const Case cases[] = {
        {"gain", {0, 0, 2, 0, 0}},
        {"fade-in", {0, 0, 0, 11, 0}},
    };
    for (const Case& c : cases) {
        session.Controls = c.Controls;
        const fs::path outPath = dir / (std::string(c.Name) + ".mp3");
        session.SaveAs(outPath);
        const Bytes output = ReadFileBytes(outPath);
        WriterSession saved;
        saved.Open(outPath);
        const StreamModel& out = *saved.Model;
        // Neither edit trims, so frame i of the output is frame i of the source.
        ASSERT_EQ(out.Info.FrameCount, in.Info.FrameCount) << c.Name;

        int changed = 0;
        for (int32_t i = 0; i < in.Info.FrameCount; ++i) {
            const uint8_t* before = source.data() + in.Frames[uint32_t(i)].Offset;
            const uint8_t* after = output.data() + out.Frames[uint32_t(i)].Offset;
            const uint32_t length = in.Frames[uint32_t(i)].Length;
            const std::optional<FrameHeader> read = mpeg::FrameHeaderAt(after);
            ASSERT_TRUE(read.has_value());
            const FrameHeader& header = *read;
            ASSERT_TRUE(header.HasCrc);
            const std::string frame = std::string(c.Name) + ", frame " + std::to_string(i);
            // Frames the edit left alone must be byte for byte as they were.
            if (std::memcmp(before, after, length) == 0)
                continue;
            ++changed;
            // Header, and everything after the side information, as they were.
            EXPECT_EQ(std::memcmp(before, after, 4), 0) << frame;
            // Everything from the end of the side information on is the same, so only gain fields
            // moved.
            EXPECT_EQ(std::memcmp(before + header.SideInfoEnd, after + header.SideInfoEnd,
                                  length - header.SideInfoEnd),
                      0)
                << frame;
            if (i == Broken) {
                // A CRC that was wrong is left wrong and not recomputed over the new gain.
                EXPECT_EQ(mpeg::StoredCrc(after), mpeg::StoredCrc(before)) << frame;
                EXPECT_NE(mpeg::StoredCrc(after), mpeg::ExpectedCrc(after)) << frame;
            } else {
                // Every other changed frame gets the CRC of its new bytes.
                EXPECT_EQ(mpeg::StoredCrc(after), mpeg::ExpectedCrc(after)) << frame;
            }
        }
        // An amplification touches every frame.
        if (c.Controls.Amplification != 0) {
            EXPECT_EQ(changed, in.Info.FrameCount) << c.Name;
        } else {
            // A fade takes at most half of the frames; the rest go out untouched.
            EXPECT_GT(changed, 0) << c.Name;
            // A fade of 11 changes some frames and at most half of them.
            EXPECT_LE(changed, in.Info.FrameCount / 2) << c.Name;
        }
    }
}

// Layers I and II carry no gain fields: with a gain and a fade asked for, their protected
// frames go out byte for byte, every CRC right by the format's description but the one that
// was wrong, and the saved file opens with that one bad CRC alone.
TEST(WriterFrames, ProtectedLayerIAndIIFramesKeepTheirCrcs)
{
    const ProtectedStream cases[] = {
        {"Layer I joint stereo bound 8, 384k 44.1k", 3, 3, 12, 0, 1, 1},
        {"Layer I mono 128k 32k", 3, 3, 4, 2, 3, 0},
        {"Layer I MPEG-2 stereo 256k 24k", 2, 3, 14, 1, 0, 0},
        {"Layer II joint stereo bound 16, 192k 48k", 3, 2, 10, 1, 1, 3},
    };
    constexpr int32_t Broken = 7;
    for (const ProtectedStream& c : cases) {
        SCOPED_TRACE(c.Name);
        FileRecipe recipe;
        // 40 frames of one length, so frame i starts at i × length.
        recipe.Frames = 40;
        recipe.Shape = c.Shape();
        Bytes source = BuildFile(recipe);
        const uint32_t length = mpeg::ParseHeader(source.data())->FrameLength;
        // Byte 5 is the second byte of the stored CRC. Flipping bits there makes frame 7's CRC
        // wrong.
        source[Broken * length + 5] ^= 0x21;
        TempDir dir;
        const fs::path path = PlaceFile(dir / "song.mp2", source);
        WriterSession session;
        session.Open(path);
        ASSERT_EQ(session.Model->Info.FrameCount, 40);
        EXPECT_EQ(session.Model->Info.BadCrcCount, 1);

        session.Controls = {5, 5, 3, 10, 10};
        session.SaveAs(dir / "out.mp2");
        const Bytes output = ReadFileBytes(dir / "out.mp2");
        // 40 − 5 − 5 = 30 frames, each as long as in the source.
        ASSERT_EQ(output.size(), 30u * length);
        // The output is the source's frames 5 to 34 unchanged.
        EXPECT_TRUE(std::equal(output.begin(), output.end(), source.begin() + 5 * length));
        for (const mpeg::Frame& f : mpeg::Walk(output.data(), 0, output.size())) {
            const uint8_t* frame = output.data() + f.Offset;
            // Only the output frame at offset (7 − 5) × length, the damaged frame 7, has a wrong
            // CRC.
            EXPECT_EQ(mpeg::StoredCrc(frame) == mpeg::ExpectedCrc(frame),
                      f.Offset != (Broken - 5) * length)
                << "frame at " << f.Offset;
        }
        WriterSession saved;
        saved.Open(dir / "out.mp2");
        EXPECT_EQ(saved.Model->Info.FrameCount, 30);
        // The reopened output finds the one bad CRC and no other.
        EXPECT_EQ(saved.Model->Info.BadCrcCount, 1);
    }
}

TEST(WriterFrames, LengthTextKeepsItsDigitCount)
{
    // 120 frames of 1152 samples at 44.1 kHz last 3134 ms; fewer digits than that keep the
    // old value.
    struct Case
    {
        const char* Source;
        const char* Written;
    };
    // "0" and "123" have fewer than the four digits of 3134, so they keep their value. "5000" has
    // four and is overwritten. "00000000" keeps eight digits, padded with zeros.
    const Case cases[] = {
        {"0", "0"},
        {"123", "123"},
        {"5000", "3134"},
        {"00000000", "00003134"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        FileRecipe recipe = Tagged();
        recipe.LengthText = c.Source;
        const Bytes original = BuildFile(recipe);
        const fs::path path = PlaceFile(dir / "song.mp3", original);
        WriterSession session;
        session.Open(path);
        // A copy of the tag as opened, with the TLEN digits' offset and count.
        const TID3v2 tag = session.Model->Id3v2;
        // The digit count is the source text's length.
        ASSERT_EQ(tag.LengthDigits, int32_t(std::strlen(c.Source))) << c.Source;
        session.SaveAs(dir / "out.mp3");
        const Bytes output = ReadFileBytes(dir / "out.mp3");

        // The expected tag is the source's tag with only the TLEN digits replaced.
        Bytes expectedTag(original.begin(), original.begin() + tag.TotalSize);
        std::copy_n(c.Written, tag.LengthDigits, expectedTag.begin() + tag.LengthOffset);
        ASSERT_GE(output.size(), expectedTag.size());
        // The output begins with that tag: everything else in it is byte for byte the source's.
        EXPECT_TRUE(std::equal(expectedTag.begin(), expectedTag.end(), output.begin()))
            << c.Source << " -> " << c.Written;
        WriterSession reopened;
        reopened.Open(dir / "out.mp3");
        // The tag keeps its size, since the digit count does not change.
        EXPECT_EQ(reopened.Model->Id3v2.TotalSize, tag.TotalSize) << c.Source;
        EXPECT_EQ(reopened.Model->Id3v2.LengthText, c.Written) << c.Source;
    }
}
