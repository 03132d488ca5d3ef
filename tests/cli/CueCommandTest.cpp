// zefrin-cli cue and split, run as the real program on an album made at test time: ten
// tones of six seconds, each followed by two seconds of digital silence but the last.
#include "core/FrameHeader.h"
#include "support/CliSupport.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <sstream>

namespace zefrin {
namespace {

namespace fs = std::filesystem;
using test::CommandResult;
using test::Lines;
using test::Q;
using test::RunCli;
using test::ShellQuote;

constexpr int TrackCount = 10;
constexpr double ToneSeconds = 6.0;
constexpr double PauseSeconds = 2.0;
constexpr double FrameSeconds = 1152.0 / 44100.0;
// Tracks of six seconds need a minimum track length below the default minute.
const std::string ShortTracks = "--set SpinEditMinimumCueTrackLength=3";

// The middle of the pause in front of track `track` (1-based, from 2 on), in seconds.
double PauseMiddle(int track)
{
    return (track - 1) * ToneSeconds + (track - 2) * PauseSeconds + PauseSeconds / 2;
}

std::string TwoDigits(long number)
{
    return std::to_string(100 + number).substr(1);
}

// A cue sheet time as the program writes it: mm:ss:hh of the frame's start, truncated.
std::string CueTime(long frame)
{
    const long ms = frame * 1152 * 1000 / 44100;
    return TwoDigits(ms / 60000) + ":" + TwoDigits(ms / 1000 % 60) + ":" +
           TwoDigits(ms % 1000 / 10);
}

// The frame a split starts at for a cue sheet time written for `frame`: the time keeps whole
// hundredths only, and reading it back drops the rest of a frame again, so a start may move
// to the frame before.
long FrameOfCueTime(long frame)
{
    const long hundredths = frame * 1152 * 100 / 44100;
    return hundredths * 10 * 44100 / (1152 * 1000);
}

// The first cue sheet time that reads back as `frame`: its start rounded up to hundredths.
std::string CueTimeAtOrAfter(long frame)
{
    const long hundredths = (frame * 1152 * 100 + 44100 - 1) / 44100;
    return TwoDigits(hundredths / 6000) + ":" + TwoDigits(hundredths / 100 % 60) + ":" +
           TwoDigits(hundredths % 100);
}

// "Label:" padded to the column where the values of the reports start.
std::string Label(const std::string& label)
{
    std::string padded = label;
    padded.resize(18, ' ');
    return padded;
}

// The audio frames of a file as an independent walk finds them: behind an ID3v2 tag, without a
// leading "Info"/"Xing" frame (no audio) and without an ID3v1 record at the end.
std::vector<test::Bytes> AudioFrames(const fs::path& path)
{
    const test::Bytes file = test::ReadFileBytes(path);
    size_t at = 0;
    if (file.size() >= 10 && std::memcmp(file.data(), "ID3", 3) == 0)
        at = 10 + (size_t(file[6]) << 21 | size_t(file[7]) << 14 | size_t(file[8]) << 7 |
                   size_t(file[9]));
    size_t end = file.size();
    if (end >= 128 && std::memcmp(file.data() + end - 128, "TAG", 3) == 0)
        end -= 128;
    std::vector<test::Bytes> frames;
    while (at + 4 <= end) {
        FrameHeader header;
        if (!DecodeFrameHeader(header, LoadHeaderWord(file.data() + at)) ||
            header.FrameLength == 0 || at + header.FrameLength > end)
            break;
        const test::Bytes frame(file.begin() + long(at),
                                file.begin() + long(at + header.FrameLength));
        const std::string head(frame.begin(), frame.begin() + std::min<size_t>(frame.size(), 64));
        const bool seekFrame = frames.empty() && (head.find("Info") != std::string::npos ||
                                                  head.find("Xing") != std::string::npos);
        if (!seekFrame)
            frames.push_back(frame);
        at += header.FrameLength;
    }
    return frames;
}

// The ID3v2 frames of a file as mutagen reads them: "TIT2" its text, "TIT2.encoding" the
// encoding it was stored in, "COMM" the comment's text, "APIC" its MIME type, picture type,
// description and data; "v1" whether an ID3v1 record ends the file, "v1.TIT2" ... its fields.
std::map<std::string, std::string> MutagenTags(const fs::path& path)
{
    const std::string script = R"(import sys, hashlib
from mutagen.id3 import ID3, ID3NoHeaderError
from mutagen.id3._id3v1 import find_id3v1
try:
    # As stored: no translation of version 2.3 frames into those of 2.4.
    tag = ID3(sys.argv[1], load_v1=False, translate=False)
    print("version=%d.%d" % tag.version[:2])
    for key in ("TIT2", "TPE1", "TALB", "TPE2", "TRCK", "TYER", "TCON"):
        if key in tag:
            print("%s=%s" % (key, tag[key].text[0]))
            print("%s.encoding=%d" % (key, tag[key].encoding))
    for frame in tag.getall("COMM"):
        print("COMM=%s" % frame.text[0])
    for frame in tag.getall("APIC"):
        print("APIC=%s|%d|%s|%s" % (frame.mime, frame.type, frame.desc,
                                   hashlib.sha1(frame.data).hexdigest()))
except ID3NoHeaderError:
    pass
with open(sys.argv[1], "rb") as f:
    record, offset = find_id3v1(f)
print("v1=%d" % (record is not None))
for key in ("TIT2", "TPE1", "TALB", "TDRC", "TRCK"):
    if record is not None and key in record:
        print("v1.%s=%s" % (key, record[key].text[0]))
)";
    // python3 on PATH may be an interpreter without mutagen; the system's own one has it.
    const CommandResult r = test::RunCommand("/usr/bin/env -i PATH=/usr/bin:/bin python3 -c " +
                                             ShellQuote(script) + " " + Q(path));
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    std::map<std::string, std::string> tags;
    for (const std::string& line : Lines(r.Out)) {
        const size_t equals = line.find('=');
        if (equals != std::string::npos)
            tags[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return tags;
}

// A cue sheet time in CD frames, mm:ss:ff, of `cdFrames` 1/75 s.
std::string CdTime(long cdFrames)
{
    return TwoDigits(cdFrames / 75 / 60) + ":" + TwoDigits(cdFrames / 75 % 60) + ":" +
           TwoDigits(cdFrames % 75);
}

// The frame a split starts at for a CD frame time: milliseconds truncated, then frames.
long FrameOfCdTime(long cdFrames)
{
    const long ms = cdFrames / 75 * 1000 + cdFrames % 75 * 1000 / 75;
    return ms * 44100 / (1152 * 1000);
}

// A sheet as CD rippers write one, by the format's description: REM lines, a catalogue
// number, the album's performer and title, a performer for every track, ISRC codes and
// flags, a pre-gap (INDEX 00) in front of each later track, and times in CD frames whose
// last field goes up to 74. Track 1 starts at 0, track k in the pause before it.
struct RipperSheet
{
    std::string Text;               // UTF-8, CR LF
    std::vector<long> StartCdTimes; // in CD frames
    std::vector<std::string> Titles, Performers;
};

RipperSheet MakeRipperSheet()
{
    RipperSheet sheet;
    sheet.Text = "REM GENRE \"Ambient\"\r\n"
                 "REM DATE 2003\r\n"
                 "REM DISCID 8A0B2C0A\r\n"
                 "REM COMMENT \"Grabación única\"\r\n"
                 "CATALOG 0000000000000\r\n"
                 "PERFORMER \"Orquesta Señor\"\r\n"
                 "TITLE \"Éxitos de l'été\"\r\n"
                 "FILE \"Orquesta Señor - Éxitos.wav\" WAVE\r\n";
    for (int track = 1; track <= TrackCount; ++track) {
        // Fields from 0 to 74, the last one 74 itself.
        const long start = track == 1 ? 0
                                      : long(PauseMiddle(track)) * 75 +
                                            (track == TrackCount ? 74 : (track * 17) % 75);
        sheet.StartCdTimes.push_back(start);
        // A title that ISO-8859-1 cannot hold, one guest, the others the album's performer.
        sheet.Titles.push_back(track == 5 ? "Łódź nocą" : "Canción " + std::to_string(track));
        sheet.Performers.push_back(track == 3 ? "Zoë Ångström" : "Orquesta Señor");
        sheet.Text += "  TRACK " + TwoDigits(track) + " AUDIO\r\n";
        sheet.Text += "    TITLE \"" + sheet.Titles.back() + "\"\r\n";
        sheet.Text += "    PERFORMER \"" + sheet.Performers.back() + "\"\r\n";
        sheet.Text += "    SONGWRITER \"Ana Núñez\"\r\n";
        sheet.Text += "    ISRC ES0000000" + TwoDigits(track) + "0\r\n";
        sheet.Text += "    FLAGS DCP\r\n";
        if (track > 1)
            sheet.Text += "    INDEX 00 " + CdTime(start - 75) + "\r\n";
        sheet.Text += "    INDEX 01 " + CdTime(start) + "\r\n";
    }
    return sheet;
}

std::string Utf16Le(const std::string& utf8)
{
    std::string out = "\xFF\xFE";
    for (size_t i = 0; i < utf8.size();) {
        const auto lead = uint8_t(utf8[i]);
        const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : 3;
        uint32_t code = length == 1 ? lead : lead & (length == 2 ? 0x1F : 0x0F);
        for (size_t k = 1; k < length; ++k)
            code = code << 6 | (uint8_t(utf8[i + k]) & 0x3F);
        out += char(code & 0xFF);
        out += char(code >> 8);
        i += length;
    }
    return out;
}

class CueCommand : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        s_dir = std::make_unique<test::TempDir>();
        // The tones of the tracks, one after another in one WAV file; each a little higher.
        test::Bytes wav;
        for (int i = 0; i < TrackCount; ++i) {
            test::PcmShape shape;
            shape.Seconds = ToneSeconds;
            shape.Frequency = 300.0 + 60.0 * i;
            shape.SilenceAfter = i + 1 < TrackCount ? PauseSeconds : 0.0;
            const fs::path part = *s_dir / "part.wav";
            test::WritePcmWav(part, shape);
            const test::Bytes bytes = test::ReadFileBytes(part);
            wav.insert(wav.end(), bytes.begin() + (wav.empty() ? 0 : 44), bytes.end());
        }
        const auto put32 = [&](size_t at, uint32_t value) {
            for (int b = 0; b < 4; ++b)
                wav[at + size_t(b)] = uint8_t(value >> (8 * b));
        };
        put32(4, uint32_t(wav.size() - 8));
        put32(40, uint32_t(wav.size() - 44));
        test::WriteFileBytes(*s_dir / "album.wav", wav);
        s_album = test::EncodeWithLame(*s_dir / "album.wav", *s_dir / "album.mp3", "-b 128");
        s_frames = test::FfprobePacketCount(s_album);
    }
    static void TearDownTestSuite() { s_dir.reset(); }

