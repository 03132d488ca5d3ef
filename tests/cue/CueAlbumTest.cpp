// An album in one file, made by lame at test time and opened with the real decoder: the cue
// sheet generated for it, and the split by that sheet compared sample by sample with the
// source as mpg123 decodes both.
#include "CueFixtures.h"
#include "core/Errors.h"
#include "cue/CueSheetGenerator.h"
#include "cue/CueSplitter.h"
#include "support/WavFiles.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace zefrin {
namespace {

namespace fs = std::filesystem;

constexpr size_t SamplesPerFrame = 1152; // MPEG-1 Layer III, mono
constexpr size_t Mp3WavHeaderBytes = 58;

// The bytes of the ID3v2 tag at the start of a file, 0 without one.
size_t Id3v2Size(const test::Bytes& file)
{
    if (file.size() < 10 || std::string(file.begin(), file.begin() + 3) != "ID3")
        return 0;
    return 10 + (size_t(file[6]) << 21 | size_t(file[7]) << 14 | size_t(file[8]) << 7 | file[9]);
}

class CueAlbumTest : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        s_dir = new test::TempDir;
        s_album = test::MakeAlbum(*s_dir, "album");
        s_albumSamples = new std::vector<int16_t>(test::DecodeSamples(s_album));
    }

    static void TearDownTestSuite()
    {
        delete s_albumSamples;
        delete s_dir;
    }

    // The album copied under `name` into this test's folder and opened there.
    fs::path OpenAlbum(const std::string& name)
    {
        const fs::path path = m_dir / name;
        fs::copy_file(s_album, path);
        // Tracks of a few seconds need a minimum track length below the default minute.
        m_file.Settings.SpinEditMinimumCueTrackLength = 2;
        EXPECT_TRUE(m_file.Open(path));
        return path;
    }

    SplitResult Split(const fs::path& path, const SplitControls& controls = {})
    {
        return SplitByCueSheet(*m_file.Model, m_file.Context(), m_file.State, path.string(),
                               controls);
    }

    // A track against the source's frames start .. start + count - 1: after its Info frame
    // the same bytes, and decoded the same samples. The first frames of a track may lean on
    // the bit reservoir of frames that are not in the file, and the frame after them on their
    // overlap: those samples are left out, at most a few frames. mpg123's synthesis filter
    // rounds by the place in its ring buffer, which follows the number of frames decoded
    // before: a track starting an odd number of frames into the source may differ by one
    // step.
    void ExpectSourceFrames(const fs::path& track, int32_t start, int32_t count)
    {
        // The track's own ID3v2 tag goes first.
        test::Bytes bytes = test::ReadFileBytes(track);
        bytes.erase(bytes.begin(), bytes.begin() + long(Id3v2Size(bytes)));
        const test::Bytes source = test::ReadFileBytes(s_album);
        FrameHeader info;
        ASSERT_TRUE(bytes.size() >= 4 && DecodeFrameHeader(info, LoadHeaderWord(bytes.data())));
        test::Bytes expected;
        for (int32_t i = start; i < start + count; ++i) {
            const FrameRecord& r = m_file.Model->Frames[uint32_t(i)];
            expected.insert(expected.end(), source.begin() + r.Offset,
                            source.begin() + r.Offset + r.Length);
        }
        ASSERT_LE(info.FrameLength, bytes.size());
        EXPECT_TRUE(std::equal(bytes.begin() + info.FrameLength, bytes.end(), expected.begin(),
                               expected.end()))
            << track << ": the frames are not the source's";

        const std::vector<int16_t> samples = test::DecodeSamples(track);
        ASSERT_EQ(samples.size(), size_t(count) * SamplesPerFrame) << track;
        int32_t whole = start;
        while (whole < start + count &&
               m_file.Model->Frames[uint32_t(whole)].ReservoirDepth > whole - start)
            ++whole;
        const size_t from = size_t(whole + 1 - start) * SamplesPerFrame;
        ASSERT_LE(from, 4 * SamplesPerFrame) << track;
        const std::vector<int16_t>& decoded = *s_albumSamples;
        ASSERT_LE(size_t(start + count) * SamplesPerFrame, decoded.size());
        int largest = 0;
        for (size_t j = from; j < samples.size(); ++j) {
            const int difference = samples[j] - decoded[size_t(start) * SamplesPerFrame + j];
            largest = std::max(largest, std::abs(difference));
        }
        EXPECT_LE(largest, 1) << track << " frames " << start << " + " << count;
    }

    static test::TempDir* s_dir;
    static fs::path s_album;
    static std::vector<int16_t>* s_albumSamples;

    test::TempDir m_dir;
    test::OpenedMp3 m_file;
};

