// The texts the program shows, by key (multi-line messages), by index (MessageStrings) and by
// name (every other text of the engine). A language file may replace any of them, so the
// engine always takes its texts from here and never writes one into its code.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace zefrin {

// The indexes of MessageStrings. Language files address the entries by them
// ("MessageStrings8"), so they never move.
inline constexpr size_t MessageStringNoFileOpened = 0;
inline constexpr size_t MessageStringDone = 1;
inline constexpr size_t MessageStringNoTagFound = 2;
inline constexpr size_t MessageStringNone = 3;
inline constexpr size_t MessageStringNoMpegHeader = 4;
inline constexpr size_t MessageStringFileTooBig = 5;
inline constexpr size_t MessageStringCheckFaq = 6;
inline constexpr size_t MessageStringReserved = 7; // empty, and left so
inline constexpr size_t MessageStringAccessDenied = 8;
inline constexpr size_t MessageStringOpenFailed = 9;
inline constexpr size_t MessageStringNotMpegAudio = 10;
inline constexpr size_t MessageStringYes = 11;
inline constexpr size_t MessageStringNo = 12;
inline constexpr size_t MessageStringBad = 13;
inline constexpr size_t MessageStringWriteError = 14;
inline constexpr size_t MessageStringNothingToPreview = 15;
inline constexpr size_t MessageStringExitQuestion = 16;
inline constexpr size_t MessageStringCount = 17;

// The engine's texts beyond the window's lists: name, English text. Where a text holds %s,
// the code that shows it puts a name or a number there (FormatText). A failure of the system
// is followed by " - " and the system's own text.
// clang-format off
#define ZEFRIN_NAMED_TEXTS(X)                                                                      \
    /* Any long operation */                                                                       \
    X(StoppedAtUserRequest, "Stopped at user request")                                             \
    X(FileChanged, "The file has changed since it was opened")                                     \
    X(NoFileOpen, "No file is open")                                                               \
    X(AnotherOperationRuns, "Another operation is running")                                        \
    X(CloseFileFirst, "A file is open: close it before opening another")                           \
    X(OnlyFirstFileOpened,                                                                         \
      "Only the first of the %s files dropped was opened: one file is edited at a time")           \
    X(TrimmingPointsNotValid, "The trimming points are not valid")                                 \
    /* The system's text for a name that is no regular file, which the system has none of */       \
    X(NotRegularFile, "Not a regular file")                                                        \
    /* Reading the opened file */                                                                  \
    X(FailedToCreateFileMapping, "Failed to create file mapping")                                  \
    X(FailedToMapViewOfFile, "Failed to map view of file")                                         \
    X(FailedToReadFile, "Failed to read the file")                                                 \
    X(FailedToWriteFile, "Failed to write the file")                                               \
    X(FailedToSeekFile, "Failed to seek in the file")                                              \
    X(FailedToTruncateFile, "Failed to truncate the file")                                         \
    X(TailTooLarge, "The data behind the last frame is too large (4 GiB or more) to be kept")      \
    /* What the information fields show */                                                         \
    X(InfoLayer, "layer")                                                                          \
    X(InfoOrMp3Pro, "or mp3PRO")                                                                   \
    X(InfoStereo, "stereo")                                                                        \
    X(InfoJointStereo, "joint-stereo")                                                             \
    X(InfoDualChannel, "dual-channel")                                                             \
    X(InfoSingleChannel, "single-channel")                                                         \
    X(InfoTagV1, "v1")                                                                             \
    X(InfoTagV2, "v2")                                                                             \
    X(InfoTagBoth, "1&2")                                                                          \
    X(InfoAverage, "average")                                                                      \
    X(InfoEndingAbrupt, "abrupt")                                                                  \
    X(InfoEndingNatural, "natural")                                                                \
    X(InfoVaryingEmphasis, "Emphasis setting")                                                     \
    X(InfoVaryingOriginal, "Original music")                                                       \
    X(InfoVaryingCopyright, "Copyright bit")                                                       \
    X(InfoVaryingChannelMode, "Channel Mode")                                                      \
    X(InfoVaryingPrivate, "Private bit")                                                           \
    X(InfoVaryingCrc, "CRC protection")                                                            \
    X(InfoVaryingLayer, "MPEG layer")                                                              \
    X(InfoVaryingSampleRate, "Sampling freq.")                                                     \
    /* Saving */                                                                                   \
    X(CantChangeFile, "Can't change file")                                                         \
    X(CantSetFileDate, "Can't set file date")                                                      \
    X(CantOpenSourceFile, "Can't open source file")                                                \
    X(CantCreateDestinationFile, "Can't create destination file")                                  \
    X(CantWriteDestinationFile, "Can't write destination file")                                    \
    X(SaveAsOverwritesSource,                                                                      \
      "'Save As' cannot overwrite to the source file - use 'Save' instead")                        \
    X(IsYourDiskFull, "Is your disk full?")                                                        \
    X(NoAudioKept, "The trimming points keep no audio frame of the file: nothing was saved")       \
    X(FolderNotWritable,                                                                           \
      "Can't change file - the folder \"%s\" must be writable for a safe save (the new file is "   \
      "written beside the old one, then takes its name). Save As (-o on the command line) "        \
      "writes it to another folder")                                                               \
    X(OtherNamesKeepOldContent,                                                                    \
      "other names of this file keep the old content (%s links)")                                  \
    /* The volume group before the opened file's first volume analysis */                          \
    X(VolumeMaxUnknown, "?dB")                                                                     \
    X(OutputExists, "\"%s\" already exists")                                                     \
    X(WavTooLarge, "The output is too large for a WAV file (a WAV file holds less than 4 GiB)")    \
    X(OutputBufferTooSmall, "Output buffer too small (%s bytes)")                                  \
    /* Preview: follows the error of a clip written for the external player */                    \
    X(PreviewFailed, " - Preview failed.")                                                         \
    /* Preview of a stream the internal player cannot decode: a question in two paragraphs */     \
    X(PreviewNeedsLayerIII, "The internal player can only be used for layer III files.")           \
    X(PreviewUseExternalPlayer, "Do you want to use the external player instead?")                 \
    /* The media player link's hint, when the player plays a file other than the opened one */    \
    X(PlayerPlaysAnotherFile, "The player plays another file: %s")                                 \
    /* Decoding and volume analysis */                                                             \
    X(AcmStreamConvertFailed, "acmStreamConvert failed (%s)")                                      \
    X(AcmStreamCloseFailed, "acmStreamClose failed")                                               \
    X(VolumeNotDecoded,                                                                            \
      "Unable to determine the volume (the MP3 codec did not decode the file?)")                   \
    X(VolumeNeedsLayerIII,                                                                         \
      "Unable to determine the volume (the file needs to be MPEG layer III)")                      \
    X(CodecTroubleDecoding, "acm codec had trouble decoding the file")                             \
    /* Cue sheets */                                                                               \
    X(CueNeedsOpenedFile, "A cue sheet needs an opened and analysed file")                         \
    X(ReplaceCueSheetQuestion, "The cue sheet \"%s\" already exists. Replace it?")                 \
    X(ReplaceTracksQuestion, "Track files already in the folder: %s. Replace them?")              \
    X(CueSheetWouldReplaceFile, "The cue sheet of \"%s\" would replace the file itself")           \
    X(SplitNeedsOpenedFile, "Splitting needs an opened and analysed file")                         \
    X(NotValidInteger, "'%s' is not a valid integer value")                                        \
    X(InvalidCueFile, "invalid CUE file")                                                          \
    X(InvalidCueTooManyTracks, "invalid CUE file - too many tracks")                               \
    X(InvalidCueBadIndexOrder, "invalid CUE file - bad index order")                               \
    X(InvalidCueIndexOutOfRange, "invalid CUE file - index out of range")                          \
    X(InvalidCueCdFrame, "invalid CUE file - line %s: \"%s\" counts more than 74 CD frames")    \
    X(CuePerformerAfterIndex, "CUE PERFORMER found after INDEX")                                   \
    X(CueSheetHasNoTrack, "The cue sheet \"%s\" has no track")                                     \
    X(CueTrackNamesClash, "Two tracks of the cue sheet would be written as \"%s\"")                \
    X(CouldNotOpen, "Could not open %s")                                                           \
    X(CantCreateFolder, "Can't create folder \"%s\"")                                              \
    X(FolderIsSymbolicLink, "The folder \"%s\" is a symbolic link")                                \
    X(CantCreateNamedFile, "Can't create file \"%s\"")                                             \
    X(SplitUndone, "No track of the split was kept, and the folder is as it was before")           \
    X(FileTooLargeToRead, "The file \"%s\" is too large (more than %s KiB)")
