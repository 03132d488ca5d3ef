/*
 * Writes info's JSON object. WriteInfoJson walks the model's StreamInfo in a fixed order and calls
 * the helpers for the nested members: the header reference, both tags, the displayed texts and, on
 * request, the frame list. Each helper writes its own Key, so it can put null in place of an
 * object when the thing is absent. Raw header bits go out next to what they mean, so a reader need
 * not decode them. Commas and escaping are left to JsonWriter.
 */
#include "JsonFormatter.h"

#include "JsonWriter.h"
#include "core/FrameHeader.h"
#include "core/FrameScanner.h"
#include "core/Id3v1Tag.h"

#include <algorithm>

namespace zefrin {

namespace {

void StringArray(JsonWriter& json, std::string_view name, const std::vector<std::string>& texts)
{
    json.Key(name).BeginArray();
    for (const std::string& text : texts)
        json.String(text);
    json.EndArray();
}

void Reference(JsonWriter& json, const FrameHeader& header)
{
    json.Key("Reference").BeginObject();
    json.Member("Raw", header.Raw);
    // The header's bits, and what they mean.
    json.Member("Version", header.Version);
    json.Member("Layer", header.Layer);
    // Indexed by the two version bits: 3 gives "1", 2 gives "2" and 0 gives "2.5", while 1 names
    // no version and is written as null.
    static const char* const versions[4] = {"2.5", nullptr, "2", "1"};
    if (const char* version = versions[header.Version & 3])
        json.Member("MpegVersion", version);
    else
        json.Key("MpegVersion").Null();
    // The layer bits count down, so 3 gives layer 1 and 1 gives layer 3; 0 names no layer and is
    // written as null.
    if ((header.Layer & 3) != 0)
        json.Member("LayerNumber", 4 - (header.Layer & 3));
    else
        json.Key("LayerNumber").Null();
    json.Member("Bitrate", header.Bitrate);
    json.Member("SampleRate", header.SampleRate);
    json.Member("ChannelMode", header.ChannelMode);
    json.Member("HasCrc", header.HasCrc);
    json.Member("HeaderSize", header.HeaderSize);
    json.Member("SideInfoEnd", header.SideInfoEnd);
    json.Member("FrameLength", header.FrameLength);
    json.EndObject();
}

void Id3v2(JsonWriter& json, const TID3v2& tag)
{
    json.Key("Id3v2");
    // A tag with no size is absent, so the key gets null rather than an object of empty fields.
    if (tag.TotalSize <= 0) {
        json.Null();
        return;
    }
    json.BeginObject();
    json.Member("TotalSize", tag.TotalSize);
    json.Member("MajorVersion", tag.MajorVersion);
    json.Member("Title", tag.Title);
    json.Member("Artist", tag.Artist);
    json.Member("Album", tag.Album);
    json.Member("Year", tag.Year);
    json.Member("Comment", tag.Comment);
    json.Member("Track", tag.Track);
    json.Member("Genre", tag.Genre);
    json.Member("GenreName", tag.GenreName);
    json.Member("Composer", tag.Composer);
    json.Member("EncodedBy", tag.EncodedBy);
    json.Member("LengthText", tag.LengthText);
    json.Member("GeobLength", tag.GeobLength);
    json.EndObject();
}

void Id3v1(JsonWriter& json, const StreamInfo& info)
{
    json.Key("Id3v1");
    if (info.Id3v1Size <= 0) {
        json.Null();
        return;
    }
    // The raw tag bytes are parsed here, and the genre is written both as its number and as its
    // name.
    const Id3v1Fields tag = ReadId3v1Fields(info.Id3v1);
    json.BeginObject();
    json.Member("Title", tag.Title);
    json.Member("Artist", tag.Artist);
    json.Member("Album", tag.Album);
    json.Member("Year", tag.Year);
    json.Member("Comment", tag.Comment);
    json.Member("Track", tag.Track);
    json.Member("Genre", tag.Genre);
    json.Member("GenreName", GenreName(tag.Genre));
    json.EndObject();
}

// The texts of info's text form under plain names. What the window shows only as a text of
// a figure above (the frame count, the yes and no of the frames' faults, the missing places)
// and the fill of its fixed frame table are left out.
void Display(JsonWriter& json, const OpenResult& result)
{
    const FileInformation& shown = result.Display;
    json.Key("Display").BeginObject();
    // The name goes through Name, the file-name conversion, rather than through String.
    json.Key("Name").Name(result.EditName);
    json.Member("Type", shown.EditType);
    json.Member("Bitrate", shown.EditBitrate);
    json.Member("Length", shown.EditLength);
    json.Member("Id3", shown.EditID3);
    json.Member("Crc", shown.EditCRC);
    if (!shown.EditEnding.empty()) // an opening that did not judge the ending shows none
        json.Member("Ending", shown.EditEnding);
    json.Member("AverageBitrate", shown.LabelNumberAverageBitrate);
    StringArray(json, "InconsistentFields", shown.ListBoxInconsistent);
    json.EndObject();
}

void Frames(JsonWriter& json, const StreamModel& model)
{
    json.Key("Frames").BeginArray();
    // A negative frame count is taken as 0, and only the filled records are listed, not the
    // table's whole capacity.
    const auto count = uint32_t(std::max(model.Info.FrameCount, 0));
    for (uint32_t i = 0; i < count; ++i) {
        const FrameRecord& r = model.Frames[i];
        json.BeginObject();
        json.Member("Offset", r.Offset);
        json.Member("Length", r.Length);
        json.Member("HeaderSize", r.HeaderSize);
        json.Member("Crc", r.Crc);
        json.Member("Silent", r.Silent);
        json.Member("ReservoirDepth", r.ReservoirDepth);
        json.Member("Level", r.Level);
        json.EndObject();
    }
    json.EndArray();
}

} // namespace

void WriteInfoJson(std::ostream& out, const std::string& file, const StreamModel& model,
                   const OpenResult& result, bool frames)
{
    const StreamInfo& info = model.Info;
    JsonWriter json(out);
    BeginFileObject(json, file);
    json.Member("FileSize", info.FileSize);
    Reference(json, info.Reference);
    json.Member("FrameCount", info.FrameCount);
    json.Member("FrameTableCapacity", model.Frames.Capacity());
    json.Member("MissingHeaderCount", info.MissingHeaderCount);
    // Only the first ten places are recorded.
    json.Key("MissingHeaderFrames").BeginArray();
    // The count is clamped to the recorded places: a count of 25 with ten slots lists ten, and a
    // negative count lists none.
    const int listed = std::clamp(info.MissingHeaderCount, 0, int(info.MissingHeaderFrames.size()));
    for (int i = 0; i < listed; ++i)
        json.Number(int64_t(info.MissingHeaderFrames[size_t(i)]));
    json.EndArray();
    json.Member("BadCrcCount", info.BadCrcCount);
    json.Member("FirstFrameMissing", info.FirstFrameMissing);
    json.Member("FirstFramesInvalid", info.FirstFramesInvalid);
    json.Member("LastFrameIncomplete", info.LastFrameIncomplete);
    json.Member("ConstantBits", info.ConstantBits);
    json.Member("IsVariableBitrate", IsVariableBitrate(info));
    json.Key("BitrateUse").BeginArray();
    for (int32_t use : info.BitrateUse)
        json.Number(int64_t(use));
    json.EndArray();
    json.Member("HasExtraInfo", info.HasExtraInfo);
    json.Member("HasXing", info.HasXing);
    json.Member("HasInfo", info.HasInfo);
    json.Member("HasVbri", info.HasVbri);
    json.Member("Mp3Pro", info.Mp3Pro);
    // EndingAbrupt is left out when the ending was not judged, as under --quick, so a reader can
    // tell "not judged" from false.
    if (info.EndingJudged)
        json.Member("EndingAbrupt", info.EndingAbrupt);
    json.Member("Id3v1Size", info.Id3v1Size);
    json.Member("ApeSize", info.ApeSize);
    json.Member("ApeOffset", info.ApeOffset);
    json.Member("LyricsSize", info.LyricsSize);
    json.Member("LyricsOffset", info.LyricsOffset);
    json.Member("RiffHeaderSize", info.RiffHeaderSize);
    Id3v2(json, model.Id3v2);
    Id3v1(json, info);
    // The duration is computed from the reference header and the frame count, with a negative
    // count taken as 0.
    json.Member("DurationMilliseconds",
                FramesToMilliseconds(info.Reference, uint32_t(std::max(info.FrameCount, 0))));
    StringArray(json, "Warnings", result.Warnings);
    Display(json, result);
    // The frame list comes last, and only with --frames, because it holds one record for each
    // frame.
    if (frames)
        Frames(json, model);
    json.EndObject();
    json.Finish();
}

} // namespace zefrin