test::TempDir* CueAlbumTest::s_dir = nullptr;
fs::path CueAlbumTest::s_album;
std::vector<int16_t>* CueAlbumTest::s_albumSamples = nullptr;

double FrameSeconds(int32_t frame)
{
    return double(frame) * SamplesPerFrame / test::AlbumSampleRate;
}

// Runs in the album's folder, opened by a relative name, as the FILE line must still name it
// in full.
class InFolder
{
  public:
    explicit InFolder(const fs::path& folder)
        : m_previous(fs::current_path())
    {
        fs::current_path(folder);
    }
    ~InFolder() { fs::current_path(m_previous); }

  private:
    fs::path m_previous;
};

TEST_F(CueAlbumTest, GeneratedSheetStartsTracksInThePausesAndSplitsIntoThem)
{
    const fs::path path = OpenAlbum("My Album.mp3");
    CueGeneration generation;
    {
        InFolder here(m_dir.Path());
        generation = GenerateCueSheet(*m_file.Model, m_file.Context(), m_file.Decoder,
                                      "./My Album.mp3", 0, 0, false);
    }
    EXPECT_TRUE(generation.VolumeAnalysed);
    EXPECT_FALSE(generation.Normalisation.PanelVolumeMax.empty());
    EXPECT_EQ(generation.CueName, "./My Album.cue");
    const std::vector<int32_t>& starts = generation.Starts;
    ASSERT_EQ(starts.size(), size_t(test::AlbumTracks));
    EXPECT_EQ(starts[0], 0);
    for (int k = 1; k < test::AlbumTracks; ++k) {
        // The middle of the k-th pause, give or take the encoder's delay of a few hundredths.
        const double middle = test::AlbumPauseStart(k) + test::AlbumPauseSeconds / 2;
        EXPECT_NEAR(FrameSeconds(starts[size_t(k)]), middle, 0.1) << "start of track " << k + 1;
        // Half a second either way around the start is digital silence in the source.
        const auto at = size_t(starts[size_t(k)]) * SamplesPerFrame;
        const auto half = size_t(test::AlbumSampleRate / 2);
        EXPECT_TRUE(std::all_of(s_albumSamples->begin() + long(at - half),
                                s_albumSamples->begin() + long(at + half),
                                [](int16_t s) { return s == 0; }))
            << "start of track " << k + 1;
    }
    EXPECT_EQ(test::ReadFileText(m_dir / "My Album.cue"),
              CueSheetText(m_file.Model->Info.Reference, path.string(), starts));

    const SplitResult split = Split(path);
    EXPECT_TRUE(split.Found);
    EXPECT_FALSE(split.CueFromTag);
    EXPECT_EQ(split.OutputFolder, (m_dir / "My Album").string() + "/");
    ASSERT_EQ(split.Files.size(), size_t(test::AlbumTracks));
    EXPECT_EQ(test::Listing(m_dir / "My Album"),
              (std::vector<std::string>{"01.mp3", "02.mp3", "03.mp3", "04.mp3", "05.mp3", "06.mp3",
                                        "07.mp3", "08.mp3", "09.mp3", "10.mp3"}));
    // The starts as the cue sheet gives them back: its times are truncated to hundredths.
    const CueSheet sheet = ReadCueSheet((m_dir / "My Album.cue").string(), *m_file.Model,
                                        m_file.Settings, m_file.State, m_file.Texts);
    const int32_t n = m_file.Model->Info.FrameCount;
    for (size_t i = 0; i < sheet.Tracks.size(); ++i) {
        const int32_t start = sheet.Tracks[i].StartFrame;
        const int32_t next = i + 1 < sheet.Tracks.size() ? sheet.Tracks[i + 1].StartFrame : n;
        EXPECT_LE(starts[i] - start, 1);
        ExpectSourceFrames(split.Files[i], start, next - start);
    }
    // The trimming points stay at the last track's.
    EXPECT_EQ(m_file.State.OutputFrameCount, n - sheet.Tracks.back().StartFrame);
}