    // A copy of the album in the test's own folder: cue sheets and tracks go beside it.
    fs::path Album() const
    {
        const fs::path copy = m_dir / "album.mp3";
        fs::copy_file(s_album, copy);
        return copy;
    }

    // The track starts `cue` prints for the album, checked line by line against the cue
    // sheet it wrote (over one there already).
    std::vector<long> GenerateCueSheet(const fs::path& album) const
    {
        const CommandResult r = RunCli("cue --force " + ShortTracks + " " + Q(album));
        EXPECT_EQ(r.ExitCode, 0) << r.Err;
        std::vector<long> starts;
        for (const std::string& line : Lines(r.Out)) {
            const size_t frame = line.find("(frame ");
            if (line.rfind("Track ", 0) == 0 && frame != std::string::npos)
                starts.push_back(std::stol(line.substr(frame + 7)));
        }
        return starts;
    }

    static std::unique_ptr<test::TempDir> s_dir;
    static fs::path s_album;
    static long s_frames;
    test::TempDir m_dir;
};

std::unique_ptr<test::TempDir> CueCommand::s_dir;
fs::path CueCommand::s_album;
long CueCommand::s_frames = 0;

TEST_F(CueCommand, CueSheetMarksATrackInTheMiddleOfEveryPause)
{
    Album();
    // A name relative to the current folder: the FILE line still names the full path, while
    // the report names the cue sheet as the file was named.
    const CommandResult r = RunCli("cue " + ShortTracks + " album.mp3", m_dir.Path());
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Err, "");
    const fs::path full = fs::canonical(m_dir.Path()) / "album.mp3";
    const fs::path cue = fs::canonical(m_dir.Path()) / "album.cue";

