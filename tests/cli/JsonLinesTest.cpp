// --json of every command, read by an independent parser (python3's json module): one object
// a line whatever the number of files, "File" first, a failure as {"File", "Error"} on stdout
// as well as its text on stderr, so that the lines of many calls can go into one file.
#include "support/CliSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <memory>

namespace zefrin {
namespace {

namespace fs = std::filesystem;
using test::CommandResult;
using test::Lines;
using test::Q;
using test::RunCli;

// Per line of `out`: the first key, "error" for an object of exactly File (FileBytes) and
// Error, "result" for any other, and the file's name without its folder. A line that is not
// JSON makes python fail, and the result starts with "not JSON".
std::vector<std::string> PythonReading(const test::TempDir& dir, const std::string& out)
{
    const fs::path lines = dir / "stdout.jsonl";
    test::WriteFileText(lines, out);
    const std::string script = "import json, os, sys\n"
                               "for line in sys.stdin:\n"
                               "    d = json.loads(line)\n"
                               "    keys = [k for k in d if k != 'FileBytes']\n"
                               "    kind = 'error' if keys[:2] == ['File', 'Error'] else 'result'\n"
                               "    print(list(d)[0], kind, os.path.basename(d['File']))\n";
    const CommandResult r =
        test::RunCommand("python3 -c " + test::ShellQuote(script) + " < " + Q(lines));
    if (r.ExitCode != 0)
        return {"not JSON: " + r.Err};
    return Lines(r.Out);
}

class JsonLines : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        s_dir = std::make_unique<test::TempDir>();
        test::PcmShape shape;
        // Quiet stretches long enough for cue to start tracks in them.
        shape.Seconds = 3.0;
        shape.SilenceBefore = 2.5;
        shape.SilenceAfter = 2.5;
        s_tone = test::MakeMp3(*s_dir, "tone", shape, "-b 128");
    }
    static void TearDownTestSuite() { s_dir.reset(); }

    // A copy of the tone named `name` in this test's folder.
    fs::path Tone(const std::string& name) const
    {
        fs::copy_file(s_tone, m_dir / name);
        return m_dir / name;
    }

    static std::unique_ptr<test::TempDir> s_dir;
    static fs::path s_tone;
    test::TempDir m_dir;
};

std::unique_ptr<test::TempDir> JsonLines::s_dir;
fs::path JsonLines::s_tone;

