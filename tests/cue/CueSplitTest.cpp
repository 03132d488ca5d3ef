// Splitting by hand-written cue sheets: where the tracks go and what they are called, a cue
// sheet carried in the ID3v2 tag, and the sheets that are refused before anything is written.
#include "CueFixtures.h"
#include "core/Errors.h"
#include "cue/CueSplitter.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>

namespace zefrin {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

// Everything below a folder, as paths relative to it.
std::vector<std::string> Tree(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.push_back(fs::relative(entry.path(), folder).string());
    // Sorted so a whole tree, folders and files alike, compares against one expected vector
    // regardless of the order the iterator visits them.
    std::sort(names.begin(), names.end());
    return names;
}

// Each test gets its own m_dir and m_file, while the tone bytes are made once per suite and shared
// by every test, CueSplitFolderTest included.
class CueSplitTest : public ::testing::Test
{
  protected:
    // The tone is made once in the suite's own temporary folder; only its bytes are kept, and
    // Place writes them afresh into each test's folder.
    static void SetUpTestSuite()
    {
        s_dir = new test::TempDir;
        s_tone = new Bytes(test::ReadFileBytes(test::MakeTone(*s_dir, "tone", 3.0)));
    }

    // The tone bytes go first, then the folder they were made in.
    static void TearDownTestSuite()
    {
        delete s_tone;
        delete s_dir;
    }

    // The tone, behind `tag` when one is given, as "live.mp3" in a folder of this test, with
    // the cue sheet `cue` beside it unless it is empty; then opened.
    fs::path Place(const std::string& cue, const Bytes& tag = {})
    {
        // create_directory leaves an existing folder alone, so Place can be called again in one
        // test; live.mp3 is overwritten, and an earlier live.cue stays when `cue` is empty.
        const fs::path folder = m_dir / "music";
        fs::create_directory(folder);
        // The tag bytes come first, so any tag sits at the start of the file, ahead of the audio.
        Bytes file = tag;
        test::Append(file, *s_tone);
        const fs::path path = folder / "live.mp3";
        test::WriteFileBytes(path, file);
        if (!cue.empty())
            test::WriteFileText(folder / "live.cue", cue);
        // An open that fails is only flagged, so the test runs on and fails later.
        EXPECT_TRUE(m_file.Open(path));
        return path;
    }

    SplitResult Split(const fs::path& path)
    {
        // An empty fifth argument and no SplitNaming, so the names are the default ones.
        return SplitByCueSheet(*m_file.Model, m_file.Context(), m_file.State, path.string(), {});
    }

    // The text of the Error the split throws, or "accepted" when it throws none; exceptions of
    // other types are not caught here.
    std::string Refusal(const fs::path& path)
    {
        try {
            Split(path);
        } catch (const Error& e) {
            return e.what();
        }
        return "accepted";
    }

    // Set in SetUpTestSuite and deleted in TearDownTestSuite; null outside a running suite.
    static test::TempDir* s_dir;
    static Bytes* s_tone;