    const std::vector<std::string> lines = Lines(r.Out);
    ASSERT_EQ(lines.size(), size_t(2 + TrackCount)) << r.Out;
    EXPECT_EQ(lines[0], Label("Written:") + "album.cue");
    EXPECT_EQ(lines[1], Label("Tracks:") + std::to_string(TrackCount));

    std::string expectedSheet = "FILE \"" + full.string() + "\" BINARY\r\n";
    for (int track = 1; track <= TrackCount; ++track) {
        SCOPED_TRACE(track);
        const std::string& line = lines[size_t(track + 1)];
        const size_t at = line.find("(frame ");
        ASSERT_NE(at, std::string::npos) << line;
        const long frame = std::stol(line.substr(at + 7));
        if (track == 1) {
            EXPECT_EQ(frame, 0);
        } else {
            // The encoder's delay moves the audio by a frame; the pause is 76 frames long.
            EXPECT_NEAR(frame * FrameSeconds, PauseMiddle(track), 3 * FrameSeconds);
        }
        EXPECT_EQ(line, Label("Track " + TwoDigits(track) + ":") + CueTime(frame) + " (frame " +
                            std::to_string(frame) + ")");
        expectedSheet +=
            "  TRACK " + TwoDigits(track) + " AUDIO\r\n    INDEX 01 " + CueTime(frame) + "\r\n";
    }
    EXPECT_EQ(test::ReadFileText(cue), expectedSheet);
}

TEST_F(CueCommand, SplitByTheGeneratedCueSheetWritesEveryFrameOnce)
{
    const fs::path album = Album();
    const std::vector<long> starts = GenerateCueSheet(album);
    ASSERT_EQ(starts.size(), size_t(TrackCount));

    const CommandResult r = RunCli("split " + Q(album));
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Err, "");
    const fs::path folder = m_dir / "album";
    std::string expected = Label("Cue sheet:") + (m_dir / "album.cue").string() + "\n" +
                           Label("Folder:") + folder.string() + "/\n";
    long total = 0;
    for (int track = 1; track <= TrackCount; ++track) {
        SCOPED_TRACE(track);
        const fs::path file = folder / (TwoDigits(track) + ".mp3");
        expected += Label("Written:") + file.string() + "\n";
        const long end = track < TrackCount ? FrameOfCueTime(starts[size_t(track)]) : s_frames;
        const long frames = test::FfprobePacketCount(file);
        EXPECT_EQ(frames, end - FrameOfCueTime(starts[size_t(track - 1)]));
        total += frames;
    }
    EXPECT_EQ(r.Out, expected);
    EXPECT_EQ(total, s_frames);
}

