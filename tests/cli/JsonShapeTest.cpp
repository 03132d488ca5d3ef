// The JSON lines of every command held against the list of their members in the manual page
// ("JSON OUTPUT" in data/man/zefrin-cli.1.in, the one list, installed with the page): every
// member of a real line is listed there with the type it has, and every member listed there
// is in a real line of its command. A command's runs are chosen so that together they show
// every member: a file with both ID3 tags and a name that is not UTF-8, a dry run and a real
// one, a file with every kind of damage that carries figures, and a file that fails.
#include "support/CliSupport.h"
#include "support/MpegReference.h"
#include "support/TagBuilders.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace zefrin {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::CommandResult;
using test::JsonValue;
using test::Q;

// The members every command's lines may have, under this subsection of "JSON OUTPUT".
const std::string EveryCommand = "Every command";

struct Member
{
    std::string Type; // "text", "number", "array of texts", "object or null", ...
    std::string Unit; // "bytes", "frames", ...; empty for none
};

// One member line, "\fBPath\fR (type[, unit])": the path's names are letters and digits, each
// maybe followed by "[]" and joined by dots; the type is lower-case words. (No std::regex: GCC
// warns about its inlined internals in the sanitizer build.)
bool ParseEntry(const std::string& line, std::string& path, Member& member)
{
    constexpr std::string_view Bold = "\\fB", Roman = "\\fR (";
    if (!line.starts_with(Bold) || !line.ends_with(")"))
        return false;
    const size_t end = line.find(Roman, Bold.size());
    if (end == std::string::npos)
        return false;
    path = line.substr(Bold.size(), end - Bold.size());
    std::stringstream names(path);
    size_t count = 0;
    for (std::string name; std::getline(names, name, '.'); ++count) {
        if (name.ends_with("[]"))
            name.resize(name.size() - 2);
        if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) {
                return std::isalnum(static_cast<unsigned char>(c));
            }))
            return false;
    }
    if (count == 0 || path.back() == '.')
        return false;
    const std::string inside =
        line.substr(end + Roman.size(), line.size() - end - Roman.size() - 1);
    const size_t comma = inside.find(", ");
    member.Type = inside.substr(0, comma);
    member.Unit = comma == std::string::npos ? std::string() : inside.substr(comma + 2);
    return !member.Type.empty() &&
           std::all_of(member.Type.begin(), member.Type.end(),
                       [](char c) { return c == ' ' || (c >= 'a' && c <= 'z'); }) &&
           member.Unit.find(')') == std::string::npos &&
           (comma == std::string::npos || !member.Unit.empty());
}

// The members of each subsection of "JSON OUTPUT", by their path (Reference.Bitrate,
// Tracks[].Start). Each ".TP" there must be one member as "\fBPath\fR (type[, unit])".
std::map<std::string, std::map<std::string, Member>> DocumentedMembers()
{
    std::ifstream page(std::string(ZEFRIN_SOURCE_DIR) + "/data/man/zefrin-cli.1.in");
    EXPECT_TRUE(page) << "no manual page";
    std::map<std::string, std::map<std::string, Member>> sections;
    bool inJson = false;
    bool tagLine = false;
    std::string section;
    for (std::string line; std::getline(page, line);) {
        if (line.starts_with(".SH ")) {
            inJson = line == ".SH \"JSON OUTPUT\"";
            continue;
        }
        if (!inJson)
            continue;
        if (line.starts_with(".SS ")) {
            section = line.substr(4);
            if (section.size() >= 2 && section.front() == '"')
                section = section.substr(1, section.size() - 2);
            sections[section];
        } else if (line == ".TP") {
            tagLine = true;
        } else if (tagLine) {
            tagLine = false;
            std::string path;
            Member member;
            if (!ParseEntry(line, path, member)) {
                ADD_FAILURE() << "not a member as \\fBName\\fR (type, unit): " << line;
                continue;
            }
            EXPECT_FALSE(section.empty()) << line;
            const bool added = sections[section].emplace(path, member).second;
            EXPECT_TRUE(added) << section << " lists " << path << " twice";
        }
    }
    return sections;
}

