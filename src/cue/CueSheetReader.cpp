#include "CueFiles.h"
#include "CueSheetGenerator.h"
#include "CueSplitter.h"
#include "core/Errors.h"
#include "core/FrameHeader.h"
#include "core/Unicode.h"
#include "edit/TrimFigures.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace zefrin {

namespace {

// Blanks and control characters, as they are stripped from both ends of every line.
bool IsBlank(char c)
{
    return static_cast<unsigned char>(c) <= ' ';
}

std::string_view Stripped(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool StartsWith(std::string_view line, std::string_view keyword)
{
    return line.substr(0, keyword.size()) == keyword;
}

// The value after a keyword: the text between double quotes, or the word itself when it is
// not quoted (cutting a character from both ends of an unquoted value would shorten it).
std::string Value(std::string_view line, std::string_view keyword)
{
    const std::string_view value = Stripped(line.substr(keyword.size()));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        return std::string(value.substr(1, value.size() - 2));
    return std::string(value);
}

// "TRACK nn AUDIO": the line without its 7th and 8th characters.
bool IsTrackLine(std::string_view line)
{
    return line.size() == 14 && line.substr(0, 6) == "TRACK " && line.substr(8) == " AUDIO";
}

// A decimal field of the INDEX time, named in the error when it is not a number. Values
// beyond `cap` are kept at it, so that no arithmetic on them overflows.
uint64_t Number(std::string_view field, uint64_t cap, const MessageTexts& texts)
{
    if (field.empty())
        throw Error(FormatText(texts.NotValidInteger, {field}));
    uint64_t value = 0;
    for (const char c : field) {
        if (c < '0' || c > '9')
            throw Error(FormatText(texts.NotValidInteger, {field}));
        value = std::min(value * 10 + uint64_t(c - '0'), cap);
    }
    return value;
}

// A two-digit field of the INDEX time at `position` (counted from 0).
uint64_t TimeField(std::string_view line, size_t position, const MessageTexts& texts)
{
    return Number(position < line.size() ? line.substr(position, 2) : "", 99, texts);
}

// More minutes than any file holds: its frames are counted in 32 bits, and no frame lasts
// longer than 144 ms. Kept below this, the milliseconds times a sample rate fit 64 bits.
constexpr uint64_t MinutesCap = 1'000'000'000;

// A CD frame is 1/75 s: frames 0 to 74 make a second.
constexpr uint64_t CdFramesPerSecond = 75;

// The milliseconds of the time after "INDEX 01 ". Two-digit minutes are read at fixed
// places, as cue sheets have always been read; from 100 minutes on the minutes are all the
// text before the first colon, and seconds and the last field follow that colon. The last
// field is hundredths, or CD frames when `cdFrames` (truncated to whole milliseconds);
// `refuseCdFrame` is raised for a CD frame field of 75 or more.
uint64_t IndexMilliseconds(std::string_view line, bool cdFrames, const std::string& refuseCdFrame,
                           const MessageTexts& texts)
{
    constexpr size_t at = 9;
    size_t minutesEnd = at + 2;
    const size_t colon = line.find(':', at);
    if (colon != std::string_view::npos && colon > minutesEnd)
        minutesEnd = colon;
    const uint64_t minutes = minutesEnd == at + 2
                                 ? TimeField(line, at, texts)
                                 : Number(line.substr(at, minutesEnd - at), MinutesCap, texts);
    const uint64_t seconds = TimeField(line, minutesEnd + 1, texts);
    const uint64_t last = TimeField(line, minutesEnd + 4, texts);
    if (!cdFrames)
        return (minutes * 60 + seconds) * 1000 + last * 10;
    if (last >= CdFramesPerSecond)
        throw Error(refuseCdFrame);
    return (minutes * 60 + seconds) * 1000 + last * 1000 / CdFramesPerSecond;
}

// MillisecondsToFrames, truncating as it does, for times past the 32 bits it takes.
int64_t MillisecondsToFrames64(const FrameHeader& reference, uint64_t milliseconds)
{
    const uint64_t samples = SamplesPerFrame(reference);
    if (samples == 0)
        return 0;
    return int64_t(milliseconds * reference.SampleRate / (samples * 1000));
}

std::string TwoDigits(int number)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02d", number);
    return text;
}

class CueSheetReader
{
  public:
    CueSheetReader(const StreamModel& model, const SettingsRecord& settings, const EditState& state,
                   const MessageTexts& texts)
        : m_model(model)
        , m_texts(texts)
        , m_extension(SaveAsWav(model, settings, state) ? ".wav" : ".mp3")
        , m_cdFrames(settings.CheckBoxCueCdFrames != 0)
    {
    }

    // `number` counts the lines of the file from 1, for the messages that name one.
    void Line(std::string_view line, size_t number);
    CueSheet Sheet;

  private:
    void Index(std::string_view line, size_t number);
    void Remark(std::string_view line);

