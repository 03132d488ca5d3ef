// What zefrin-cli says, run as a user runs it: in the folder of the files, named relatively.
// Each row checks the text it is about; every row also holds to the rules of all the program's
// messages: each line of the error stream starts "zefrin-cli: " (a warning "zefrin-cli:
// warning: "), nothing points at the window's FAQ or its Save As and Save, no sentence ends in
// "?." or ":.", and no name given relatively comes out as a full path.
#include "core/FrameHeader.h"
#include "support/CliSupport.h"
#include "support/TagBuilders.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <memory>

namespace zefrin {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::CommandResult;
using test::Lines;

class CommandLineTexts : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        s_dir = std::make_unique<test::TempDir>();
        test::PcmShape shape;
        // Quiet stretches long enough for cue to start a track in them.
        shape.Seconds = 3.0;
        shape.SilenceBefore = 2.5;
        shape.SilenceAfter = 2.5;
        s_tone = test::MakeMp3(*s_dir, "tone", shape, "-b 128");
        s_mp2 = test::EncodeWithTwolame(*s_dir / "tone.wav", *s_dir / "tone.mp2", "");
    }
    static void TearDownTestSuite() { s_dir.reset(); }

    static std::unique_ptr<test::TempDir> s_dir;
    static fs::path s_tone, s_mp2;
    test::TempDir m_dir;
};

std::unique_ptr<test::TempDir> CommandLineTexts::s_dir;
fs::path CommandLineTexts::s_tone, CommandLineTexts::s_mp2;

// The rules every message of the program keeps, whatever the command.
void ExpectTheProgramsOwnWords(const CommandResult& r, const fs::path& folder)
{
    for (const std::string& line : Lines(r.Err)) {
        EXPECT_TRUE(line.starts_with("zefrin-cli: ")) << line;
        if (line.find("warning") != std::string::npos) {
            EXPECT_TRUE(line.starts_with("zefrin-cli: warning: ")) << line;
        }
        for (const char* doubled : {"?.", ":.", ".."})
            EXPECT_EQ(line.find(doubled), std::string::npos) << line;
    }
    for (const std::string* stream : {&r.Out, &r.Err}) {
        for (const char* window : {"FAQ", "Save As", "'Save'", "Is your disk full"})
            EXPECT_EQ(stream->find(window), std::string::npos) << *stream;
        EXPECT_EQ(stream->find(folder.string()), std::string::npos) << *stream;
        EXPECT_EQ(stream->find(fs::canonical(folder).string()), std::string::npos) << *stream;
    }
}