TEST_F(CueAlbumTest, LimitToThirtySecondsKeepsTheMiddleOfLongTracks)
{
    const fs::path path = OpenAlbum("album.mp3");
    m_file.Settings.RadioGroupCueSplit = 1;
    test::WriteFileText(
        m_dir / "album.cue",
        test::CueText({"FILE \"album.mp3\" MP3", "TRACK 01 AUDIO", "INDEX 01 00:00:00",
                       "TRACK 02 AUDIO", "INDEX 01 00:40:00"}));
    const SplitResult split = Split(path);
    ASSERT_EQ(split.Files.size(), 2u);
    const int32_t n = m_file.Model->Info.FrameCount;
    const auto second = int32_t(MillisecondsToFrames(m_file.Model->Info.Reference, 40000));
    const auto thirty = int32_t(SecondsToFrames(m_file.Model->Info.Reference, 30));
    ExpectSourceFrames(split.Files[0], (second - thirty) / 2, thirty);
    // Shorter than thirty seconds: whole.
    ExpectSourceFrames(split.Files[1], second, n - second);
}

TEST_F(CueAlbumTest, TracksCarryTheVolumeAndAddedSilenceOfASave)
{
    const fs::path path = OpenAlbum("album.mp3");
    m_file.Settings.ComboBoxAddSilenceBeginning = 10; // one second
    test::WriteFileText(m_dir / "album.cue",
                        test::CueText({"INDEX 01 00:00:00", "INDEX 01 00:05:00"}));
    SplitControls controls;
    controls.Amplification = 4; // 6 dB: twice the amplitude
    const SplitResult split = Split(path, controls);
    ASSERT_EQ(split.Files.size(), 2u);

    const int32_t silence = m_file.State.AddSilenceBeginFrames;
    EXPECT_EQ(silence, int32_t(MillisecondsToFrames(m_file.Model->Info.SilentFrameHeader, 1000)));
    const std::vector<int16_t> samples = test::DecodeSamples(split.Files[0]);
    const auto first = int32_t(MillisecondsToFrames(m_file.Model->Info.Reference, 5000));
    ASSERT_EQ(samples.size(), size_t(silence + first) * SamplesPerFrame);
    const auto lead = size_t(silence) * SamplesPerFrame;
    EXPECT_TRUE(std::all_of(samples.begin(), samples.begin() + long(lead),
                            [](int16_t s) { return s == 0; }));
    // The tone of the first track, louder by the gain steps.
    double louder = 0;
    double source = 0;
    for (size_t j = size_t(test::AlbumSampleRate); j < size_t(2 * test::AlbumSampleRate); ++j) {
        louder += std::abs(double(samples[lead + j]));
        source += std::abs(double((*s_albumSamples)[j]));
    }
    EXPECT_NEAR(louder / source, 2.0, 0.05);
}

// The sizes a track file states about itself: the WAV header's chunk sizes and the byte
// count of its Info frame.
struct StatedSizes
{
    uint32_t RiffSize = 0;
    uint32_t DataSize = 0;
    uint32_t InfoFrames = 0;
    uint32_t InfoBytes = 0;
};

uint32_t Little32(const test::Bytes& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
           uint32_t(b[at + 3]) << 24;
}

uint32_t Big32(const test::Bytes& b, size_t at)
{
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 |
           uint32_t(b[at + 3]);
}

StatedSizes Stated(const test::Bytes& file, bool wav)
{
    StatedSizes sizes;
    size_t frame = Id3v2Size(file);
    if (wav) {
        EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "RIFF");
        sizes.RiffSize = Little32(file, 4);
        sizes.DataSize = Little32(file, 54);
        frame = Mp3WavHeaderBytes;
    }
    // Mono MPEG-1: 17 bytes of side information after the 4-byte header.
    const size_t tag = frame + 4 + 17;
    EXPECT_EQ(std::string(file.begin() + long(tag), file.begin() + long(tag) + 4), "Info");
    sizes.InfoFrames = Big32(file, tag + 8);
    sizes.InfoBytes = Big32(file, tag + 12);
    return sizes;
}

