/*
 * Formats what the commands print as text. WriteInfoText writes the info report in label and value
 * columns, making every value from the file printable. ErrorLine folds a message of several lines
 * into one sentence. WriteFailure and WriteWarning put that line after the program name and the
 * file. CaughtFailureLine gets the text from the exception being handled. WriteLabelledLine does
 * the column padding for these reports.
 */
#include "TextFormatter.h"

#include "TextEncoding.h"
#include "core/Errors.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <sstream>
#include <vector>

namespace zefrin {

namespace {

// Label and value in two columns; values that come from the file are made printable.
void Field(std::ostream& out, const char* indent, const char* label, int width,
           const std::string& value)
{
    const std::string margin(indent);
    // The width counts the indent too. With an indent of "  " and a width of 10, the value starts
    // in column 12.
    WriteLabelledLine(out, margin + label, ToPrintableUtf8(value), margin.size() + size_t(width));
}

// "2080 bytes at offset 51200".
std::string TagPlace(int64_t size, int64_t offset)
{
    return std::to_string(size) + " bytes at offset " + std::to_string(offset);
}

void List(std::ostream& out, const std::vector<std::string>& lines)
{
    for (const std::string& line : lines)
        out << "    " << ToPrintableUtf8(line) << '\n';
}

void TagPageText(std::ostream& out, const char* title, const TagPage& page)
{
    out << '\n' << title << '\n';
    constexpr int Width = 10;
    Field(out, "  ", "Title:", Width, page.Title);
    Field(out, "  ", "Artist:", Width, page.Artist);
    Field(out, "  ", "Album:", Width, page.Album);
    Field(out, "  ", "Year:", Width, page.Year);
    Field(out, "  ", "Track:", Width, page.Track);
    Field(out, "  ", "Comment:", Width, page.Comment);
    Field(out, "  ", "Genre:", Width, page.Genre);
}

void FrameList(std::ostream& out, const StreamModel& model)
{
    out << "\nFrame list\n";
    out << "  Frame     Offset  Length  Header     CRC  Silent  Reservoir       Level\n";
    // The table shows the first FrameCount records of Frames.
    const auto count = uint32_t(model.Info.FrameCount);
    for (uint32_t i = 0; i < count; ++i) {
        const FrameRecord& r = model.Frames[i];
        // snprintf cuts a row that would pass 127 characters.
        char line[128];
        std::snprintf(line, sizeof line, "  %5u %10llu %7u %7u  0x%04X  %6s %10d %11d\n", i,
                      static_cast<unsigned long long>(r.Offset), r.Length, unsigned(r.HeaderSize),
                      unsigned(r.Crc), r.Silent ? "yes" : "no", int(r.ReservoirDepth),
                      int(r.Level));
        out << line;
    }
}

} // namespace

void WriteInfoText(std::ostream& out, const StreamModel& model, const OpenResult& result,
                   bool frames)
{
    const FileInformation& shown = result.Display;
    // In the order of the window's information group.
    constexpr int MainWidth = 10;
    Field(out, "", "Bitrate:", MainWidth, shown.EditBitrate);
    // The ending is shown only when it was judged; split, for one, opens files without judging it.
    if (model.Info.EndingJudged)
        Field(out, "", "Ending:", MainWidth, shown.EditEnding);
    Field(out, "", "Type:", MainWidth, shown.EditType);
    Field(out, "", "Length:", MainWidth, shown.EditLength);
    Field(out, "", "ID3:", MainWidth, shown.EditID3);
    // The other tags at the end, which the window's ID3 field leaves out; the JSON has the
    // same figures (ApeSize, ApeOffset, LyricsSize, LyricsOffset).
    const StreamInfo& info = model.Info;
    // The APE and Lyrics3 lines appear only when that tag is present, that is, when its size is
    // above 0.
    if (info.ApeSize > 0)
        Field(out, "", "APE:", MainWidth, TagPlace(info.ApeSize, info.ApeOffset));
    if (info.LyricsSize > 0)
        Field(out, "", "Lyrics3:", MainWidth, TagPlace(info.LyricsSize, info.LyricsOffset));
    Field(out, "", "CRC:", MainWidth, shown.EditCRC);

    constexpr int FramesWidth = 26;
    out << "\nFrames\n";
    Field(out, "  ", "First frame missing:", FramesWidth, shown.LabelFirstFrameMissing);
    Field(out, "  ", "First frames invalid:", FramesWidth, shown.LabelFirstFrameInvalid);
    Field(out, "  ", "Last frame incomplete:", FramesWidth, shown.LabelLastFrameIncomplete);
    Field(out, "  ", "Missing frame headers:", FramesWidth, shown.LabelNumberMissingFH);
    Field(out, "  ", "Average bitrate:", FramesWidth, shown.LabelNumberAverageBitrate);
    Field(out, "  ", "Frame headers:", FramesWidth, shown.LabelNumberFH);
    // The frame that describes the stream instead of holding audio; a save writes its own.
    Field(out, "  ", "Extra-information frame:", FramesWidth,
          info.HasXing   ? "Xing"
          : info.HasInfo ? "Info"
          : info.HasVbri ? "VBRI (replaced when saved)"
                         : "none");
    // LabelMemoryUsage is the fill of the window's fixed frame table; the command line's
    // table fits the file, so the figure would say nothing here.
    Field(out, "  ", "WAV embedded:", FramesWidth, shown.LabelWAVembedded);

    out << "\nErrors\n  Inconsistent header fields:\n";
    List(out, shown.ListBoxInconsistent);

    TagPageText(out, "ID3v1", shown.Id3v1);
    TagPageText(out, "ID3v2", shown.Id3v2);

    out << "\nMissing FHs\n";
    List(out, shown.ListBoxMissingFH);

    if (frames)
        FrameList(out, model);
}

std::string ErrorLine(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // Trailing blanks and the CR of CRLF text are dropped, and lines that end up empty are
        // skipped.
        while (!line.empty() && (line.back() == ' ' || line.back() == '\r'))
            line.pop_back();
        if (!line.empty())
            lines.push_back(line);
    }
    std::string joined;
    // Lines are joined with a space after a closing mark and with ". " otherwise. "Can't open\nthe
    // file:" gives "Can't open. the file:", and the rule below turns it into "Can't open. the
    // file.".
    for (const std::string& line : lines) {
        if (!joined.empty())
            joined += std::strchr(".!?:;,", joined.back()) ? " " : ". ";
        joined += line;
    }
    if (joined.empty())
        return joined;
    // The box's period rule, but a question keeps its own mark alone, and a line that stops
    // at a colon or comma ends there.
    if (std::strchr(":;,", joined.back()))
        joined.back() = '.';
    else if (joined.back() != '?')
        joined = WithClosingPeriod(joined);
    // Control characters are made visible last, after the line breaks are already gone.
    return ToPrintableUtf8(joined);
}

