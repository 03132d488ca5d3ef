// The one table of texts: what a language layer walks and replaces by name, that what it
// replaces is what the engine shows, and that the engine keeps no texts of its own.
#include "core/MessageTexts.h"

#include "core/Errors.h"
#include "core/SourceFile.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace zefrin;
using namespace zefrin::test;
namespace fs = std::filesystem;

TEST(MessageTexts, EveryEntryHasItsOwnNameAndAText)
{
    MessageTexts texts;
    const std::vector<MessageTextEntry> entries = MessageTextEntries(texts);
    std::set<std::string> names;
    for (const MessageTextEntry& entry : entries) {
        EXPECT_TRUE(names.insert(entry.Name).second) << "twice: " << entry.Name;
        ASSERT_NE(entry.Text == nullptr, entry.Lines == nullptr) << entry.Name;
        // Index 7 is carried by language files but has never had a text.
        if (entry.Name == "MessageStrings7")
            EXPECT_TRUE(entry.Text->empty());
        else if (entry.Text != nullptr)
            EXPECT_FALSE(entry.Text->empty()) << entry.Name;
        else
            EXPECT_TRUE(std::any_of(entry.Lines->begin(), entry.Lines->end(),
                                    [](const std::string& line) { return !line.empty(); }))
                << entry.Name;
    }
    // The keys language files use: every index of MessageStrings and every multi-line list.
    for (size_t i = 0; i < MessageStringCount; ++i)
        EXPECT_TRUE(names.contains("MessageStrings" + std::to_string(i))) << i;
    for (const char* key : {"MessageDlgWarnWhenMissingFH", "MessageDlgAcmStreamOpenFailed",
                            "MessageDlg_mp3PROwarning", "MessageDlgErrorCreatingLOGfile"})
        EXPECT_TRUE(names.contains(key)) << key;
    EXPECT_TRUE(names.contains("StoppedAtUserRequest"));
    EXPECT_TRUE(names.contains("InvalidCueBadIndexOrder"));

    // Every entry leads to its own storage: marking each one through the walk leaves all
    // the others as they were.
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].Text != nullptr)
            *entries[i].Text = "#" + std::to_string(i);
        else
            *entries[i].Lines = {"#" + std::to_string(i)};
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        const std::string seen =
            entries[i].Text != nullptr ? *entries[i].Text : entries[i].Lines->front();
        EXPECT_EQ(seen, "#" + std::to_string(i)) << entries[i].Name;
    }
}

TEST(MessageTexts, NamedConstantsAddressTheDocumentedIndexes)
{
    const MessageTexts texts;
    const auto& s = texts.MessageStrings;
    EXPECT_EQ(s[MessageStringNoFileOpened], "- no file opened -");
    EXPECT_EQ(s[MessageStringNoMpegHeader],
              "Failed to find a valid MPEG header - this is not an MP3 file!");
    EXPECT_EQ(s[MessageStringAccessDenied], "Access to file is denied (read only?)");
    EXPECT_EQ(s[MessageStringOpenFailed], "Failed to open the file");
    EXPECT_EQ(s[MessageStringNotMpegAudio],
              "Error analyzing this file - probably not an MPEG audio file");
    EXPECT_EQ(s[MessageStringBad], "bad");
    EXPECT_EQ(s[MessageStringExitQuestion], "Do you want to exit Zefrin?");
}