bool IsWholeNumber(const JsonValue& value)
{
    return value.Type == JsonValue::Kind::Number &&
           value.Raw.find_first_of(".eE") == std::string::npos;
}

// Whether `value` is of the documented `type`.
bool Fits(const JsonValue& value, std::string type)
{
    using Kind = JsonValue::Kind;
    constexpr std::string_view OrNull = " or null";
    if (type.ends_with(OrNull)) {
        if (value.IsNull())
            return true;
        type.resize(type.size() - OrNull.size());
    }
    const auto all = [&](Kind kind, bool whole = false) {
        if (value.Type != Kind::Array)
            return false;
        for (const JsonValue& item : value.Items)
            if (item.Type != kind || (whole && !IsWholeNumber(item)))
                return false;
        return true;
    };
    if (type == "text")
        return value.Type == Kind::String;
    if (type == "number")
        return IsWholeNumber(value);
    if (type == "decimal number")
        return value.Type == Kind::Number;
    if (type == "true or false")
        return value.Type == Kind::Bool;
    if (type == "object")
        return value.Type == Kind::Object;
    if (type == "array of texts")
        return all(Kind::String);
    if (type == "array of numbers")
        return all(Kind::Number, true);
    if (type == "array of objects")
        return all(Kind::Object);
    ADD_FAILURE() << "no such type in the manual page's list: " << type;
    return false;
}

// Every member of `object` by its path, nested objects and the objects of arrays included.
void Flatten(const JsonValue& object, const std::string& prefix,
             std::vector<std::pair<std::string, const JsonValue*>>& members)
{
    for (const auto& [name, value] : object.Members) {
        const std::string path = prefix + name;
        members.emplace_back(path, &value);
        if (value.Type == JsonValue::Kind::Object)
            Flatten(value, path + ".", members);
        for (const JsonValue& item : value.Items)
            if (item.Type == JsonValue::Kind::Object)
                Flatten(item, path + "[].", members);
    }
}

// `audio` (starting with a lame tag frame) damaged every way that check gives figures for:
// junk after the ID3v2 tag, a frame header overwritten, the tag's frame count off by 7 and
// the last frame cut short.
Bytes Damaged(const Bytes& audio)
{
    Bytes stream = audio;
    const std::vector<test::mpeg::Frame> frames = test::mpeg::Walk(stream.data(), 0, stream.size());
    EXPECT_GT(frames.size(), 10u);
    if (frames.size() > 10)
        std::memcpy(&stream[frames[frames.size() / 2].Offset], "JUNK", 4);
    for (size_t at = 0; at + 12 <= std::min<size_t>(stream.size(), 200); ++at) {
        if (std::memcmp(&stream[at], "Info", 4) == 0)
            stream[at + 11] = uint8_t(stream[at + 11] + 7); // the count's low byte
    }
    stream.resize(stream.size() - 100);
    Bytes file = test::Id3v23Tag({{"TIT2", test::Latin1TextBody("Title")}});
    test::Append(file, Bytes(300, ' '));
    test::Append(file, stream);
    return file;
}

class JsonShape : public ::testing::Test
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
    }
    static void TearDownTestSuite() { s_dir.reset(); }

    static std::unique_ptr<test::TempDir> s_dir;
    static fs::path s_tone;
    test::TempDir m_dir;
};

std::unique_ptr<test::TempDir> JsonShape::s_dir;
fs::path JsonShape::s_tone;