TEST_F(CueAlbumTest, WavTracksStateTheirOwnSizes)
{
    const fs::path path = OpenAlbum("album.mp3");
    m_file.Settings.CheckBoxSaveWAV = -1;
    test::WriteFileText(m_dir / "album.cue",
                        test::CueText({"INDEX 01 00:00:00", "INDEX 01 00:05:00"}));
    const SplitResult split = Split(path);
    EXPECT_EQ(test::Listing(m_dir / "album"), (std::vector<std::string>{"01.wav", "02.wav"}));
    ASSERT_EQ(split.Files.size(), 2u);
    const auto second = int32_t(MillisecondsToFrames(m_file.Model->Info.Reference, 5000));
    const int32_t frames[] = {second, m_file.Model->Info.FrameCount - second};
    for (size_t i = 0; i < 2; ++i) {
        const test::Bytes file = test::ReadFileBytes(split.Files[i]);
        const StatedSizes sizes = Stated(file, true);
        EXPECT_EQ(sizes.RiffSize, file.size() - 8) << split.Files[i];
        EXPECT_EQ(sizes.DataSize, file.size() - Mp3WavHeaderBytes) << split.Files[i];
        EXPECT_EQ(sizes.InfoFrames, uint32_t(frames[i])) << split.Files[i];
        EXPECT_EQ(sizes.InfoBytes, file.size() - Mp3WavHeaderBytes) << split.Files[i];
    }
}

// Tracks of an album in another program's WAV file: its chunks describe the whole album (its
// title, its time reference), so a track gets the program's own header, and is as long as the
// plan says.
TEST_F(CueAlbumTest, WavTracksOfAWrappedAlbumGetTheProgramsOwnHeader)
{
    const fs::path path = m_dir / "album.wav";
    test::WriteFileBytes(path, test::RiffWave({{"fmt ", test::WavFormatBody(0x55)},
                                               {"fact", test::Bytes(4, 0)},
                                               {"LIST", test::Bytes(27, 0x4C)},
                                               {"data", test::ReadFileBytes(s_album)},
                                               {"id3 ", test::Bytes(31, 0x49)}}));
    m_file.Settings.SpinEditMinimumCueTrackLength = 2;
    m_file.Settings.CheckBoxSaveWAV = -1;
    ASSERT_TRUE(m_file.Open(path));
    ASSERT_EQ(m_file.Model->Info.Wav.TrailSize, 40);
    test::WriteFileText(m_dir / "album.cue",
                        test::CueText({"INDEX 01 00:00:00", "INDEX 01 00:05:00"}));
    const SplitPlan plan = PlanSplit(*m_file.Model, m_file.Context(), m_file.State, path.string());
    const SplitResult split = Split(path);
    ASSERT_EQ(split.Files.size(), 2u);
    ASSERT_EQ(plan.Tracks.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const test::Bytes file = test::ReadFileBytes(split.Files[i]);
        EXPECT_EQ(int64_t(file.size()), plan.Tracks[i].PredictedSize) << split.Files[i];
        const test::RiffSeen seen = test::ReadRiff(file);
        ASSERT_EQ(seen.Chunks.size(), 2u) << split.Files[i];
        EXPECT_EQ(seen.Chunks[0].Id, "fmt ");
        EXPECT_EQ(seen.Chunks[1].Id, "data");
        EXPECT_EQ(seen.Chunks[1].Offset + 8, Mp3WavHeaderBytes);
        EXPECT_EQ(seen.RiffLength, file.size() - 8);
    }
}

// A source whose last frame is cut short: the last track ends with the last whole frame, and
// its Info frame counts the bytes that are there.
TEST_F(CueAlbumTest, IncompleteLastFrameIsNotCountedInTheLastTrack)
{
    const fs::path path = m_dir / "album.mp3";
    test::Bytes bytes = test::ReadFileBytes(s_album);
    ASSERT_GT(bytes.size(), 100u);
    bytes.erase(bytes.end() - 100, bytes.end());
    test::WriteFileBytes(path, bytes);
    m_file.Settings.CheckBoxRemoveLastFrame = 0;
    ASSERT_TRUE(m_file.Open(path));
    ASSERT_TRUE(m_file.Model->Info.LastFrameIncomplete);
    test::WriteFileText(m_dir / "album.cue",
                        test::CueText({"INDEX 01 00:00:00", "INDEX 01 00:05:00"}));
    const SplitResult split = Split(path);
    ASSERT_EQ(split.Files.size(), 2u);
    const test::Bytes last = test::ReadFileBytes(split.Files[1]);
    // The audio alone: the track's ID3v2 tag is not counted.
    EXPECT_EQ(Stated(last, false).InfoBytes, last.size() - Id3v2Size(last));
    // The window's figures for the last track's trimming points do count the tail, as a
    // Save with those points would copy it.
    EXPECT_EQ(m_file.State.IncludeIncompleteTail, 1);
}

