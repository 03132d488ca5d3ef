// The lines zefrin-cli prints around its results: a failure as the window's box words it, on
// one line, and the labelled lines of the reports.
#include "cli/CliOptions.h"
#include "cli/TextFormatter.h"
#include "core/Errors.h"

#include <functional>
#include <gtest/gtest.h>
#include <new>
#include <sstream>

namespace zefrin {
namespace {

std::string LineOf(const std::function<void()>& fail)
{
    try {
        fail();
    } catch (const std::exception&) {
        return CaughtFailureLine();
    }
    return "(nothing raised)";
}

TEST(MessageLines, AFailureIsOneLineOfTheProgramsText)
{
    const struct
    {
        std::function<void()> Fail;
        std::string Line;
    } cases[] = {
        {[] { throw Error("Stopped at user request"); }, "Stopped at user request."},
        {[] { throw Error("Can't open \"a.mp3\" - No such file"); },
         "Can't open \"a.mp3\" - No such file."},
        {[] { throw Error("First line\n\nSecond line!\n"); }, "First line. Second line!"},
        {[] { throw Error("Ends with a period."); }, "Ends with a period."},
        {[] { throw UsageError("--gain takes a whole number"); }, "--gain takes a whole number."},
        {[] { throw std::bad_alloc(); }, "Out of memory."},
        // A control character is shown, not obeyed.
        {[] { throw std::runtime_error("Tab\there"); }, "Tab?here."},
        // A question keeps its mark alone, a colon gives way to the period: never "?." or ":.".
        {[] { throw Error("Can't write - No space left on device\nIs your disk full?"); },
         "Can't write - No space left on device. Is your disk full?"},
        {[] { throw Error("Tracks already there:\n"); }, "Tracks already there."},
        {[] { throw Error("Stopped.\n\n"); }, "Stopped."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Line);
        EXPECT_EQ(LineOf(c.Fail), c.Line);
    }

    std::ostringstream err;
    WriteFailure(err, "", "Out of memory.");
    WriteFailure(err, "-", "The file is empty.");
    WriteFailure(err, "a.mp3", "Stopped.");
    EXPECT_EQ(err.str(), "zefrin-cli: Out of memory.\n"
                         "zefrin-cli: (standard input): The file is empty.\n"
                         "zefrin-cli: a.mp3: Stopped.\n");
}

TEST(MessageLines, AWarningIsOneLineNamingTheProgramAndTheFile)
{
    std::ostringstream err;
    WriteWarning(err, "a.mp3", "Damaged at the beginning.\n\nPart of it is skipped\n");
    WriteWarning(err, "-", "other names keep the old content (2 links)");
    WriteWarning(err, "Zefrin.ini: ComboBoxFadeDepth: -2 is out of range");
    EXPECT_EQ(err.str(),
              "zefrin-cli: warning: a.mp3: Damaged at the beginning. Part of it is skipped.\n"
              "zefrin-cli: warning: (standard input): other names keep the old content (2 "
              "links)\n"
              "zefrin-cli: warning: Zefrin.ini: ComboBoxFadeDepth: -2 is out of range.\n");
}

TEST(MessageLines, LabelledLinesLineUpTheirValues)
{
    const struct
    {
        std::string Label, Value, Line;
        size_t Width;
    } cases[] = {
        {"Type:", "MP3", "Type:             MP3\n", 18},
        {"Written:", "a b.mp3", "Written:          a b.mp3\n", 18},
        {"  Title:", "x", "  Title:  x\n", 10},
        {"Label:", "", "Label:\n", 18}, // no blanks at the end of a line
        // A label as wide as the column or wider stays whole, one blank before its value.
        {"Eighteen columns:", "v", "Eighteen columns: v\n", 18},
        {"A label wider than the column:", "v", "A label wider than the column: v\n", 18},
    };
    for (const auto& c : cases) {
        std::ostringstream out;
        WriteLabelledLine(out, c.Label, c.Value, c.Width);
        EXPECT_EQ(out.str(), c.Line) << c.Label;
    }
}

} // namespace
} // namespace zefrin