TEST_F(JsonShape, EveryMemberOfEveryCommandIsDocumentedAndEveryDocumentedOneIsWritten)
{
    // A name that is not UTF-8 gives the *Bytes members; the album's cue sheet has no title,
    // so that its folder is named after the file as well.
    const std::string name = "caf\xE9";
    Bytes tagged = test::Id3v23Tag({{"TIT2", test::Latin1TextBody("Title")}});
    test::Append(tagged, test::ReadFileBytes(s_tone));
    test::Append(tagged, test::Id3v1Record({.Title = "Title", .Genre = 17}));
    test::WriteFileBytes(m_dir / (name + ".mp3"), tagged);
    fs::copy_file(s_tone, m_dir / (name + " live.mp3"));
    test::WriteFileText(m_dir / (name + " live.cue"), "FILE \"x.mp3\" MP3\n"
                                                      "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                                      "  TRACK 02 AUDIO\n    INDEX 01 00:04:00\n");
    test::WriteFileBytes(m_dir / (name + " damaged.mp3"), Damaged(test::ReadFileBytes(s_tone)));
    fs::create_directory(m_dir / "out");
    const std::string file = Q(name + ".mp3"), album = Q(name + " live.mp3");
    const std::string shortTracks = "--set SpinEditMinimumCueTrackLength=1 ";

    struct Command
    {
        std::string Name;
        std::vector<std::string> Runs; // the arguments after the command
    };
    const Command commands[] = {
        {"info", {"--frames " + file, "missing.mp3"}},
        {"save", {"--set CheckBoxSaveAs_WithTime=0 -o out/ " + file, "-o x.mp3 missing.mp3"}},
        {"analyse", {file, "missing.mp3"}},
        {"cue", {"--dry-run " + shortTracks + file, shortTracks + file, "missing.mp3"}},
        {"split", {"--dry-run " + album, album, "missing.mp3"}},
        {"check", {Q(name + " damaged.mp3"), "missing.mp3"}},
    };

    const auto documented = DocumentedMembers();
    std::set<std::string> listed, tested;
    for (const auto& [section, members] : documented)
        if (section != EveryCommand)
            listed.insert(section);
    for (const Command& command : commands)
        tested.insert(command.Name);
    // A command documented without runs here, or run without its members documented.
    EXPECT_EQ(listed, tested);
    ASSERT_TRUE(documented.contains(EveryCommand));

    for (const Command& command : commands) {
        SCOPED_TRACE(command.Name);
        std::map<std::string, Member> members = documented.at(EveryCommand);
        if (documented.contains(command.Name))
            members.merge(std::map<std::string, Member>(documented.at(command.Name)));
        std::set<std::string> seen;
        // Each fault once, however many frames or tracks show it.
        std::map<std::string, std::string> undocumented, mistyped;
        for (const std::string& run : command.Runs) {
            const std::string arguments = command.Name + " --json " + run;
            SCOPED_TRACE(arguments);
            const CommandResult r = test::RunCli(arguments, m_dir.Path());
            ASSERT_FALSE(r.Out.empty()) << r.Err;
            for (const JsonValue& line : test::JsonLines(r.Out)) {
                std::vector<std::pair<std::string, const JsonValue*>> written;
                Flatten(line, "", written);
                for (const auto& [path, value] : written) {
                    seen.insert(path);
                    const auto found = members.find(path);
                    if (found == members.end())
                        undocumented.emplace(path, value->Raw);
                    else if (!Fits(*value, found->second.Type))
                        mistyped.emplace(path, found->second.Type + ", but is " + value->Raw);
                }
            }
        }
        for (const auto& [path, value] : undocumented)
            ADD_FAILURE() << path << " is not in the manual page: " << value;
        for (const auto& [path, text] : mistyped)
            ADD_FAILURE() << path << " is documented as " << text;
        for (const auto& [path, member] : members)
            EXPECT_TRUE(seen.contains(path)) << path << " is in the manual page but in no line";
    }
}

// Names of the window's controls are for the window: no line of the command line has one.
TEST_F(JsonShape, NoMemberIsNamedAfterAControlOfTheWindow)
{
    const std::string_view controls[] = {"Edit",     "Label",       "ListBox",    "Panel",
                                         "CheckBox", "RadioButton", "RadioGroup", "SpinEdit",
                                         "ComboBox", "TrackBar",    "Button",     "Memo"};
    const auto namedAfterAControl = [&](const std::string& part) {
        return std::any_of(std::begin(controls), std::end(controls), [&](std::string_view kind) {
            return part.starts_with(kind) && part.size() > kind.size() &&
                   std::isupper(static_cast<unsigned char>(part[kind.size()]));
        });
    };
    for (const auto& [section, members] : DocumentedMembers()) {
        for (const auto& [path, member] : members) {
            std::stringstream parts(path);
            for (std::string part; std::getline(parts, part, '.');)
                EXPECT_FALSE(namedAfterAControl(part)) << section << ": " << path;
        }
    }
}

} // namespace
} // namespace zefrin
