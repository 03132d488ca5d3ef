/*
 * Tests how source files are opened: OpenAndMapFile maps a whole regular file, and OpenAndReadFile
 * reads files up to a size limit into a buffer the caller reuses and maps larger ones. Both report
 * the file's modification time when asked. The descriptor helpers SeekFile, ReadExact, WriteExact
 * and TruncateFile are tested too. Each test builds its files in a TempDir and checks failures by
 * the exact text of the Error raised: the program's text from a MessageTexts table, then " - " and
 * the system's text.
 */
#include "core/SourceFile.h"

#include "core/Errors.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace zefrin;
using namespace zefrin::test;
namespace fs = std::filesystem;

TEST(SourceFile, MapsTheWholeFileWithItsTime)
{
    TempDir dir;
    WriteFileBytes(dir / "a.mp3", Bytes{1, 2, 3, 4, 5});
    // utimensat takes the access time first and the modification time second; only the second pair
    // (1234567890 s, 500 ns) is expected back, so the time reported is the modification time.
    const timespec times[2] = {{1000000000, 0}, {1234567890, 500}};
    ASSERT_EQ(utimensat(AT_FDCWD, (dir / "a.mp3").c_str(), times, 0), 0);
    MessageTexts texts;
    // Read-only, with the time asked for: the view covers all 5 bytes.
    SourceFile file = OpenAndMapFile((dir / "a.mp3").string(), false, true, texts);
    ASSERT_EQ(file.Size, 5u);
    EXPECT_EQ(file.View[4], 5);
    EXPECT_EQ(file.FileTimeSeconds, 1234567890);
    EXPECT_EQ(file.FileTimeNanoseconds, 500);

    // Writable: changes reach the file.
    SourceFile writable = OpenAndMapFile((dir / "a.mp3").string(), true, false, texts);
    // A byte written through a writable mapping; Unmap ends the mapping before the file is read
    // back through the file system.
    writable.View[0] = 9;
    writable.Unmap();
    EXPECT_EQ(ReadFileBytes(dir / "a.mp3")[0], 9);
}

// Small files are read into the caller's buffer, larger ones mapped; either way the view holds
// the file's bytes and its time, and a view of the buffer never unmaps it.
TEST(SourceFile, SmallFilesAreReadIntoTheBufferAndLargerOnesMapped)
{
    TempDir dir;
    WriteFileBytes(dir / "a.mp3", Bytes{1, 2, 3, 4, 5});
    WriteFileBytes(dir / "b.mp3", Bytes{7, 8, 9});
    const timespec times[2] = {{1000000000, 0}, {1234567890, 500}};
    ASSERT_EQ(utimensat(AT_FDCWD, (dir / "a.mp3").c_str(), times, 0), 0);
    MessageTexts texts;
    std::vector<uint8_t> buffer;
    {
        // A limit of 5 with a 5-byte file is at the limit, so the file is read and the view points
        // at the buffer's data.
        const SourceFile a = OpenAndReadFile((dir / "a.mp3").string(), true, texts, buffer, 5);
        ASSERT_EQ(a.Size, 5u);
        EXPECT_EQ(a.View, buffer.data());
        EXPECT_TRUE(std::equal(a.View, a.View + 5, Bytes{1, 2, 3, 4, 5}.begin()));
        EXPECT_EQ(a.FileTimeSeconds, 1234567890);
        EXPECT_EQ(a.FileTimeNanoseconds, 500);
        EXPECT_FALSE(a.Shrunk());
    }
    // The same buffer serves the next file; the first view's end left it alone.
    const SourceFile b = OpenAndReadFile((dir / "b.mp3").string(), false, texts, buffer, 5);
    ASSERT_EQ(b.Size, 3u);
    EXPECT_EQ(b.View, buffer.data());
    EXPECT_EQ(b.View[2], 9);
    EXPECT_EQ(b.FileTimeSeconds, 0);

    // A limit of 4 is below the 5-byte size, so this file is mapped instead and its view lies
    // outside the buffer.
    const SourceFile mapped = OpenAndReadFile((dir / "a.mp3").string(), true, texts, buffer, 4);
    ASSERT_EQ(mapped.Size, 5u);
    EXPECT_NE(mapped.View, buffer.data());
    EXPECT_EQ(mapped.View[4], 5);
    EXPECT_EQ(mapped.FileTimeSeconds, 1234567890);
    // b still reads its bytes: mapping a file left the shared buffer untouched.
    EXPECT_EQ(b.View[2], 9);
}