// A dry run tells what cue and split would write, and writes nothing; the split then writes
// exactly that, into the folder and under the names asked for.
TEST_F(CueCommand, DryRunsTellWhatWouldBeWrittenAndTheSplitFollowsTheNamesAskedFor)
{
    const fs::path album = Album();
    const CommandResult planned = RunCli("cue --dry-run " + ShortTracks + " " + Q(album));
    ASSERT_EQ(planned.ExitCode, 0) << planned.Err;
    EXPECT_EQ(test::Listing(m_dir.Path()), std::vector<std::string>{"album.mp3"});
    const CommandResult written = RunCli("cue " + ShortTracks + " " + Q(album));
    ASSERT_EQ(written.ExitCode, 0) << written.Err;
    const fs::path cue = m_dir / "album.cue";
    EXPECT_EQ(Lines(planned.Out).at(0), Label("Would write:") + cue.string() + " (" +
                                            std::to_string(fs::file_size(cue)) + " bytes)");
    // The same tracks as the cue sheet written after it.
    EXPECT_EQ(planned.Out.substr(planned.Out.find('\n')),
              written.Out.substr(written.Out.find('\n')));
    const std::vector<long> starts = GenerateCueSheet(album);
    ASSERT_EQ(starts.size(), size_t(TrackCount));

    // Titles for the --name pattern.
    std::string sheet = test::ReadFileText(cue);
    sheet.insert(0, "PERFORMER \"Band\"\r\nTITLE \"Live\"\r\n");
    for (int track = TrackCount; track >= 1; --track) {
        const std::string line = "TRACK " + TwoDigits(track) + " AUDIO\r\n";
        const size_t at = sheet.find(line);
        ASSERT_NE(at, std::string::npos) << sheet;
        sheet.insert(at + line.size(), "    TITLE \"Song " + std::to_string(track) + "\"\r\n");
    }
    test::WriteFileText(cue, sheet);
    const fs::path out = m_dir / "tracks";
    const std::string options =
        "--output-dir " + Q(out) + " --name " + ShellQuote("%a %n %t") + " --fade-in 1s ";
    const CommandResult dry = RunCli("split --dry-run " + options + Q(album));
    ASSERT_EQ(dry.ExitCode, 0) << dry.Err;
    EXPECT_FALSE(fs::exists(out));
    const CommandResult split = RunCli("split " + options + Q(album));
    ASSERT_EQ(split.ExitCode, 0) << split.Err;
    const std::vector<std::string> planLines = Lines(dry.Out), splitLines = Lines(split.Out);
    ASSERT_EQ(planLines.size(), size_t(3 + TrackCount)) << dry.Out;
    ASSERT_EQ(splitLines.size(), planLines.size()) << split.Out;
    EXPECT_EQ(planLines[1], Label("Folder:") + out.string() + "/");
    EXPECT_EQ(planLines[2], Label("Fade-in:") + "1.0s (position 7)");
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(planLines[i], splitLines[i]);
    for (int track = 1; track <= TrackCount; ++track) {
        SCOPED_TRACE(track);
        const fs::path file =
            out / ("Live " + TwoDigits(track) + " Song " + std::to_string(track) + ".mp3");
        EXPECT_EQ(splitLines[size_t(2 + track)], Label("Written:") + file.string());
        const std::string& plan = planLines[size_t(2 + track)];
        EXPECT_EQ(plan.rfind(Label("Would write:") + file.string() + " (", 0), 0u) << plan;
        EXPECT_NE(plan.find(", " + std::to_string(fs::file_size(file)) + " bytes)"),
                  std::string::npos)
            << plan;
    }
    EXPECT_FALSE(fs::exists(m_dir / "Band - Live"));

    // A name that every track would share is refused before anything is written.
    fs::remove_all(out);
    const CommandResult clash = RunCli("split --output-dir " + Q(out) + " --name %a " + Q(album));
    EXPECT_EQ(clash.ExitCode, 1);
    EXPECT_EQ(clash.Err, "zefrin-cli: " + album.string() +
                             ": Two tracks of the cue sheet would be written as \"Live.mp3\"\n");
    EXPECT_FALSE(fs::exists(out));
}

// A cue sheet written by hand: the album's performer and title name the folder beside the
// audio file (not in the current folder), each track's performer and title its file; gain and
// fades reach every track.
TEST_F(CueCommand, HandWrittenCueSheetNamesFolderAndFilesAndTracksTakeTheVolume)
{
    const fs::path album = Album();
    test::WriteFileText(m_dir / "album.cue", "PERFORMER \"Band\"\r\n"
                                             "TITLE \"Live\"\r\n"
                                             "FILE \"album.mp3\" MP3\r\n"
                                             "  TRACK 01 AUDIO\r\n"
                                             "    TITLE \"Opening\"\r\n"
                                             "    INDEX 01 00:00:00\r\n"
                                             "  TRACK 02 AUDIO\r\n"
                                             "    PERFORMER \"X\"\r\n"
                                             "    TITLE \"Y/Z?\"\r\n"
                                             "    INDEX 01 00:07:00\r\n");
    const fs::path work = m_dir / "work";
    fs::create_directory(work);
    const fs::path folder = m_dir / "Band - Live";
    const fs::path first = folder / "01 Opening.mp3";
    const fs::path second = folder / "02 X - Y-Z .mp3";

    const CommandResult plain = RunCli("split --gain 0 " + Q(album), work);
    ASSERT_EQ(plain.ExitCode, 0) << plain.Err;
    EXPECT_EQ(plain.Out, Label("Cue sheet:") + (m_dir / "album.cue").string() + "\n" +
                             Label("Folder:") + folder.string() + "/\n" + Label("Written:") +
                             first.string() + "\n" + Label("Written:") + second.string() + "\n");
    EXPECT_TRUE(fs::is_empty(work));
    // 7 s are 267.97 frames: the second track starts at frame 267.
    EXPECT_EQ(test::FfprobePacketCount(first), 267);
    EXPECT_EQ(test::FfprobePacketCount(second), s_frames - 267);
    const int tone = test::PeakSample(test::DecodeWithMpg123(first), 3.0, 5.5);
    ASSERT_GT(tone, 6000);

    // Four steps of 1.5 dB double the amplitude; the fade-in of 2.1 s holds the start down.
    // The tracks of the first split are there: only --force replaces them.
    const CommandResult louder = RunCli("split --force --gain 4 --fade-in 11 " + Q(album), work);
    ASSERT_EQ(louder.ExitCode, 0) << louder.Err;
    for (const fs::path& track : {first, second}) {
        SCOPED_TRACE(track.filename().string());
        const std::vector<int16_t> pcm = test::DecodeWithMpg123(track);
        const int late = test::PeakSample(pcm, 3.0, 5.5);
        EXPECT_NEAR(double(late) / tone, 2.0, 0.05);
        EXPECT_LT(test::PeakSample(pcm, 0.0, 0.5), late / 4);
    }
}