TEST_F(JsonLines, EveryCommandWritesOneObjectAFileHeadedByTheFile)
{
    const fs::path a = Tone("a.mp3"), b = Tone("b.mp3");
    const fs::path missing = m_dir / "missing.mp3";
    fs::create_directory(m_dir / "out");
    const std::string settings = "--set CheckBoxSaveAs_WithTime=0 ";

    struct Case
    {
        std::string Arguments;
        int ExitCode;
        std::vector<std::string> Reading; // PythonReading of stdout
    };
    const Case cases[] = {
        {"info --json " + Q(a), 0, {"File result a.mp3"}},
        {"info --json " + Q(a) + " " + Q(missing) + " " + Q(b),
         1,
         {"File result a.mp3", "File error missing.mp3", "File result b.mp3"}},
        {"info --json " + Q(missing), 1, {"File error missing.mp3"}},
        {"analyse --json " + Q(a), 0, {"File result a.mp3"}},
        {"analyse --json " + Q(missing) + " " + Q(a),
         1,
         {"File error missing.mp3", "File result a.mp3"}},
        {"save --json " + settings + "-o " + Q(m_dir / "one.mp3") + " " + Q(a),
         0,
         {"File result a.mp3"}},
        {"save --json " + settings + "-o " + Q(m_dir / "out") + " " + Q(a) + " " + Q(b),
         0,
         {"File result a.mp3", "File result b.mp3"}},
        {"save --json -o " + Q(m_dir / "x.mp3") + " " + Q(missing), 1, {"File error missing.mp3"}},
        {"cue --json " + Q(a), 0, {"File result a.mp3"}},
        {"cue --json " + Q(missing), 1, {"File error missing.mp3"}},
        // b.mp3 has no cue sheet beside it.
        {"split --json " + Q(b), 1, {"File error b.mp3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Arguments);
        const CommandResult r = RunCli(c.Arguments);
        EXPECT_EQ(r.ExitCode, c.ExitCode) << r.Err;
        EXPECT_EQ(PythonReading(m_dir, r.Out), c.Reading) << r.Out;
        // Every failure is on stderr as well, as the program's own text.
        for (const test::JsonValue& line : test::JsonLines(r.Out)) {
            if (const test::JsonValue* error = line.Find("Error")) {
                EXPECT_NE(r.Err.find(error->Text + "\n"), std::string::npos) << r.Err;
                // A split that failed kept no track, and its line says so as a split's does.
                if (test::CommandOf(c.Arguments) == "split") {
                    EXPECT_EQ(line["Outputs"].Raw, "[]");
                }
            }
        }
    }
}

TEST_F(JsonLines, CueAndSplitNameWhatTheyWrote)
{
    const fs::path album = Tone("album.mp3");
    const CommandResult cue =
        RunCli("cue --json --set SpinEditMinimumCueTrackLength=1 " + Q(album));
    ASSERT_EQ(cue.ExitCode, 0) << cue.Err;
    const test::JsonValue made = test::ParseJson(cue.Out);
    EXPECT_EQ(made["File"].Text, album.string());
    EXPECT_EQ(made["CueSheet"].Text, (m_dir / "album.cue").string());
    EXPECT_TRUE(fs::exists(m_dir / "album.cue"));
    const std::vector<test::JsonValue>& tracks = made["Tracks"].Items;
    ASSERT_GT(tracks.size(), 1u) << cue.Out;
    EXPECT_EQ(tracks[0]["Number"].Raw, "1");
    EXPECT_EQ(tracks[0]["StartFrame"].Raw, "0");
    EXPECT_EQ(tracks[0]["Start"].Text, "00:00:00");
    EXPECT_EQ(tracks[0]["StartMilliseconds"].Raw, "0");
    // Each start as the cue sheet's INDEX line has it.
    const std::string sheet = test::ReadFileText(m_dir / "album.cue");
    for (const test::JsonValue& track : tracks)
        EXPECT_NE(sheet.find("INDEX 01 " + track["Start"].Text), std::string::npos) << sheet;

    test::WriteFileText(m_dir / "album.cue", "PERFORMER \"Band\"\nTITLE \"Live\"\n"
                                             "FILE \"album.mp3\" MP3\n"
                                             "  TRACK 01 AUDIO\n    TITLE \"One\"\n"
                                             "    INDEX 01 00:00:00\n"
                                             "  TRACK 02 AUDIO\n    TITLE \"Two\"\n"
                                             "    INDEX 01 00:02:00\n");
    // A dry run names the same files, with the sizes they get, and writes none of them.
    const CommandResult planned = RunCli("split --json --dry-run " + Q(album));
    ASSERT_EQ(planned.ExitCode, 0) << planned.Err;
    const test::JsonValue plan = test::ParseJson(planned.Out);
    EXPECT_EQ(plan["DryRun"].Raw, "true");
    EXPECT_FALSE(fs::exists(m_dir / "Band - Live"));

    const CommandResult split = RunCli("split --json " + Q(album));
    ASSERT_EQ(split.ExitCode, 0) << split.Err;
    const test::JsonValue result = test::ParseJson(split.Out);
    EXPECT_EQ(result["DryRun"].Raw, "false");
    EXPECT_EQ(result.Members.front().first, "File");
    EXPECT_EQ(result["CueSheet"].Text, (m_dir / "album.cue").string());
    EXPECT_EQ(result["CueSheetFromTag"].Raw, "false");
    const std::string folder = result["OutputFolder"].Text;
    EXPECT_EQ(fs::path(folder), m_dir / "Band - Live/");
    const std::vector<test::JsonValue>& outputs = result["Outputs"].Items;
    ASSERT_EQ(outputs.size(), 2u);
    ASSERT_EQ(plan["Outputs"].Items.size(), 2u);
    for (size_t i = 0; i < outputs.size(); ++i) {
        EXPECT_EQ(plan["Outputs"].Items[i].Text, outputs[i].Text);
        EXPECT_EQ(plan["PredictedSizes"].Items[i].Raw,
                  std::to_string(fs::file_size(outputs[i].Text)));
    }
}

// A file name is bytes: one that is not UTF-8 comes out as valid JSON with U+FFFD, and
// its bytes in hex beside it so that the file can still be found.
TEST_F(JsonLines, FileNamesThatAreNotUtf8)
{
    const std::string latin1 = "caf\xE9.mp3";
    fs::copy_file(s_tone, m_dir / latin1);
    const CommandResult r = RunCli("info --json " + latin1 + " missing\xFF.mp3", m_dir.Path());
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(PythonReading(m_dir, r.Out),
              (std::vector<std::string>{"File result caf\xEF\xBF\xBD.mp3",
                                        "File error missing\xEF\xBF\xBD.mp3"}));
    const std::vector<test::JsonValue> lines = test::JsonLines(r.Out);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].Members[1].first, "FileBytes");
    EXPECT_EQ(lines[0]["FileBytes"].Text, "636166e92e6d7033");
    EXPECT_EQ(lines[0]["Display"]["Name"].Text, "caf\xEF\xBF\xBD.mp3");
    EXPECT_EQ(lines[1]["FileBytes"].Text, "6d697373696e67ff2e6d7033");

    // A name that is UTF-8 has no FileBytes.
    const CommandResult plain = RunCli("info --json " + Q(s_tone));
    EXPECT_EQ(test::ParseJson(plain.Out).Find("FileBytes"), nullptr);
}

} // namespace
} // namespace zefrin