TEST(SourceFile, FailureTexts)
{
    TempDir dir;
    MessageTexts texts;
    const std::string missing = (dir / "missing.mp3").string();
    // Opened for reading, a missing file is named in the text; opened for writing, the
    // access-denied text stands without the name. Both end in the system's text.
    EXPECT_EQ(ErrorText([&] { OpenAndMapFile(missing, false, false, texts); }),
              "Failed to open the file \"" + missing + "\" - No such file or directory");
    EXPECT_EQ(ErrorText([&] { OpenAndMapFile(missing, true, false, texts); }),
              "Access to file is denied (read only?) - No such file or directory");
    WriteFileBytes(dir / "empty.mp3", Bytes{});
    EXPECT_EQ(ErrorText([&] {
                  // An empty file opens but cannot be mapped. Only the start of the text is
                  // checked, since the system's part is not pinned down.
                  OpenAndMapFile((dir / "empty.mp3").string(), false, false, texts);
              }).rfind("Failed to create file mapping - ", 0),
              0u);
    // Reading a small file fails the same ways.
    std::vector<uint8_t> buffer;
    EXPECT_EQ(ErrorText([&] { OpenAndReadFile(missing, false, texts, buffer, 1000); }),
              "Failed to open the file \"" + missing + "\" - No such file or directory");
    // Even under a read limit of 1000, a 0-byte file ends in the mapping failure text rather than
    // an empty view.
    EXPECT_EQ(ErrorText([&] {
                  OpenAndReadFile((dir / "empty.mp3").string(), false, texts, buffer, 1000);
              }).rfind("Failed to create file mapping - ", 0),
              0u);
    if (geteuid() != 0) { // root may write anything
        WriteFileBytes(dir / "ro.mp3", Bytes{1, 2, 3});
        // 0444 leaves no write bit, so only the writable open is tried and refused.
        chmod((dir / "ro.mp3").c_str(), 0444);
        EXPECT_EQ(ErrorText([&] { OpenAndMapFile((dir / "ro.mp3").string(), true, false, texts); }),
                  "Access to file is denied (read only?) - Permission denied");
    }
}

TEST(SourceFile, OnlyRegularFilesAreOpenedAndNothingWaits)
{
    TempDir dir;
    MessageTexts texts;
    fs::create_directory(dir / "folder.mp3");
    ASSERT_EQ(mkfifo((dir / "pipe.mp3").c_str(), 0600), 0);
    // A link to a device is refused like the device itself.
    fs::create_symlink("/dev/zero", dir / "zero.mp3");
    struct Case
    {
        fs::path Name;
        std::string SystemText;
    };
    const Case cases[] = {
        {dir / "folder.mp3", "Is a directory"},
        {dir / "pipe.mp3", "Not a regular file"}, // nobody writes: open must not wait
        {dir / "zero.mp3", "Not a regular file"},
        {"/dev/null", "Not a regular file"},
    };
    for (const Case& c : cases) {
        const std::string name = c.Name.string();
        EXPECT_EQ(ErrorText([&] { OpenAndMapFile(name, false, false, texts); }),
                  "Failed to open the file \"" + name + "\" - " + c.SystemText);
        std::vector<uint8_t> buffer;
        EXPECT_EQ(ErrorText([&] { OpenAndReadFile(name, false, texts, buffer, 1000); }),
                  "Failed to open the file \"" + name + "\" - " + c.SystemText);
        if (c.SystemText != "Is a directory") { // a folder cannot even be opened for writing
            EXPECT_EQ(ErrorText([&] { OpenAndMapFile(name, true, false, texts); }),
                      "Access to file is denied (read only?) - " + c.SystemText);
        }
    }
}

TEST(SourceFile, AFileShortenedWhileMappedReadsAsZerosAndSaysSo)
{
    TempDir dir;
    const auto page = size_t(sysconf(_SC_PAGESIZE));
    WriteFileBytes(dir / "a.mp3", Bytes(3 * page, 0xAA));
    MessageTexts texts;
    SourceFile file = OpenAndMapFile((dir / "a.mp3").string(), false, false, texts, false);
    SourceFile other = OpenAndMapFile((dir / "a.mp3").string(), false, false, texts, false);
    EXPECT_FALSE(file.Shrunk());
    // Cutting the file to one page leaves the second and third pages of both mappings with no file
    // behind them.
    ASSERT_EQ(truncate((dir / "a.mp3").c_str(), off_t(page)), 0);

    // Past the new end the system has nothing to show: without the guard this read ends the
    // program with SIGBUS.
    const volatile uint8_t* view = file.View;
    EXPECT_EQ(view[0], 0xAA);
    EXPECT_EQ(view[2 * page + 5], 0);
    EXPECT_EQ(view[page + 1], 0);
    EXPECT_TRUE(file.Shrunk());
    // Each mapping knows of its own reads only.
    EXPECT_FALSE(other.Shrunk());
    // Unmap clears the flag along with the view.
    file.Unmap();
    EXPECT_FALSE(file.Shrunk());
}

