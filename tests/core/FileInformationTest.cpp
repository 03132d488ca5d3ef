/*
 * Tests that turn frame counts into time texts and fill the file-information display from scanned
 * streams. Every time text comes from one MPEG-1 Layer III 44100 Hz header, so a frame lasts
 * 1152/44100 s. The display tests build synthesized streams, run ScanFrames with default settings,
 * the message texts and a null event pump, set FileSize by hand, then read the fields
 * ShowFileInformation returns. The second display test renames every text to its entry name, so
 * each word in a field can be traced to its entry.
 */
#include "core/FileInformation.h"

#include "core/FrameScanner.h"
#include "settings/SettingsTable.h"
#include "support/TestSupport.h"

#include <cstring>
#include <gtest/gtest.h>

using namespace zefrin;
using namespace zefrin::test;

namespace {

// The result of DecodeFrameHeader goes unchecked; every expectation below assumes the default
// synthesized shape decodes as MPEG 1 layer III 44100Hz joint-stereo at 128 kbit/s.
FrameHeader Mpeg1Layer3()
{
    FrameHeader h;
    DecodeFrameHeader(h, SynthHeaderWord(SynthFrameShape{}));
    return h;
}

} // namespace

TEST(TimeTexts, FromFrameCounts)
{
    const FrameHeader h = Mpeg1Layer3();
    // 1000 frames = 26122 ms; 137 frames = 3.578 s; 138000 frames = 3605 s.
    EXPECT_EQ(FormatSeconds(h, 1000, 2), "26.12s");
    EXPECT_EQ(FormatSeconds(h, 1000, 0), "26s");
    EXPECT_EQ(FormatSeconds(h, 1000, 3), "26.122s");
    EXPECT_EQ(FormatMinutes(h, 1000), "0:26.12");
    EXPECT_EQ(FormatCueTime(h, 1000), "00:26:12");
    // Minutes take a third digit from 100 on, and more when the milliseconds pass 32 bits.
    EXPECT_EQ(FormatCueTime(h, 229687), "99:59:98");
    // 344531 frames x 1152 / 44100 give 8999.99 s, which is 149 minutes and 59.99 seconds.
    EXPECT_EQ(FormatCueTime(h, 344531), "149:59:99");
    EXPECT_EQ(FormatCueTime(h, 200000000), "87074:49:79");
    EXPECT_EQ(FormatLength(h, 1000), "0:26");
    EXPECT_EQ(FormatLengthForFileName(h, 7160), "3m 07s"); // 187 s
    // 3725 s is 1 h 2 min 5 s; these length texts drop the seconds once there are hours, while
    // FormatMinutes below keeps them as 62:05.06.
    EXPECT_EQ(FormatLength(h, 142600), "1h02");            // 3725 s
    EXPECT_EQ(FormatLengthForFileName(h, 142600), "1h 02");
    EXPECT_EQ(FormatMinutes(h, 142600), "62:05.06");
}

TEST(FileInformationDisplay, CbrWithoutTagsAndVariations)
{
    MessageTexts texts;
    SettingsRecord settings = DefaultSettings();
    NullEventPump pump;
    EngineContext context{settings, texts, pump};

    StreamModel model;
    // 100 unpadded frames of 417 bytes make 41700 bytes over 2.61 s: the length truncates to 0:02,
    // and 333600 bits / 2.612 s gives the 127.7 Kbps average.
    const Bytes cbr = SynthStream(SynthFrameShape{}, 100);
    ScanFrames(model, context, cbr.data(), uint32_t(cbr.size()), 0);
    model.Info.FileSize = int64_t(cbr.size());
    FileInformation shown = ShowFileInformation(model, texts);
    EXPECT_EQ(shown.EditType, "MPEG 1 layer III 44100Hz - joint-stereo");
    EXPECT_EQ(shown.EditBitrate, "CBR 128Kbps");
    EXPECT_EQ(shown.EditID3, "no");
    EXPECT_EQ(shown.EditCRC, "no");
    EXPECT_EQ(shown.EditLength, "0:02");
    EXPECT_EQ(shown.ListBoxInconsistent, std::vector<std::string>{"- none -"});
    EXPECT_EQ(shown.ListBoxMissingFH, std::vector<std::string>{"- none -"});
    EXPECT_EQ(shown.LabelNumberFH, "100");
    EXPECT_EQ(shown.LabelMemoryUsage, "1%");
    EXPECT_EQ(shown.LabelNumberAverageBitrate, "127.7 Kbps");
    EXPECT_FALSE(shown.Id3v1.Enabled);
    EXPECT_EQ(shown.Id3v1.Title, "- no tag found -");
    EXPECT_EQ(model.DurationSeconds, 2u);

    // Mono frames among stereo ones, one of them with CRC, a 160 kbit/s frame, ten gaps.
    SynthFrameShape mono;
    mono.ChannelMode = 3;
    SynthFrameShape crc;
    crc.Crc = true;
    SynthFrameShape fast;
    fast.BitrateIndex = 10;
    // 20 frames, then 11 runs of ten zero bytes, each followed by 3 frames; each zero run breaks
    // the frame sequence.
    Bytes mixed = SynthStream(SynthFrameShape{}, 20);
    for (int gap = 0; gap < 11; ++gap) {
        Append(mixed, Bytes(10, 0));
        Append(mixed, SynthStream(SynthFrameShape{}, 3));
    }
    // The mono and CRC frames vary the channel mode and protection, and bitrate index 10 gives 160
    // kbit/s against 128, so the stream reads as VBR.
    Append(mixed, SynthFrame(mono));
    Append(mixed, SynthFrame(crc));
    Append(mixed, SynthFrame(fast));
    Append(mixed, SynthStream(SynthFrameShape{}, 3));
    ScanFrames(model, context, mixed.data(), uint32_t(mixed.size()), 0);
    model.Info.FileSize = int64_t(mixed.size());
    model.Info.Id3v1Size = 128;
    // An ID3v1 tag starts with "TAG" and keeps its genre number in the last byte; genre 17 is
    // Rock.
    std::memcpy(model.Info.Id3v1.data(), "TAG", 3);
    model.Info.Id3v1[127] = 17;
    shown = ShowFileInformation(model, texts);
    EXPECT_EQ(shown.ListBoxInconsistent,
              (std::vector<std::string>{"Channel Mode", "CRC protection"}));
    EXPECT_EQ(shown.EditBitrate.rfind("VBR (", 0), 0u) << shown.EditBitrate;
    ASSERT_EQ(shown.ListBoxMissingFH.size(), 11u); // ten times and "..."
    // The first gap follows 20 frames: 20 x 1152 / 44100 = 0.522 s.
    EXPECT_EQ(shown.ListBoxMissingFH[0], "0:00.52");
    EXPECT_EQ(shown.ListBoxMissingFH[10], "...");
    EXPECT_EQ(shown.EditID3, "v1");
    EXPECT_EQ(shown.Id3v1.Genre, "Rock");
    // With TagsKept at zero the present tag is no longer reported.
    model.TagsKept = 0;
    EXPECT_EQ(ShowFileInformation(model, texts).EditID3, "no");
}