TEST_F(CueCommand, CueSheetEmbeddedInTheTagIsUsedAndRemovedAgain)
{
    const fs::path album = Album();
    const std::vector<long> starts = GenerateCueSheet(album);
    ASSERT_EQ(starts.size(), size_t(TrackCount));
    const fs::path cue = m_dir / "album.cue";
    const fs::path sheet = m_dir / "sheet.txt";
    fs::rename(cue, sheet);

    // python3 on PATH may be an interpreter without mutagen; the system's own one has it.
    const std::string script = "import sys\n"
                               "from mutagen.id3 import ID3, GEOB\n"
                               "tag = ID3()\n"
                               "tag.add(GEOB(encoding=3, mime='application/x-cue', "
                               "filename='album.cue', desc='CUE', "
                               "data=open(sys.argv[2], 'rb').read()))\n"
                               "tag.save(sys.argv[1])\n";
    const CommandResult tagged =
        test::RunCommand("/usr/bin/env -i PATH=/usr/bin:/bin python3 -c " + ShellQuote(script) +
                         " " + Q(album) + " " + Q(sheet));
    ASSERT_EQ(tagged.ExitCode, 0) << tagged.Err;

    const CommandResult r = RunCli("split " + Q(album));
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    const std::vector<std::string> lines = Lines(r.Out);
    ASSERT_EQ(lines.size(), size_t(2 + TrackCount)) << r.Out;
    EXPECT_EQ(lines[0],
              Label("Cue sheet:") + cue.string() + " (embedded in the ID3v2 tag, removed again)");
    EXPECT_FALSE(fs::exists(cue));
    EXPECT_EQ(test::FfprobePacketCount(m_dir / "album" / "10.mp3"),
              s_frames - FrameOfCueTime(starts[TrackCount - 1]));
}

TEST_F(CueCommand, WithoutACueSheetSplitSaysSoAndWritesNothing)
{
    const fs::path album = Album();
    const CommandResult r = RunCli("split " + Q(album));
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Err, "zefrin-cli: " + album.string() + ": no cue sheet found.\n");
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir.Path()), fs::directory_iterator()), 1);
}

TEST_F(CueCommand, RefusedCueSheetsEndTheSplitWithTheirMessage)
{
    const fs::path album = Album();
    const std::string head =
        "FILE \"album.mp3\" MP3\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n";
    struct Case
    {
        std::string Tracks;
        std::string Message;
    };
    const Case cases[] = {
        {"  TRACK 03 AUDIO\r\n    INDEX 01 00:07:00\r\n", "invalid CUE file."},
        {"  TRACK 02 AUDIO\r\n    INDEX 01 00:07:00\r\n  TRACK 03 AUDIO\r\n"
         "    INDEX 01 00:07:00\r\n",
         "invalid CUE file - bad index order."},
        {"  TRACK 02 AUDIO\r\n    INDEX 01 09:00:00\r\n", "invalid CUE file - index out of range."},
        // The first time that reads as the frame count: a track without a frame.
        {"  TRACK 02 AUDIO\r\n    INDEX 01 " + CueTimeAtOrAfter(s_frames) + "\r\n",
         "invalid CUE file - index out of range."},
        {"  TRACK 02 AUDIO\r\n    PERFORMER \"A\"\r\n    INDEX 01 00:07:00\r\n"
         "    PERFORMER \"B\"\r\n    PERFORMER \"C\"\r\n",
         "CUE PERFORMER found after INDEX."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Message);
        test::WriteFileText(m_dir / "album.cue", head + c.Tracks);
        const CommandResult r = RunCli("split " + Q(album));
        EXPECT_EQ(r.ExitCode, 1);
        EXPECT_EQ(r.Err, "zefrin-cli: " + album.string() + ": " + c.Message + "\n");
        EXPECT_EQ(r.Out, "");
        EXPECT_FALSE(fs::exists(m_dir / "album"));
    }
    // A sheet without a track would give an empty folder.
    test::WriteFileText(m_dir / "album.cue", "TITLE \"Album\"\r\nFILE \"album.mp3\" MP3\r\n");
    const CommandResult r = RunCli("split " + Q(album));
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Err, "zefrin-cli: " + album.string() + ": The cue sheet \"" +
                         (m_dir / "album.cue").string() + "\" has no track.\n");
    EXPECT_FALSE(fs::exists(m_dir / "Album"));
}