TEST(SourceFile, HandleHelpersTransferWholeAndTruncateAtThePosition)
{
    TempDir dir;
    WriteFileBytes(dir / "data", Bytes(200, 7));
    const MessageTexts texts;
    const int fd = open((dir / "data").c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    uint8_t buffer[100];
    // 100 bytes from offset 50: bytes 50 to 149, all 7.
    SeekFile(fd, 50, texts);
    ReadExact(fd, buffer, 100, texts);
    EXPECT_EQ(buffer[99], 7);
    std::fill_n(buffer, 10, uint8_t(9));
    // Ten 9s go to bytes 110 to 119. TruncateFile then cuts at the current position, 120, which
    // the write left there.
    SeekFile(fd, 110, texts);
    WriteExact(fd, buffer, 10, texts);
    TruncateFile(fd, texts);
    CloseFile(fd);
    const Bytes left = ReadFileBytes(dir / "data");
    // 120 bytes remain: bytes 0 to 109 are still 7 and bytes 110 to 119 are now 9.
    ASSERT_EQ(left.size(), 120u);
    EXPECT_EQ(left[109], 7);
    EXPECT_EQ(left[110], 9);
}

// A file that shrinks or cannot be read under a command is the user's trouble, told in the
// program's words with the system's text, never an internal assertion.
TEST(SourceFile, HandleHelpersRaiseTheProgramsTextsWithTheSystems)
{
    TempDir dir;
    WriteFileBytes(dir / "data", Bytes(200, 7));
    MessageTexts texts;
    const int readOnly = open((dir / "data").c_str(), O_RDONLY);
    const int writeOnly = open((dir / "data").c_str(), O_WRONLY);
    // Writes to /dev/full fail with ENOSPC; that case runs only if the device opened.
    const int full = open("/dev/full", O_WRONLY);
    ASSERT_GE(readOnly, 0);
    ASSERT_GE(writeOnly, 0);
    uint8_t buffer[100] = {};
    const std::string sys = " - ";
    struct Case
    {
        const char* Name;
        std::function<void()> Action;
        std::string Expected; // the whole text, or its start when it ends in " - "
    };
    const Case cases[] = {
        {"read past the end",
         [&] {
             // From 150, only 50 of the 200 bytes remain. A 100-byte read comes up short and
             // raises FileChanged alone, with no system part.
             SeekFile(readOnly, 150, texts);
             ReadExact(readOnly, buffer, 100, texts);
         },
         texts.FileChanged},
        {"read refused", [&] { ReadExact(writeOnly, buffer, 10, texts); },
         texts.FailedToReadFile + sys + std::strerror(EBADF)},
        {"write refused", [&] { WriteExact(readOnly, buffer, 10, texts); },
         texts.FailedToWriteFile + sys + std::strerror(EBADF)},
        {"seek refused", [&] { SeekFile(readOnly, -1, texts); },
         texts.FailedToSeekFile + sys + std::strerror(EINVAL)},
        {"truncation refused", [&] { TruncateFile(readOnly, texts); },
         texts.FailedToTruncateFile + sys},
    };
    for (const Case& c : cases) {
        try {
            c.Action();
            ADD_FAILURE() << c.Name << ": no error";
        } catch (const AssertionFailure& failure) {
            ADD_FAILURE() << c.Name << ": " << failure.what();
        } catch (const Error& failure) {
            const std::string text = failure.what();
            // An expected text ending in " - " is a prefix: the message must start with it and
            // carry some system text after it.
            if (c.Expected.ends_with(sys))
                EXPECT_TRUE(text.starts_with(c.Expected) && text.size() > c.Expected.size())
                    << c.Name << ": " << text;
            else
                EXPECT_EQ(text, c.Expected) << c.Name;
        }
    }
    if (full >= 0) {
        EXPECT_EQ(ErrorText([&] { WriteExact(full, buffer, 100, texts); }),
                  texts.FailedToWriteFile + sys + std::strerror(ENOSPC));
        CloseFile(full);
    }
    // The texts are the table's, as a language file left them.
    texts.FileChanged = "Datei verändert";
    EXPECT_EQ(ErrorText([&] {
                  SeekFile(readOnly, 199, texts);
                  // From 199, one byte is left for a 2-byte read.
                  ReadExact(readOnly, buffer, 2, texts);
              }),
              "Datei verändert");
    CloseFile(readOnly);
    CloseFile(writeOnly);
}

TEST(Errors, PeriodRule)
{
    // Of these four, only the text ending in a letter gains a period; texts ending in ')', '.' or
    // '!' stay as they are.
    EXPECT_EQ(WithClosingPeriod("File too big (100%)"), "File too big (100%)");
    EXPECT_EQ(WithClosingPeriod("No such file or directory"), "No such file or directory.");
    EXPECT_EQ(WithClosingPeriod("Done."), "Done.");
    EXPECT_EQ(WithClosingPeriod("not an MP3 file!"), "not an MP3 file!");
}