// The display speaks the loaded language: with every text of the table replaced by its own
// name, each word of the fields names its entry. Numbers, units and tag contents stay.
TEST(FileInformationDisplay, WordsComeFromTheTexts)
{
    MessageTexts texts;
    for (const MessageTextEntry& entry : MessageTextEntries(texts)) {
        // Entries without a text pointer are skipped.
        if (entry.Text != nullptr)
            *entry.Text = entry.Name;
    }
    SettingsRecord settings = DefaultSettings();
    NullEventPump pump;
    EngineContext context{settings, texts, pump};

    SynthFrameShape mono;
    mono.ChannelMode = 3;
    SynthFrameShape fast;
    fast.BitrateIndex = 10;
    Bytes stream = SynthStream(SynthFrameShape{}, 50);
    Append(stream, SynthFrame(mono));
    Append(stream, SynthFrame(fast));
    StreamModel model;
    ScanFrames(model, context, stream.data(), uint32_t(stream.size()), 0);
    model.Info.FileSize = int64_t(stream.size());
    model.Info.EndingAbrupt = true;
    model.Info.Mp3Pro = true;
    model.Info.Id3v1Size = 128;
    model.Id3v2.TotalSize = 20;
    FileInformation shown = ShowFileInformation(model, texts);
    // Mp3Pro adds a second rate, twice the 44100 Hz header rate.
    EXPECT_EQ(shown.EditType,
              "MPEG 1 InfoLayer III 44100Hz InfoOrMp3Pro 88200Hz - InfoJointStereo");
    // Both an ID3v1 size and an ID3v2 total size are set, so both tags count.
    EXPECT_EQ(shown.EditID3, "InfoTagBoth");
    // MessageStrings12 stands where the first test shows "no", MessageStrings3 where it shows "-
    // none -".
    EXPECT_EQ(shown.EditCRC, "MessageStrings12");
    EXPECT_EQ(shown.EditEnding, "InfoEndingAbrupt");
    EXPECT_EQ(shown.LabelWAVembedded, "MessageStrings12");
    EXPECT_EQ(shown.ListBoxInconsistent, (std::vector<std::string>{"InfoVaryingChannelMode"}));
    EXPECT_EQ(shown.ListBoxMissingFH, std::vector<std::string>{"MessageStrings3"});
    EXPECT_EQ(shown.EditBitrate, "VBR (" + shown.LabelNumberAverageBitrate + " InfoAverage)");
    EXPECT_EQ(shown.Id3v2.Title, "");

    model.Info.EndingAbrupt = false;
    model.Info.Id3v1Size = 0;
    model.Id3v2.TotalSize = 0;
    model.Info.BadCrcCount = 1;
    shown = ShowFileInformation(model, texts);
    EXPECT_EQ(shown.EditEnding, "InfoEndingNatural");
    EXPECT_EQ(shown.EditID3, "MessageStrings12");
    // A single bad CRC switches the CRC field to another entry even though no frame carries a CRC.
    EXPECT_EQ(shown.EditCRC, "MessageStrings13");
    // MessageStrings2 takes the place of "- no tag found -" for both tag versions.
    EXPECT_EQ(shown.Id3v1.Title, "MessageStrings2");
    EXPECT_EQ(shown.Id3v2.Title, "MessageStrings2");
}