    test::TempDir m_dir;
    test::OpenedMp3 m_file;
};

test::TempDir* CueSplitTest::s_dir = nullptr;
Bytes* CueSplitTest::s_tone = nullptr;

// Two INDEX lines, at 0 and at one second in hundredths, with no TRACK line; the folder cases
// still expect two tracks from them, 01.mp3 and 02.mp3.
const std::vector<std::string> TwoTracks{"INDEX 01 00:00:00", "INDEX 01 00:01:00"};

// Album lines, then the FILE line, then the two INDEX lines, so the album lines always precede
// every track.
std::vector<std::string> WithAlbum(const std::vector<std::string>& album)
{
    std::vector<std::string> lines = album;
    lines.push_back("FILE \"live.mp3\" MP3");
    lines.insert(lines.end(), TwoTracks.begin(), TwoTracks.end());
    return lines;
}

TEST_F(CueSplitTest, AlbumAndTrackNamesMakeFolderAndFileNames)
{
    const fs::path path = Place(test::CueText({
        "PERFORMER \"A\"",
        "TITLE \"B\"",
        "FILE \"live.mp3\" MP3",
        "TRACK 01 AUDIO",
        "PERFORMER \"X\"",
        "TITLE \"Y/Z?\"",
        "INDEX 01 00:00:00",
        "TRACK 02 AUDIO",
        "TITLE \"Encore\"",
        "INDEX 01 00:02:00",
    }));
    const SplitResult split = Split(path);
    // Beside the audio file, wherever the program was started.
    EXPECT_EQ(split.OutputFolder, (m_dir / "music" / "A - B").string() + "/");
    // A track's name is its number, its performer, " - " and its title; '/' becomes '-' and '?' a
    // blank, and the track without its own performer gets only its title.
    EXPECT_EQ(Tree(m_dir.Path()),
              (std::vector<std::string>{"music", "music/A - B", "music/A - B/01 X - Y-Z .mp3",
                                        "music/A - B/02 Encore.mp3", "music/live.cue",
                                        "music/live.mp3"}));
    // Track 2 starts at 2000 ms, so the first file holds the frames below
    // MillisecondsToFrames(2000) and the second the rest; each decoded frame gives 1152 samples
    // here.
    const auto two = int32_t(MillisecondsToFrames(m_file.Model->Info.Reference, 2000));
    EXPECT_EQ(test::DecodeSamples(split.Files[0]).size(), size_t(two) * 1152);
    EXPECT_EQ(test::DecodeSamples(split.Files[1]).size(),
              size_t(m_file.Model->Info.FrameCount - two) * 1152);
}

// TagArtist and TagTitle go into TPE1 and TIT2 frames; Folder is the expected output folder's
// name.
struct FolderCase
{
    const char* Name;
    std::vector<std::string> AlbumLines; // before the FILE line
    std::string TagArtist;
    std::string TagTitle;
    std::string Folder; // under the audio file's folder
};

class CueSplitFolderTest : public CueSplitTest, public ::testing::WithParamInterface<FolderCase>
{
};

TEST_P(CueSplitFolderTest, FolderBesideTheAudioFileAndNoWhereElse)
{
    const FolderCase& c = GetParam();
    Bytes tag;
    // No tag is built when both are empty, so NoAlbumNoTag has a file with no tag at all.
    if (!c.TagArtist.empty() || !c.TagTitle.empty()) {
        std::vector<std::pair<std::string, Bytes>> frames;
        if (!c.TagArtist.empty())
            frames.emplace_back("TPE1", test::Latin1TextBody(c.TagArtist));
        if (!c.TagTitle.empty())
            frames.emplace_back("TIT2", test::Latin1TextBody(c.TagTitle));
        tag = test::Id3v23Tag(frames);
    }
    const fs::path path = Place(test::CueText(WithAlbum(c.AlbumLines)), tag);
    const SplitResult split = Split(path);
    EXPECT_EQ(split.OutputFolder, (m_dir / "music" / c.Folder).string() + "/");
    // The sheet's tracks have no title or performer, so the file names are the track numbers
    // alone.
    std::vector<std::string> expected{"music",
                                      "music/" + c.Folder,
                                      "music/" + c.Folder + "/01.mp3",
                                      "music/" + c.Folder + "/02.mp3",
                                      "music/live.cue",
                                      "music/live.mp3"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Tree(m_dir.Path()), expected);
}

// The sheet's PERFORMER and TITLE win over the tag, as PerformerAlone shows; without them TPE1 and
// TIT2 name the folder, and with neither the file's stem "live" does. A name refused as ".." or
// "." falls through to the next source, so in DotDotFallsBackToTheFileName the tag's ".." is
// refused too.
const FolderCase FolderCases[] = {
    {"PerformerAndTitle", {"PERFORMER \"A\"", "TITLE \"B\""}, "", "", "A - B"},
    {"PerformerAlone", {"PERFORMER \"A\""}, "Tag", "Tag", "A"},
    {"TitleAlone", {"TITLE \"B\""}, "", "", "B"},
    {"NoAlbumTagArtistAndTitle", {}, "Artist", "Album", "Artist - Album"},
    {"NoAlbumTagArtistAlone", {}, "Artist", "", "Artist"},
    {"NoAlbumTagTitleAlone", {}, "", "Album", "Album"},
    {"NoAlbumNoTag", {}, "", "", "live"},
    {"ParentFoldersInTheTitle", {"TITLE \"../../x\""}, "", "", "..-..-x"},
    {"AbsolutePathAsPerformer", {"PERFORMER \"/etc\""}, "", "", "-etc"},
    {"DotDotTitleFallsBackToTheTag", {"TITLE \"..\""}, "Artist", "Album", "Artist - Album"},
    {"DotDotFallsBackToTheFileName", {"TITLE \"..\""}, "..", "", "live"},
    {"DotTitle", {"TITLE \".\""}, "", "", "live"},
    {"SeparatorsInTheTag", {}, "AC/DC", "Live: 1991?", "AC-DC - Live  1991 "},
    {"ControlCharactersInTheTag", {}, "A\nB", "C\x1b[0m\x7f", "A B - C [0m "},
};

INSTANTIATE_TEST_SUITE_P(Cases, CueSplitFolderTest, ::testing::ValuesIn(FolderCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(CueSplitTest, HostileNamesMakeExactlyTheShortenedFiles)
{
    // Names of 400 bytes and more of "é" (two bytes each), cut where a character would be
    // halved.
    std::string e200;
    for (int i = 0; i < 200; ++i)
        e200 += "\xC3\xA9";
    const fs::path path = Place(test::CueText({
        "PERFORMER \"Band\x1b[31m\"",
        "TITLE \"" + e200 + "\"",
        "FILE \"live.mp3\" MP3",
        "TRACK 01 AUDIO",
        "TITLE \"Line\x7f"
        "End\tTab\"",
        "INDEX 01 00:00:00",
        "TRACK 02 AUDIO",
        "TITLE \"x" + e200 + "\"",
        "INDEX 01 00:00:50",
        "TRACK 03 AUDIO",
        "TITLE \"a/b\"",
        "INDEX 01 00:01:00",
        "TRACK 04 AUDIO",
        "TITLE \"..\"",
        "INDEX 01 00:01:50",
    }));
    const SplitResult split = Split(path);
    // "Band [31m - " is 12 bytes, the ESC a blank; 242 more bytes of "é" make 254, and a 255th
    // would halve a character.
    const std::string folder = "music/Band [31m - " + e200.substr(0, 242);
    // "02 x" is 4 bytes, 246 of "é" make 250 and ".mp3" 254; a title of ".." passes in a file
    // name, giving "04 ...mp3".
    std::vector<std::string> expected{"music",
                                      folder,
                                      folder + "/01 Line End Tab.mp3",
                                      folder + "/02 x" + e200.substr(0, 246) + ".mp3",
                                      folder + "/03 a-b.mp3",
                                      folder + "/04 ...mp3",
                                      "music/live.cue",
                                      "music/live.mp3"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Tree(m_dir.Path()), expected);
    EXPECT_EQ(split.Files.size(), 4u);
}

// The sheet has no PERFORMER or TITLE, so the folder is named from TPE1 and TIT2; afterwards the
// tree holds no cue file at all.
TEST_F(CueSplitTest, CueSheetInTheTagIsUsedAndRemoved)
{
    const std::string cue = test::CueText({"FILE \"live.mp3\" MP3", "TRACK 01 AUDIO",
                                           "TITLE \"One\"", "INDEX 01 00:00:00", "TRACK 02 AUDIO",
                                           "TITLE \"Two\"", "INDEX 01 00:01:50"});
    const Bytes tag = test::Id3v23Tag({{"TPE1", test::Latin1TextBody("Artist")},
                                       {"TIT2", test::Latin1TextBody("Album")},
                                       {"GEOB", test::GeobFrameBody(cue)}});
    const fs::path path = Place("", tag);
    // The fixture must have found the GEOB frame, or the split would not be reading the sheet from
    // the tag.
    ASSERT_GT(m_file.Model->Id3v2.GeobLength, 0);
    const SplitResult split = Split(path);
    EXPECT_TRUE(split.Found);
    EXPECT_TRUE(split.CueFromTag);
    EXPECT_EQ(Tree(m_dir.Path()),
              (std::vector<std::string>{"music", "music/Artist - Album",
                                        "music/Artist - Album/01 One.mp3",
                                        "music/Artist - Album/02 Two.mp3", "music/live.mp3"}));

    // A sheet beside the file comes first, and stays.
    const std::string beside = test::CueText({"INDEX 01 00:00:00"});
    // The sheet beside the file has one index, so the second split makes only 01.mp3; Files lists
    // that split's file alone, though the folder still holds the first split's tracks.
    test::WriteFileText(m_dir / "music" / "live.cue", beside);
    const SplitResult second = Split(path);
    EXPECT_FALSE(second.CueFromTag);
    EXPECT_EQ(second.Files,
              std::vector<std::string>{(m_dir / "music" / "Artist - Album" / "01.mp3").string()});
    EXPECT_EQ(test::ReadFileText(m_dir / "music" / "live.cue"), beside);
}

TEST_F(CueSplitTest, RefusedCueSheetFromTheTagIsRemovedToo)
{
    // A sheet whose only track is numbered 02 is refused with the plain message, and no cue file
    // is left beside the audio afterwards.
    const Bytes tag = test::Id3v23Tag(
        {{"GEOB", test::GeobFrameBody(test::CueText({"TRACK 02 AUDIO", "INDEX 01 00:00:00"}))}});
    const fs::path path = Place("", tag);
    EXPECT_EQ(Refusal(path), "invalid CUE file");
    EXPECT_EQ(Tree(m_dir.Path()), (std::vector<std::string>{"music", "music/live.mp3"}));
}

TEST_F(CueSplitTest, NoCueSheetAtAllFindsNothing)
{
    // A tag without a GEOB frame and no sheet beside the file: Found is false, nothing is thrown
    // and nothing is written.
    const Bytes tag = test::Id3v23Tag({{"TIT2", test::Latin1TextBody("Album")}});
    const fs::path path = Place("", tag);
    const SplitResult split = Split(path);
    EXPECT_FALSE(split.Found);
    EXPECT_TRUE(split.Files.empty());
    EXPECT_EQ(Tree(m_dir.Path()), (std::vector<std::string>{"music", "music/live.mp3"}));
}

// The INDEX time, in hundredths as cue sheets hold it, of the first time at frame `frame`.
std::string CueTimeOfFrame(const FrameHeader& reference, int32_t frame)
{
    // Rounded up to the next hundredth, so this is the earliest cue time at `frame`; with 1152
    // samples at 44100 Hz, frame 1 gives 115200 / 44100 = 2.61, so c is 3 and the text "00:00:03".
    // The EXPECT checks that c * 10 ms maps back to the same frame.
    const uint64_t scaled = uint64_t(frame) * SamplesPerFrame(reference) * 100;
    const uint64_t c = (scaled + reference.SampleRate - 1) / reference.SampleRate;
    EXPECT_EQ(int64_t(MillisecondsToFrames(reference, uint32_t(c * 10))), frame);
    char text[32];
    // Minutes are c / 6000, seconds c / 100 % 60, hundredths c % 100.
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", unsigned(c / 6000), unsigned(c / 100 % 60),
                  unsigned(c % 100));
    return text;
}

TEST_F(CueSplitTest, RefusedSheetsWriteNothing)
{
    // Opened once only to read Reference and FrameCount for the times below; its sheet does not
    // matter.
    Place(test::CueText(TwoTracks));
    const std::string atTheEnd =
        CueTimeOfFrame(m_file.Model->Info.Reference, m_file.Model->Info.FrameCount);
    const std::string lastFrame =
        CueTimeOfFrame(m_file.Model->Info.Reference, m_file.Model->Info.FrameCount - 1);
    std::vector<std::string> hundred{"PERFORMER \"A\"", "TITLE \"B\"", "FILE \"live.mp3\" MP3"};
    // One every 30 ms, more than a frame apart.
    for (int t = 0; t < 100; ++t) {
        const int ms = 30 * t;
        // Seconds are 0 to 2 since the last index is at 2970 ms; 100 + hundredths with the leading
        // 1 dropped pads to two digits, so t = 35, 1050 ms, gives "00:01:05".
        hundred.push_back("INDEX 01 00:0" + std::to_string(ms / 1000) + ":" +
                          std::to_string(100 + ms % 1000 / 10).substr(1));
    }
    // Every case is refused before anything is made, so the tree stays just as Place left it; the
    // last time of the third case is where no frame remains.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {WithAlbum({"TITLE \"B\"", "TRACK 02 AUDIO"}), "invalid CUE file"},
        {{"TITLE \"B\"", "FILE \"live.mp3\" MP3", "INDEX 01 00:00:00", "INDEX 01 00:00:00"},
         "invalid CUE file - bad index order"},
        {{"TITLE \"B\"", "FILE \"live.mp3\" MP3", "INDEX 01 00:00:00", "INDEX 01 00:04:00"},
         "invalid CUE file - index out of range"},
        // A last track that would hold no frame, after one that holds a single frame.
        {{"TITLE \"B\"", "FILE \"live.mp3\" MP3", "INDEX 01 00:00:00", "INDEX 01 " + lastFrame,
          "INDEX 01 " + atTheEnd},
         "invalid CUE file - index out of range"},
        {{"TITLE \"B\"", "FILE \"live.mp3\" MP3", "INDEX 01 00:00:00", "PERFORMER \"A\"",
          "PERFORMER \"C\"", "INDEX 01 00:01:00"},
         "CUE PERFORMER found after INDEX"},
        {{"TITLE \"B\"", "FILE \"live.mp3\" MP3", "INDEX 01 00:00:00", "INDEX 01 00:0x:00"},
         "'0x' is not a valid integer value"},
        {hundred, "invalid CUE file - too many tracks"},
        // A sheet without a track would only make an empty folder.
        {{"PERFORMER \"A\"", "TITLE \"B\"", "FILE \"live.mp3\" MP3"},
         "The cue sheet \"" + (m_dir / "music" / "live.cue").string() + "\" has no track"},
    };
    // Each Place overwrites live.cue with the next case's sheet.
    for (const auto& [lines, refusal] : cases) {
        const fs::path path = Place(test::CueText(lines));
        EXPECT_EQ(Refusal(path), refusal);
        EXPECT_EQ(Tree(m_dir.Path()),
                  (std::vector<std::string>{"music", "music/live.cue", "music/live.mp3"}))
            << refusal;
    }
}

// The plan is what the split then writes, and making it writes nothing: no folder, no track,
// not even the cue sheet of the tag.
TEST_F(CueSplitTest, PlanNamesTheTracksAndSizesTheSplitWritesWithoutWriting)
{
    const std::string cue =
        test::CueText({"PERFORMER \"Band\"", "TITLE \"Live\"", "FILE \"live.mp3\" MP3",
                       "TRACK 01 AUDIO", "TITLE \"One\"", "INDEX 01 00:00:00", "TRACK 02 AUDIO",
                       "PERFORMER \"Guest\"", "TITLE \"Two: Encore\"", "INDEX 01 00:01:50"});
    struct Case
    {
        const char* Name;
        bool InTag;
        SplitNaming Naming;
        std::string Folder; // relative to the test's folder
        std::vector<std::string> Tracks;
    };
    // As the expected names show, %a gives the album title, %n the track number, %p the track's
    // performer or else the album's, %t the title and %% one percent sign; an empty folder keeps
    // the folder beside the audio file.
    const Case cases[] = {
        {"the window's way",
         false,
         {},
         "music/Band - Live",
         {"01 One.mp3", "02 Guest - Two  Encore.mp3"}},
        {"from the tag",
         true,
         {},
         "music/Band - Live",
         {"01 One.mp3", "02 Guest - Two  Encore.mp3"}},
        {"pattern and folder",
         false,
         {(m_dir / "out").string(), "%a %n %p - %t 100%%"},
         "out",
         {"Live 01 Band - One 100%.mp3", "Live 02 Guest - Two  Encore 100%.mp3"}},
        {"doubled title",
         false,
         {"", "%t%t"},
         "music/Band - Live",
         {"OneOne.mp3", "Two  EncoreTwo  Encore.mp3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case starts without the folders an earlier case or its split left behind.
        fs::remove_all(m_dir / "music");
        fs::remove_all(m_dir / "out");
        const fs::path path =
            c.InTag ? Place("", test::Id3v23Tag({{"GEOB", test::GeobFrameBody(cue)}})) : Place(cue);
        // The tree taken before planning must equal the one after, even for the sheet from the
        // tag.
        const std::vector<std::string> before = Tree(m_dir.Path());
        const SplitPlan plan =
            PlanSplit(*m_file.Model, m_file.Context(), m_file.State, path.string(), c.Naming);
        EXPECT_EQ(Tree(m_dir.Path()), before);
        EXPECT_TRUE(plan.Found);
        EXPECT_EQ(plan.CueFromTag, c.InTag);
        EXPECT_EQ(plan.OutputFolder, (m_dir / c.Folder).string() + "/");
        ASSERT_EQ(plan.Tracks.size(), c.Tracks.size());

        // The same naming is given to the split, so its paths and sizes must match the plan track
        // by track.
        const SplitResult split = SplitByCueSheet(*m_file.Model, m_file.Context(), m_file.State,
                                                  path.string(), {}, c.Naming);
        ASSERT_EQ(split.Files.size(), c.Tracks.size());
        int32_t frames = 0;
        for (size_t i = 0; i < c.Tracks.size(); ++i) {
            EXPECT_EQ(plan.Tracks[i].Name, c.Tracks[i]);
            EXPECT_EQ(split.Files[i], plan.OutputFolder + c.Tracks[i]);
            EXPECT_EQ(int64_t(fs::file_size(split.Files[i])), plan.Tracks[i].PredictedSize);
            frames += plan.Tracks[i].OutputFrameCount;
        }
        // The planned frame counts add up to the file's frame count, so the tracks cover every
        // frame with none counted twice.
        EXPECT_EQ(frames, m_file.Model->Info.FrameCount);
    }

    // A pattern that gives two tracks one name is refused before anything is made.
    fs::remove_all(m_dir / "music");
    const fs::path path = Place(cue);
    // "%a" alone names both tracks "Live.mp3".
    const SplitNaming clashing{"", "%a"};
    const std::string clash = "Two tracks of the cue sheet would be written as \"Live.mp3\"";
    // Plan and split both throw the same text, and neither leaves a folder or file behind.
    EXPECT_EQ(test::ErrorText([&] {
                  PlanSplit(*m_file.Model, m_file.Context(), m_file.State, path.string(), clashing);
              }),
              clash);
    EXPECT_EQ(test::ErrorText([&] {
                  SplitByCueSheet(*m_file.Model, m_file.Context(), m_file.State, path.string(), {},
                                  clashing);
              }),
              clash);
    EXPECT_EQ(Tree(m_dir.Path()),
              (std::vector<std::string>{"music", "music/live.cue", "music/live.mp3"}));
}

TEST_F(CueSplitTest, FolderOrTrackThatCannotBeMadeIsRefusedWithItsName)
{
    const fs::path path = Place(test::CueText(WithAlbum({"TITLE \"B\""})));
    // A file where the folder should be.
    test::WriteFileText(m_dir / "music" / "B", "");
    EXPECT_EQ(Refusal(path), "Can't create folder \"" + (m_dir / "music" / "B").string() + "\" - " +
                                 std::strerror(ENOTDIR));
    fs::remove(m_dir / "music" / "B");
    // A folder where the first track should be.
    fs::create_directories(m_dir / "music" / "B" / "01.mp3");
    const std::string refusal = Refusal(path);
    // Only the start of the message is checked, since its rest is not fixed by this test.
    EXPECT_EQ(refusal.rfind("Can't create destination file", 0), 0u) << refusal;
}

} // namespace
} // namespace zefrin