TEST_F(CommandLineTexts, MessagesAndReportsSpeakOfTheCommandLineAndTheNamesGiven)
{
    const Bytes tone = test::ReadFileBytes(s_tone);
    test::WriteFileBytes(m_dir / "tone.mp3", tone);
    test::WriteFileBytes(m_dir / "album.mp3", tone);
    fs::copy_file(s_mp2, m_dir / "tone.mp2");
    // Layer I, made frame by frame: no encoder at hand writes it.
    test::SynthFrameShape layerI;
    layerI.Layer = LayerI;
    test::WriteFileBytes(m_dir / "layer1.mp1", test::SynthStream(layerI, 200));
    // A few frames of a Layer II stream in front of the audio: the opening warns of damage.
    test::SynthFrameShape layerII;
    layerII.Layer = LayerII;
    Bytes damaged = test::SynthStream(layerII, 4);
    test::Append(damaged, tone);
    test::WriteFileBytes(m_dir / "damaged.mp3", damaged);
    // The other tags at the end, in the order the file has them.
    const Bytes lyrics = test::Lyrics3v2Block(), ape = test::ApeTag();
    Bytes tagged = tone;
    test::Append(tagged, lyrics);
    test::Append(tagged, ape);
    test::Append(tagged, test::Id3v1Record({.Title = "Tagged"}));
    test::WriteFileBytes(m_dir / "tagged.mp3", tagged);
    const std::string lyricsAt = std::to_string(tone.size());
    const std::string apeAt = std::to_string(tone.size() + lyrics.size());
    test::WriteFileText(m_dir / "odd.ini", "[Zefrin]\nComboBoxFadeDepth=-2\n");
    // Folders where an output would go.
    fs::create_directories(m_dir / "blocked" / "tone.mp3");
    fs::create_directories(m_dir / "album" / "01.mp3");

    const std::string noLength = "--set CheckBoxSaveAs_WithTime=0 ";
    const std::string shortTracks = "--set SpinEditMinimumCueTrackLength=1 ";
    struct Case
    {
        std::string Arguments;
        int ExitCode;
        bool OnErr;           // else on the standard output
        std::string Expected; // found in that stream
    };
    // In order: the cue sheet that cue writes is the one split reads.
    const Case cases[] = {
        // Failures in the command line's words, naming what they are about.
        {"save -o tone.mp3 tone.mp3", 1, true,
         "zefrin-cli: tone.mp3: -o cannot be the file being saved (--in-place rewrites it)\n"},
        {"save " + noLength + "-o blocked/ tone.mp3", 1, true,
         "zefrin-cli: tone.mp3: Can't create file \"blocked/tone.mp3\" - Not a regular file.\n"},
        {"save --dry-run " + noLength + "-o blocked/ tone.mp3", 1, true,
         "zefrin-cli: tone.mp3: Can't create file \"blocked/tone.mp3\" - Not a regular file.\n"},
        {"info --max-frames 16 tone.mp3", 1, true,
         "%). --max-frames sets the size of the frame table; without it the table fits the "
         "file.\n"},
        // Warnings, of one file and of several alike, and of a settings file.
        {"info damaged.mp3", 0, true,
         "zefrin-cli: warning: damaged.mp3: This file seems heavily damaged, at least at the "
         "beginning. Zefrin will automatically skip"},
        {"info -q tone.mp3 damaged.mp3", 0, true,
         "zefrin-cli: warning: damaged.mp3: This file seems heavily damaged, at least at the "
         "beginning. Zefrin will automatically skip"},
        {"info --settings odd.ini tone.mp3", 0, true,
         "zefrin-cli: warning: odd.ini: ComboBoxFadeDepth: -2 is out of range (between 0 and 3), "
         "0 is used instead.\n"},
        // The type by the layer.
        {"save --dry-run -o out.mp3 tone.mp3", 0, false, "\nType:             MP3\n"},
        {"save --dry-run --wav -o out.wav tone.mp3", 0, false,
         "\nType:             MP3 in a WAV header\n"},
        {"save --dry-run -o out.mp2 tone.mp2", 0, false, "\nType:             MP2\n"},
        {"save --dry-run --wav -o out.wav tone.mp2", 0, false,
         "\nType:             MP2 in a WAV header\n"},
        {"save --dry-run --json -o out.mp2 tone.mp2", 0, false, "\"Type\": \"MP2\""},
        {"save --dry-run -o out.mp1 layer1.mp1", 0, false, "\nType:             MP1\n"},
        // The tags after the audio, in the text as in the JSON.
        {"info tagged.mp3", 0, false,
         "\nID3:      v1\nAPE:      " + std::to_string(ape.size()) + " bytes at offset " + apeAt +
             "\nLyrics3:  " + std::to_string(lyrics.size()) + " bytes at offset " + lyricsAt +
             "\nCRC:"},
        {"info --json tagged.mp3", 0, false,
         "\"ApeSize\": " + std::to_string(ape.size()) + ", \"ApeOffset\": " + apeAt +
             ", \"LyricsSize\": " + std::to_string(lyrics.size()) +
             ", \"LyricsOffset\": " + lyricsAt},
        // Cue sheets and tracks named as the file was.
        {"cue " + shortTracks + "album.mp3", 0, false, "Written:          album.cue\n"},
        {"cue --json --dry-run " + shortTracks + "album.mp3", 0, false,
         "\"CueSheet\": \"album.cue\""},
        {"split --dry-run album.mp3", 0, false,
         "Cue sheet:        album.cue\nFolder:           album/\n"},
        {"split --json --dry-run album.mp3", 0, false,
         "\"CueSheet\": \"album.cue\", \"CueSheetFromTag\": false, \"OutputFolder\": \"album/\", "
         "\"Outputs\": [\"album/01.mp3\""},
        {"split album.mp3", 1, true,
         "zefrin-cli: album.mp3: Track files already in the folder: 01.mp3; nothing was written "
         "(--force replaces)\n"},
        {"split --force album.mp3", 1, true,
         "zefrin-cli: album.mp3: Can't create file \"album/01.mp3\" - Not a regular file. No "
         "track of the split was kept"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Arguments);
        const CommandResult r = test::RunCli(c.Arguments, m_dir.Path());
        EXPECT_EQ(r.ExitCode, c.ExitCode) << r.Err;
        const std::string& stream = c.OnErr ? r.Err : r.Out;
        EXPECT_NE(stream.find(c.Expected), std::string::npos) << stream;
        ExpectTheProgramsOwnWords(r, m_dir.Path());
    }
}

} // namespace
} // namespace zefrin