// clang-format on

struct MessageTexts
{
    MessageTexts(); // the built-in English texts

    std::array<std::string, MessageStringCount> MessageStrings;

    std::vector<std::string> MessageDlgWarnWhenMissingFH;
    std::vector<std::string> MessageDlgErrorMissingFH;
    std::vector<std::string> MessageDlgPreviewFailed;
    std::vector<std::string> MessageDlgAcmStreamOpenFailed;
    std::vector<std::string> MessageDlgRemovedBeginning;
    std::vector<std::string> MessageDlgUpdateWarning;
    std::vector<std::string> MessageDlgSaveWAVWithoutHeaderWarning;
    std::vector<std::string> MessageDlgAbortWriteWarning;
    std::vector<std::string> MessageDlgProcessingErrorAbortIgnore;
    std::vector<std::string> MessageDlgErrorCreatingLOGfile;
    std::vector<std::string> MessageDlg_mp3PROwarning;

#define ZEFRIN_DECLARE_TEXT(name, english) std::string name = english;
    ZEFRIN_NAMED_TEXTS(ZEFRIN_DECLARE_TEXT)
#undef ZEFRIN_DECLARE_TEXT
};

// One entry of the table under the name a language file gives it: "MessageStrings8",
// "MessageDlgErrorMissingFH", "StoppedAtUserRequest". Exactly one of Text and Lines is set.
struct MessageTextEntry
{
    std::string Name;
    std::string* Text = nullptr;               // a single text
    std::vector<std::string>* Lines = nullptr; // the lines of a multi-line message
};

// Every entry of `texts`, in a fixed order: the multi-line messages, the MessageStrings by
// index, then the named texts. The pointers lead into `texts`.
std::vector<MessageTextEntry> MessageTextEntries(MessageTexts& texts);

// Replaces the single text called `name`; false (and nothing changed) when no single text
// has that name.
bool ReplaceMessageText(MessageTexts& texts, std::string_view name, std::string text);

// A multi-line message as one text: every line, the last one included, ends in a line break.
std::string JoinMessageLines(const std::vector<std::string>& lines);

// The text with each %s replaced by the next of `values`, in order. A translation that drops
// a %s simply shows less; surplus %s stay as they are.
std::string FormatText(std::string_view text, std::initializer_list<std::string_view> values);

} // namespace zefrin