std::string CaughtFailureLine()
{
    try {
        // Rethrows the exception being handled, so this works only inside a catch block; an
        // exception not derived from std::exception passes on to the caller.
        throw;
    } catch (const std::bad_alloc&) {
        return ErrorLine("Out of memory");
    } catch (const std::exception& e) {
        return ErrorLine(e.what());
    }
}

std::string DisplayName(const std::string& operand)
{
    return operand == "-" ? "(standard input)" : ToPrintableUtf8(operand);
}

void WriteFailure(std::ostream& err, const std::string& file, const std::string& failureLine)
{
    // An empty file name leaves out the file part. failureLine is written as given, usually
    // already made by CaughtFailureLine.
    err << "zefrin-cli: " << (file.empty() ? "" : DisplayName(file) + ": ") << failureLine << '\n';
}

void WriteWarning(std::ostream& err, const std::string& file, const std::string& text)
{
    // Unlike WriteFailure, the warning text goes through ErrorLine here.
    err << "zefrin-cli: warning: " << (file.empty() ? "" : DisplayName(file) + ": ")
        << ErrorLine(text) << '\n';
}

void WriteWarning(std::ostream& err, const std::string& text)
{
    WriteWarning(err, std::string(), text);
}

void WriteLabelledLine(std::ostream& out, const std::string& label, const std::string& value,
                       size_t width)
{
    std::string line = label;
    // The label is padded to `width`, or followed by one blank when it is as long or longer. With
    // a width of 18, "Tracks:" is padded to 18 columns; a 20-character label gets 21. An empty
    // value leaves no trailing blanks.
    if (!value.empty()) {
        line.resize(std::max(width, label.size() + 1), ' ');
        line += value;
    }
    out << line << '\n';
}

} // namespace zefrin