TEST_F(CueCommand, RefusedCommandLinesAndLayersNameTheProblem)
{
    const fs::path album = Album();
    test::PcmShape shape;
    shape.Seconds = 1.0;
    test::WritePcmWav(m_dir / "tone.wav", shape);
    const fs::path mp2 = test::EncodeWithTwolame(m_dir / "tone.wav", m_dir / "tone.mp2", "");
    struct Case
    {
        std::string Arguments;
        std::string Message;
    };
    const Case cases[] = {
        {"split --gain 9 " + Q(album), "--gain takes a whole number from -8 to 8, not \"9\""},
        {"split --fade-out 33 " + Q(album),
         "--fade-out takes a whole number from 0 to 32, not \"33\""},
        {"split --gain 2 " + Q(mp2), "--gain changes the volume of MPEG Layer III files only"},
        {"split --fade-in 1 " + Q(mp2),
         "--fade-in changes the volume of MPEG Layer III files only"},
        {"cue --gain 2 " + Q(album), "unknown option \"--gain\" for cue"},
        {"cue", "cue needs FILE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Arguments);
        test::ExpectUsageError(RunCli(c.Arguments), c.Message, test::CommandOf(c.Arguments));
    }
    EXPECT_FALSE(fs::exists(m_dir / "album.cue"));

    // The volume analysis that finds the pauses decodes Layer III only; no cue sheet is begun.
    const CommandResult layerII = RunCli("cue " + Q(mp2));
    EXPECT_EQ(layerII.ExitCode, 1);
    EXPECT_EQ(layerII.Err, "zefrin-cli: " + mp2.string() +
                               ": Unable to determine the volume (the file needs to be MPEG "
                               "layer III)\n");
    EXPECT_FALSE(fs::exists(m_dir / "tone.cue"));
}

// The ripper's sheet, saved in UTF-8 with a byte-order mark and in UTF-16LE, splits with
// --cd-frames into tracks that start where 1/75 s puts them, in a folder and under names with
// every accent, tagged with what the sheet says; joined again they are the album's frames.
TEST_F(CueCommand, RippersSheetSplitsIntoTaggedTracksAtCdFrameTimes)
{
    const fs::path album = Album();
    const RipperSheet sheet = MakeRipperSheet();
    const std::vector<test::Bytes> source = AudioFrames(album);
    ASSERT_EQ(long(source.size()), s_frames);
    const fs::path folder = m_dir / "Orquesta Señor - Éxitos de l'été";

    const std::pair<const char*, std::string> encodings[] = {
        {"UTF-8 with byte-order mark", "\xEF\xBB\xBF" + sheet.Text},
        {"UTF-16LE", Utf16Le(sheet.Text)},
    };
    for (const auto& [encoding, bytes] : encodings) {
        SCOPED_TRACE(encoding);
        fs::remove_all(folder);
        test::WriteFileBytes(m_dir / "album.cue", test::Bytes(bytes.begin(), bytes.end()));
        const CommandResult r = RunCli("split --cd-frames " + Q(album));
        ASSERT_EQ(r.ExitCode, 0) << r.Err;
        ASSERT_TRUE(fs::is_directory(folder)) << r.Out;

        std::vector<test::Bytes> joined;
        for (int track = 1; track <= TrackCount; ++track) {
            SCOPED_TRACE(track);
            const size_t i = size_t(track - 1);
            const fs::path file = folder / (TwoDigits(track) + " " + sheet.Performers[i] + " - " +
                                            sheet.Titles[i] + ".mp3");
            ASSERT_TRUE(fs::exists(file)) << r.Out;
            const long begin = FrameOfCdTime(sheet.StartCdTimes[i]);
            const long end =
                track < TrackCount ? FrameOfCdTime(sheet.StartCdTimes[i + 1]) : s_frames;
            const std::vector<test::Bytes> frames = AudioFrames(file);
            EXPECT_EQ(long(frames.size()), end - begin);
            EXPECT_EQ(test::FfprobePacketCount(file), end - begin);
            joined.insert(joined.end(), frames.begin(), frames.end());

            std::map<std::string, std::string> tags = MutagenTags(file);
            EXPECT_EQ(tags["version"], "2.3");
            EXPECT_EQ(tags["TIT2"], sheet.Titles[i]);
            EXPECT_EQ(tags["TPE1"], sheet.Performers[i]);
            EXPECT_EQ(tags["TALB"], "Éxitos de l'été");
            EXPECT_EQ(tags["TPE2"], "Orquesta Señor");
            EXPECT_EQ(tags["TRCK"], std::to_string(track) + "/" + std::to_string(TrackCount));
            EXPECT_EQ(tags["TYER"], "2003");
            EXPECT_EQ(tags["TCON"], "Ambient");
            EXPECT_EQ(tags["COMM"], "Grabación única");
            // ISO-8859-1 where the text fits, UTF-16 where it does not.
            EXPECT_EQ(tags["TIT2.encoding"], track == 5 ? "1" : "0");
            EXPECT_EQ(tags["TALB.encoding"], "0");
            // The default ID3 settings keep an ID3v1 record only where the source has one.
            EXPECT_EQ(tags["v1"], "0");
        }
        EXPECT_TRUE(joined == source);
    }

    // Without the option the same sheet, here in plain UTF-8, is read as hundredths, as
    // before; --no-tags leaves the tracks without any tag.
    fs::remove_all(folder);
    test::WriteFileText(m_dir / "album.cue", sheet.Text);
    const CommandResult plain = RunCli("split --no-tags " + Q(album));
    ASSERT_EQ(plain.ExitCode, 0) << plain.Err;
    const auto frameOfHundredths = [](long cd) {
        return (cd / 75 * 1000 + cd % 75 * 10) * 44100 / 1152000;
    };
    for (int track = 1; track <= TrackCount; ++track) {
        SCOPED_TRACE(track);
        const size_t i = size_t(track - 1);
        const fs::path file = folder / (TwoDigits(track) + " " + sheet.Performers[i] + " - " +
                                        sheet.Titles[i] + ".mp3");
        const long end =
            track < TrackCount ? frameOfHundredths(sheet.StartCdTimes[i + 1]) : s_frames;
        EXPECT_EQ(test::FfprobePacketCount(file), end - frameOfHundredths(sheet.StartCdTimes[i]));
        const test::Bytes bytes = test::ReadFileBytes(file);
        EXPECT_NE(std::string(bytes.begin(), bytes.begin() + 3), "ID3");
        EXPECT_NE(std::string(bytes.end() - 128, bytes.end() - 125), "TAG");
    }
}

// With --cd-frames a field of 75 or more is no CD frame: the sheet is refused at its line
// and nothing is written. Without the option the same sheet reads as hundredths.
TEST_F(CueCommand, CdFrameFieldOf75OrMoreIsRefusedAtItsLine)
{
    const fs::path album = Album();
    test::WriteFileText(m_dir / "album.cue", "FILE \"album.mp3\" MP3\r\n"
                                             "  TRACK 01 AUDIO\r\n"
                                             "    INDEX 01 00:00:00\r\n"
                                             "  TRACK 02 AUDIO\r\n"
                                             "    INDEX 01 00:07:80\r\n");
    const CommandResult refused = RunCli("split --cd-frames " + Q(album));
    EXPECT_EQ(refused.ExitCode, 1);
    EXPECT_EQ(refused.Err, "zefrin-cli: " + album.string() +
                               ": invalid CUE file - line 5: \"INDEX 01 00:07:80\" counts more "
                               "than 74 CD frames.\n");
    EXPECT_FALSE(fs::exists(m_dir / "album"));
    // The setting does what the option does.
    const CommandResult set = RunCli("split --set CheckBoxCueCdFrames=1 " + Q(album));
    EXPECT_EQ(set.Err, refused.Err);

    const CommandResult read = RunCli("split " + Q(album));
    ASSERT_EQ(read.ExitCode, 0) << read.Err;
    // 7.80 s is frame 298.6.
    EXPECT_EQ(test::FfprobePacketCount(m_dir / "album" / "01.mp3"), 298);
}

// cue --cd-frames writes times in CD frames that split --cd-frames reads back to the frame.
TEST_F(CueCommand, CueSheetInCdFramesReadsBackExactly)
{
    const fs::path album = Album();
    const CommandResult made = RunCli("cue --cd-frames " + ShortTracks + " " + Q(album));
    ASSERT_EQ(made.ExitCode, 0) << made.Err;
    std::vector<long> starts;
    for (const std::string& line : Lines(made.Out)) {
        const size_t frame = line.find("(frame ");
        if (line.rfind("Track ", 0) == 0 && frame != std::string::npos)
            starts.push_back(std::stol(line.substr(frame + 7)));
    }
    ASSERT_EQ(starts.size(), size_t(TrackCount));
    const std::string text = test::ReadFileText(m_dir / "album.cue");
    const CommandResult split = RunCli("split --cd-frames " + Q(album));
    ASSERT_EQ(split.ExitCode, 0) << split.Err;
    for (int track = 1; track <= TrackCount; ++track) {
        SCOPED_TRACE(track);
        const long end = track < TrackCount ? starts[size_t(track)] : s_frames;
        EXPECT_EQ(test::FfprobePacketCount(m_dir / "album" / (TwoDigits(track) + ".mp3")),
                  end - starts[size_t(track - 1)])
            << text;
    }
}

// The same cue sheet split by mp3splt. Its INDEX times are whole seconds, so that both read
// them alike: the last field is hundredths here and CD frames (1/75 s) to mp3splt. The track
// boundaries may differ by one frame: a start becomes the frame it falls in here, the next
// frame boundary at or after it there. mp3splt also puts an Info frame in front of every
// track, which carries no audio and which ffprobe does not count as a packet.
TEST_F(CueCommand, TrackBoundariesAgreeWithMp3spltWithinOneFrame)
{
    const fs::path album = Album();
    std::string sheet = "FILE \"album.mp3\" MP3\r\n";
    for (int track = 1; track <= TrackCount; ++track) {
        const long second = track == 1 ? 0 : std::lround(PauseMiddle(track));
        sheet += "  TRACK " + TwoDigits(track) + " AUDIO\r\n    INDEX 01 " +
                 TwoDigits(second / 60) + ":" + TwoDigits(second % 60) + ":00\r\n";
    }
    const fs::path cue = m_dir / "album.cue";
    test::WriteFileText(cue, sheet);

    const CommandResult ours = RunCli("split " + Q(album));
    ASSERT_EQ(ours.ExitCode, 0) << ours.Err;
    const fs::path theirFolder = m_dir / "mp3splt";
    const CommandResult theirs = test::RunCommand("mp3splt -q -f -o @n -c " + Q(cue) + " -d " +
                                                  Q(theirFolder) + " " + Q(album));
    ASSERT_EQ(theirs.ExitCode, 0) << theirs.Out << theirs.Err;

    long ourEnd = 0, theirEnd = 0;
    for (int track = 1; track <= TrackCount; ++track) {
        SCOPED_TRACE(track);
        const long our = test::FfprobePacketCount(m_dir / "album" / (TwoDigits(track) + ".mp3"));
        const long their = test::FfprobePacketCount(theirFolder / (TwoDigits(track) + ".mp3"));
        EXPECT_GT(our, 250);
        EXPECT_LE(std::abs(our - their), 1);
        ourEnd += our;
        theirEnd += their;
        EXPECT_LE(std::abs(ourEnd - theirEnd), 1);
    }
    EXPECT_EQ(ourEnd, s_frames);
    EXPECT_EQ(theirEnd, s_frames);
}

// The ripper's sheet split by mp3splt -c and by split --cd-frames: both read the last field as
// CD frames, so every boundary lies within one frame of the other's (a start becomes the frame
// it falls in here, the next frame boundary at or after it there), and both tag the tracks
// with the same titles, performers, album and track numbers.
TEST_F(CueCommand, RippersSheetAgreesWithMp3spltOnBoundariesAndTags)
{
    const fs::path album = Album();
    const RipperSheet sheet = MakeRipperSheet();
    const fs::path cue = m_dir / "album.cue";
    test::WriteFileText(cue, sheet.Text);

    const CommandResult ours = RunCli("split --cd-frames " + Q(album));
    ASSERT_EQ(ours.ExitCode, 0) << ours.Err;
    const fs::path theirFolder = m_dir / "mp3splt";
    const CommandResult theirs = test::RunCommand("mp3splt -q -f -T 2 -o @n -c " + Q(cue) + " -d " +
                                                  Q(theirFolder) + " " + Q(album));
    ASSERT_EQ(theirs.ExitCode, 0) << theirs.Out << theirs.Err;

    const fs::path folder = m_dir / "Orquesta Señor - Éxitos de l'été";
    long ourEnd = 0, theirEnd = 0;
    for (int track = 1; track <= TrackCount; ++track) {
        SCOPED_TRACE(track);
        const size_t i = size_t(track - 1);
        const fs::path our = folder / (TwoDigits(track) + " " + sheet.Performers[i] + " - " +
                                       sheet.Titles[i] + ".mp3");
        const fs::path their = theirFolder / (TwoDigits(track) + ".mp3");
        ourEnd += test::FfprobePacketCount(our);
        theirEnd += test::FfprobePacketCount(their);
        EXPECT_LE(std::abs(ourEnd - theirEnd), 1);

        std::map<std::string, std::string> ourTags = MutagenTags(our);
        std::map<std::string, std::string> theirTags = MutagenTags(their);
        for (const char* key : {"TIT2", "TPE1", "TALB"})
            EXPECT_EQ(ourTags[key], theirTags[key]) << key;
        EXPECT_EQ(ourTags["TIT2"], sheet.Titles[i]);
        // mp3splt writes the number alone, this program n/total.
        const std::string number = ourTags["TRCK"].substr(0, ourTags["TRCK"].find('/'));
        EXPECT_EQ(number, theirTags["TRCK"].substr(0, theirTags["TRCK"].find('/')));
        EXPECT_EQ(number, std::to_string(track));
    }
    EXPECT_EQ(ourEnd, s_frames);
    EXPECT_EQ(theirEnd, s_frames);
}

// Tracks carry the cover picture of the source's tag (a version 2.4 frame with a UTF-8
// description, rewritten for version 2.3) and, when the ID3 settings create one on saves, an
// ID3v1 record; the dry run's sizes count both to the byte.
TEST_F(CueCommand, TracksCarryTheCoverAndAnId3v1RecordCountedInTheirSizes)
{
    const fs::path album = Album();
    const std::string script = "import sys\n"
                               "from mutagen.id3 import ID3, APIC, TIT2\n"
                               "tag = ID3()\n"
                               "tag.add(TIT2(encoding=3, text='Whole album'))\n"
                               "tag.add(APIC(encoding=3, mime='image/png', type=3, "
                               "desc='Portada – frente', data=bytes(range(256)) * 40))\n"
                               "tag.save(sys.argv[1], v2_version=4)\n";
    const CommandResult tagged = test::RunCommand("/usr/bin/env -i PATH=/usr/bin:/bin python3 -c " +
                                                  ShellQuote(script) + " " + Q(album));
    ASSERT_EQ(tagged.ExitCode, 0) << tagged.Err;
    const std::string cover = MutagenTags(album)["APIC"];
    ASSERT_NE(cover, "");

    test::WriteFileText(m_dir / "album.cue", "PERFORMER \"Band\"\r\n"
                                             "TITLE \"Live\"\r\n"
                                             "REM DATE 1987\r\n"
                                             "FILE \"album.mp3\" MP3\r\n"
                                             "  TRACK 01 AUDIO\r\n"
                                             "    TITLE \"Opening\"\r\n"
                                             "    INDEX 01 00:00:00\r\n"
                                             "  TRACK 02 AUDIO\r\n"
                                             "    TITLE \"Grande finale à Málaga\"\r\n"
                                             "    INDEX 01 00:07:00\r\n");
    const std::string options = "--set RadioButtonID3Remove=2 " + Q(album);
    const CommandResult planned = RunCli("split --dry-run " + options);
    ASSERT_EQ(planned.ExitCode, 0) << planned.Err;
    const CommandResult r = RunCli("split " + options);
    ASSERT_EQ(r.ExitCode, 0) << r.Err;

    const fs::path folder = m_dir / "Band - Live";
    const std::vector<std::string> titles = {"Opening", "Grande finale à Málaga"};
    size_t checked = 0;
    for (const std::string& line : Lines(planned.Out)) {
        if (line.rfind("Would write:", 0) != 0)
            continue;
        const size_t bytes = line.rfind(", ");
        ASSERT_NE(bytes, std::string::npos) << line;
        const fs::path file =
            folder / (TwoDigits(long(checked) + 1) + " " + titles[checked] + ".mp3");
        SCOPED_TRACE(file.filename().string());
        EXPECT_EQ(line.substr(0, line.find(" (")), Label("Would write:") + file.string());
        EXPECT_EQ(std::stol(line.substr(bytes + 2)), long(fs::file_size(file)));

        std::map<std::string, std::string> tags = MutagenTags(file);
        EXPECT_EQ(tags["APIC"], cover);
        EXPECT_EQ(tags["TIT2"], titles[checked]);
        // The source's own title is not copied.
        EXPECT_EQ(tags["TALB"], "Live");
        EXPECT_EQ(tags["TPE1"], "Band");
        EXPECT_EQ(tags.count("TPE2"), 0u);
        EXPECT_EQ(tags["v1"], "1");
        EXPECT_EQ(tags["v1.TIT2"], titles[checked]);
        EXPECT_EQ(tags["v1.TPE1"], "Band");
        EXPECT_EQ(tags["v1.TALB"], "Live");
        EXPECT_EQ(tags["v1.TDRC"], "1987");
        EXPECT_EQ(tags["v1.TRCK"], std::to_string(checked + 1));
        ++checked;
    }
    EXPECT_EQ(checked, titles.size()) << planned.Out;
}

} // namespace
} // namespace zefrin