TEST_F(CueAlbumTest, GenerationWithCurrentLevelsDoesNotAnalyse)
{
    const fs::path path = OpenAlbum("album.mp3");
    StreamModel& model = *m_file.Model;
    const int32_t n = model.Info.FrameCount;
    for (int32_t i = 0; i < n; ++i)
        model.Frames[uint32_t(i)].Level = i >= 500 && i < 540 ? 0 : 1 << 20;
    const CueGeneration generation =
        GenerateCueSheet(model, m_file.Context(), m_file.Decoder, path.string(), 0, 0, true);
    EXPECT_FALSE(generation.VolumeAnalysed);
    EXPECT_EQ(generation.Starts, (std::vector<int32_t>{0, 520}));
    EXPECT_EQ(model.Frames[0].Level, 1 << 20);
}

TEST_F(CueAlbumTest, GenerationRefusals)
{
    auto empty = std::make_unique<StreamModel>();
    try {
        GenerateCueSheet(*empty, m_file.Context(), m_file.Decoder, (m_dir / "none.mp3").string(), 0,
                         0, true);
        ADD_FAILURE() << "a cue sheet without a file";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "A cue sheet needs an opened and analysed file");
    }
    EXPECT_TRUE(fs::is_empty(m_dir.Path()));

    // An audio file named like its own cue sheet stays as it is.
    const fs::path path = OpenAlbum("album.cue");
    try {
        GenerateCueSheet(*m_file.Model, m_file.Context(), m_file.Decoder, path.string(), 0, 0,
                         true);
        ADD_FAILURE() << "the audio file overwritten";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "The cue sheet of \"" + path.string() + "\" would replace the file itself");
    }
    EXPECT_EQ(test::ReadFileBytes(path), test::ReadFileBytes(s_album));

    // The volume analysis refuses Layer II: nothing is written.
    test::PcmShape shape;
    const fs::path wav = m_dir / "layer2.wav";
    test::WritePcmWav(wav, shape);
    const fs::path layer2 = test::EncodeWithTwolame(wav, m_dir / "layer2.mp2", "-b 192");
    test::OpenedMp3 mp2;
    ASSERT_TRUE(mp2.Open(layer2));
    try {
        GenerateCueSheet(*mp2.Model, mp2.Context(), mp2.Decoder, layer2.string(), 0, 0, false);
        ADD_FAILURE() << "Layer II analysed";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(),
                     "Unable to determine the volume (the file needs to be MPEG layer III)");
    }
    EXPECT_FALSE(fs::exists(m_dir / "layer2.cue"));

    // A cue sheet that cannot be created.
    const fs::path other = m_dir / "other.mp3";
    fs::copy_file(s_album, other);
    fs::create_directory(m_dir / "other.cue");
    try {
        GenerateCueSheet(*m_file.Model, m_file.Context(), m_file.Decoder, other.string(), 0, 0,
                         true);
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "Can't create file \"" + (m_dir / "other.cue").string() +
                                             "\" - Not a regular file");
    }
}

// The WAV header of a track counts the bytes of the track file: its own ID3v1 record (the
// source has one, so a save would keep one), not the source's. The Info frame counts the
// audio alone.
TEST_F(CueAlbumTest, WavTracksOfATaggedSourceStateTheirOwnSizes)
{
    const fs::path path = m_dir / "album.mp3";
    test::Bytes bytes = test::ReadFileBytes(s_album);
    test::Bytes id3v1(128, 'x');
    std::copy_n("TAG", 3, id3v1.begin());
    test::Append(bytes, id3v1);
    test::WriteFileBytes(path, bytes);
    m_file.Settings.CheckBoxSaveWAV = -1;
    ASSERT_TRUE(m_file.Open(path));
    ASSERT_EQ(m_file.Model->Info.Id3v1Size, 128);
    test::WriteFileText(m_dir / "album.cue",
                        test::CueText({"INDEX 01 00:00:00", "INDEX 01 00:05:00"}));
    for (const std::string& track : Split(path).Files) {
        const test::Bytes file = test::ReadFileBytes(track);
        const StatedSizes sizes = Stated(file, true);
        EXPECT_EQ(sizes.RiffSize, file.size() - 8) << track;
        EXPECT_EQ(sizes.DataSize, file.size() - Mp3WavHeaderBytes) << track;
        EXPECT_EQ(sizes.InfoBytes, file.size() - Mp3WavHeaderBytes - 128) << track;
        EXPECT_EQ(std::string(file.end() - 128, file.end() - 125), "TAG") << track;
    }
}

} // namespace
} // namespace zefrin