    const StreamModel& m_model;
    const MessageTexts& m_texts;
    const std::string m_extension;
    const bool m_cdFrames;
    bool m_fileSeen = false;
    std::string m_title;
    std::string m_performer; // pending until the track's INDEX 01
};

void CueSheetReader::Line(std::string_view line, size_t number)
{
    if (IsTrackLine(line)) {
        const int number = int(Sheet.Tracks.size()) + 1;
        if (number > MaxCueTracks)
            throw Error(m_texts.InvalidCueTooManyTracks);
        if (line.substr(6, 2) != TwoDigits(number))
            throw Error(m_texts.InvalidCueFile);
    } else if (StartsWith(line, "TITLE ")) {
        (m_fileSeen ? m_title : Sheet.AlbumTitle) = Value(line, "TITLE ");
    } else if (StartsWith(line, "PERFORMER ")) {
        if (!m_fileSeen) {
            Sheet.AlbumPerformer = Value(line, "PERFORMER ");
        } else {
            if (!m_performer.empty())
                throw Error(m_texts.CuePerformerAfterIndex);
            m_performer = Value(line, "PERFORMER ");
        }
    } else if (StartsWith(line, "INDEX 01 ")) {
        Index(line, number);
    } else if (StartsWith(line, "FILE ")) {
        m_fileSeen = true;
    } else if (StartsWith(line, "REM ") && !m_fileSeen) {
        Remark(line);
    }
    // Everything else is ignored: INDEX 00 (the pre-gap stays with the track before),
    // FLAGS, ISRC, CATALOG, SONGWRITER, and the REM lines of the tracks.
}

// The album's REM lines that rippers write: "REM GENRE Rock", "REM DATE 1999",
// "REM COMMENT \"...\"".
void CueSheetReader::Remark(std::string_view line)
{
    const std::string_view rest = Stripped(line.substr(4));
    const size_t blank = rest.find(' ');
    if (blank == std::string_view::npos)
        return;
    const std::string_view key = rest.substr(0, blank);
    std::string* field = key == "GENRE"     ? &Sheet.Genre
                         : key == "DATE"    ? &Sheet.Date
                         : key == "COMMENT" ? &Sheet.Comment
                                            : nullptr;
    if (field != nullptr)
        *field = Value(rest, rest.substr(0, blank + 1));
}

void CueSheetReader::Index(std::string_view line, size_t number)
{
    // The table holds 99 tracks; a longer sheet is refused whole, before any track is written.
    const size_t k = Sheet.Tracks.size();
    if (k >= size_t(MaxCueTracks))
        throw Error(m_texts.InvalidCueTooManyTracks);

    const std::string refuseCdFrame =
        m_cdFrames ? FormatText(m_texts.InvalidCueCdFrame, {std::to_string(number), line})
                   : std::string();
    const int64_t start = MillisecondsToFrames64(
        m_model.Info.Reference, IndexMilliseconds(line, m_cdFrames, refuseCdFrame, m_texts));
    if (k > 0 && Sheet.Tracks[k - 1].StartFrame >= start)
        throw Error(m_texts.InvalidCueBadIndexOrder);
    // A track starting at the end of the file would have no frame at all: its file would be
    // headers without audio.
    if (start >= m_model.Info.FrameCount)
        throw Error(m_texts.InvalidCueIndexOutOfRange);

    const std::string prefix = m_performer.empty() ? std::string() : m_performer + " - ";
    const std::string name = TwoDigits(int(k) + 1) + " " + prefix + m_title;
    CueTrack track;
    track.Name = ShortenedName(SanitizeFileName(std::string(Stripped(name)) + m_extension),
                               m_extension.size());
    track.StartFrame = static_cast<decltype(track.StartFrame)>(start);
    track.Number = int(k) + 1;
    track.Performer = m_performer;
    track.Title = m_title;
    Sheet.Tracks.push_back(track);

    // A track without a TITLE line of its own is not named after the track before it.
    m_title.clear();
    m_performer.clear();
}

} // namespace

std::string DecodeCueSheetText(std::string_view bytes)
{
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    if (bytes.starts_with("\xEF\xBB\xBF"))
        return ReplaceInvalidUtf8(bytes.substr(3));
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF"))
        return Utf16ToUtf8(data + 2, bytes.size() - 2, bytes[0] == '\xFE');
    if (IsWellFormedUtf8(bytes))
        return std::string(bytes);
    return Windows1252ToUtf8(bytes);
}

CueSheet ReadCueSheet(const std::string& cueName, const StreamModel& model,
                      const SettingsRecord& settings, const EditState& state,
                      const MessageTexts& texts)
{
    return ParseCueSheet(ReadTextFile(cueName, texts), model, settings, state, texts);
}

CueSheet ParseCueSheet(const std::string& text, const StreamModel& model,
                       const SettingsRecord& settings, const EditState& state,
                       const MessageTexts& texts)
{
    CueSheetReader reader(model, settings, state, texts);
    // A byte-order mark would hide the keyword of the first line; other programs write
    // UTF-16 or a Windows code page too.
    const std::string decoded = DecodeCueSheetText(text);
    size_t at = 0;
    size_t number = 0;
    while (at < decoded.size()) {
        // Lines end in CR LF, LF or CR alike; CR LF counts as one line.
        const size_t stop = decoded.find_first_of("\r\n", at);
        const size_t end = stop == std::string::npos ? decoded.size() : stop;
        reader.Line(Stripped(std::string_view(decoded).substr(at, end - at)), ++number);
        at = end + 1;
        if (end + 1 < decoded.size() && decoded[end] == '\r' && decoded[end + 1] == '\n')
            ++at;
    }
    return reader.Sheet;
}

} // namespace zefrin