TEST(MessageTexts, ReplacingByNameChangesWhatTheEngineShows)
{
    TempDir dir;
    const std::string missing = (dir / "missing.mp3").string();
    const std::string empty = (dir / "empty.mp3").string();
    const std::string pipe = (dir / "pipe.mp3").string();
    WriteFileBytes(empty, Bytes{});
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    WriteFileBytes(dir / "short", Bytes(10, 1));
    const std::string noFile = std::strerror(ENOENT);

    MessageTexts texts;
    const auto open = [&](const std::string& name, bool writable) {
        return [&texts, name, writable] { OpenAndMapFile(name, writable, false, texts); };
    };
    const auto readPastTheEnd = [&] {
        const int fd = ::open((dir / "short").c_str(), O_RDONLY);
        uint8_t buffer[20];
        try {
            ReadExact(fd, buffer, sizeof buffer, texts);
        } catch (...) {
            close(fd);
            throw;
        }
        close(fd);
    };
    struct Case
    {
        const char* Entry;
        const char* Translation;
        std::function<void()> Action;
        std::string Shown; // "%s" stands for the translation
    };
    const Case cases[] = {
        {"MessageStrings9", "Datei nicht zu öffnen", open(missing, false),
         "%s \"" + missing + "\" - " + noFile},
        {"MessageStrings8", "Zugriff verweigert", open(missing, true), "%s - " + noFile},
        {"NotRegularFile", "Keine gewöhnliche Datei", open(pipe, false),
         "Failed to open the file \"" + pipe + "\" - %s"},
        {"FailedToCreateFileMapping", "Keine Abbildung", open(empty, false),
         "%s - " + std::string(std::strerror(EINVAL))},
        {"FileChanged", "Die Datei ist nicht mehr dieselbe", readPastTheEnd, "%s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Entry);
        texts = MessageTexts();
        const std::string english = ErrorText(c.Action);
        ASSERT_TRUE(ReplaceMessageText(texts, c.Entry, c.Translation));
        const std::string shown = ErrorText(c.Action);
        EXPECT_EQ(shown, FormatText(c.Shown, {c.Translation}));
        EXPECT_NE(shown, english);
    }

    // Multi-line messages and unknown names are no single texts.
    const MessageTexts before;
    EXPECT_FALSE(ReplaceMessageText(texts, "MessageDlgErrorMissingFH", "x"));
    EXPECT_FALSE(ReplaceMessageText(texts, "NoSuchText", "x"));
    EXPECT_FALSE(ReplaceMessageText(texts, "MessageStrings17", "x"));
    EXPECT_EQ(texts.MessageDlgErrorMissingFH, before.MessageDlgErrorMissingFH);
}

TEST(MessageTexts, FormatTextFillsEachPlaceInTurn)
{
    EXPECT_EQ(FormatText("Could not open %s", {"a.mp3"}), "Could not open a.mp3");
    EXPECT_EQ(FormatText("The file \"%s\" is too large (more than %s KiB)", {"a.cue", "1024"}),
              "The file \"a.cue\" is too large (more than 1024 KiB)");
    // A value that itself holds %s is not filled again.
    EXPECT_EQ(FormatText("%s and %s", {"%s", "b"}), "%s and b");
    // A translation that left a place out shows less; surplus places stay.
    EXPECT_EQ(FormatText("Nicht zu öffnen", {"a.mp3"}), "Nicht zu öffnen");
    EXPECT_EQ(FormatText("%s, %s", {"a"}), "a, %s");
    EXPECT_EQ(FormatText("100%", {"a"}), "100%");
}

// The texts the engine raises come from the table, so a language file reaches all of them: a
// literal handed to an error in the engine's folders would stay English for ever.
namespace {

// throw Error("..."), throw SystemError(std::string("...") ...), RaiseWithSystemError("..."):
// a raise whose first argument starts with a string literal. A plain scanner rather than a
// std::regex, whose inlined internals GCC warns about in the sanitizer build.
class RaiseScanner
{
  public:
    explicit RaiseScanner(const std::string& text)
        : m_text(text)
    {
    }

    // Whether a literal raise starts at `at`.
    bool LiteralAt(size_t at) const
    {
        size_t i = at;
        if (Word(i, "RaiseWithSystemError")) {
            i += 20;
        } else if (Word(i, "throw")) {
            i = Blanks(i + 5);
            if (Word(i, "::"))
                i += 2;
            if (Word(i, "zefrin::"))
                i += 8;
            const size_t start = i;
            while (i < m_text.size() && (std::isalnum(uint8_t(m_text[i])) || m_text[i] == '_'))
                ++i;
            if (i - start < 5 || m_text.compare(i - 5, 5, "Error") != 0)
                return false;
        } else {
            return false;
        }
        i = Blanks(i);
        if (!Word(i, "("))
            return false;
        i = Blanks(i + 1);
        if (Word(i, "std::string")) {
            i = Blanks(i + 11);
            if (!Word(i, "("))
                return false;
            i = Blanks(i + 1);
        }
        if (Word(i, "u8"))
            i += 2;
        if (Word(i, "R"))
            i += 1;
        return Word(i, "\"");
    }

  private:
    bool Word(size_t at, const char* word) const
    {
        return m_text.compare(at, std::strlen(word), word) == 0;
    }
    size_t Blanks(size_t at) const
    {
        while (at < m_text.size() && std::isspace(uint8_t(m_text[at])))
            ++at;
        return at;
    }
    const std::string& m_text;
};

std::vector<std::string> LiteralRaises(const std::string& source)
{
    std::vector<std::string> found;
    const RaiseScanner scanner(source);
    for (size_t at = 0; at < source.size(); ++at) {
        // Only at the start of a word.
        if (at > 0 && (std::isalnum(uint8_t(source[at - 1])) || source[at - 1] == '_'))
            continue;
        if (!scanner.LiteralAt(at))
            continue;
        const size_t line = size_t(std::count(source.begin(), source.begin() + long(at), '\n')) + 1;
        found.push_back("line " + std::to_string(line) + ": " + source.substr(at, 60));
    }
    return found;
}

} // namespace

TEST(MessageTexts, LiteralRaisesAreRecognised)
{
    for (const char* bad :
         {"throw Error(\"Stopped at user request\");", "throw Error(\n        \"two lines\");",
          "throw SystemError(std::string(\"x\") + y);",
          "RaiseWithSystemError(\"Can't change file\", errno);", "throw zefrin::Error(\"x\");"})
        EXPECT_EQ(LiteralRaises(bad).size(), 1u) << bad;
    for (const char* good :
         {"throw Error(texts.StoppedAtUserRequest);", "RaiseWithSystemError(m_failure);",
          "throw Error(FormatText(texts.CouldNotOpen, {name}));",
          ": Error(\"Assertion failure (\" + unit)"})
        EXPECT_TRUE(LiteralRaises(good).empty()) << good;
}

TEST(MessageTexts, EngineFoldersRaiseNoLiteralTexts)
{
    const fs::path src = fs::path(ZEFRIN_FIXTURES_DIR).parent_path().parent_path() / "src";
    ASSERT_TRUE(fs::exists(src / "core" / "MessageTexts.h")) << src;
    int scanned = 0;
    for (const char* layer : {"core", "edit", "audio", "cue", "session"}) {
        if (!fs::exists(src / layer))
            continue;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(src / layer)) {
            const std::string extension = entry.path().extension().string();
            if (extension != ".cpp" && extension != ".h")
                continue;
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            for (const std::string& raise : LiteralRaises(text.str()))
                ADD_FAILURE() << fs::relative(entry.path(), src).string() << " " << raise;
            ++scanned;
        }
    }
    EXPECT_GT(scanned, 20);
}
