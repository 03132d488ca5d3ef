// The one writer: the opened file and the user's edits turned into output — a new file
// (Save As, a cue track, a preview clip), a memory buffer (the internal preview), or the
// opened file itself (Save). Frames go byte for byte from the mapped source to the output;
// only the global_gain fields of frames whose volume changes, and then their CRC, differ.
//
// Output layout: WAV header | ID3v2 tag (TLEN rewritten) | seek frame | silence | frames |
// silence | WAV chunks after the data | Lyrics3 | APE | ID3v1.
//
// No output file is ever written where it lies: the complete result goes to a new file in
// the same folder, is flushed to disk and then takes the final name in one rename, so that
// a failure at any point leaves the original, or an older file of the output's name, as it
// was. A source that changed on disk since it was opened is refused before anything is
// replaced.
#pragma once

#include "EditState.h"
#include "core/EngineContext.h"
#include "core/StreamModel.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <fcntl.h>
#include <memory>
#include <string>
#include <vector>

namespace zefrin {

class NewFile;

struct WriteParameters
{
    std::string SourceName; // the opened file
    std::string DestName;   // a new output file; empty for memory or in place
    // An open folder that DestName lies in: the file is then made there by its last name, so
    // that nobody can swap the folder for a link meanwhile. AT_FDCWD: DestName as it is.
    int DestFolder = AT_FDCWD;
    // DestName is the user's own choice (Save As): a symbolic link there is followed, as cp
    // follows it, and the file it leads to is replaced whole; a link that leads nowhere is
    // refused. A name the program makes (a track) keeps its link rule: the link is replaced.
    bool FollowDestLink = false;
    // False: a file already at DestName is kept, and the save fails with OutputExists.
    bool ReplaceExisting = true;
    uint8_t* MemoryOut = nullptr; // the caller's buffer; null unless the output is memory
    size_t MemoryOutCapacity = 0; // its size: the writer never writes past it
    int32_t GainSteps = 0;        // amplification, global_gain steps on every frame
    bool ShowProgressBar = false;
    int32_t FadeSpan = 0;   // frames of which each fade may take at most half
    int32_t CopyCount = 0;  // source frames to copy, seamless margins included
    int32_t FirstFrame = 0; // FrameTable index of the first one
    // Seamless cuts: the first and last copied frames that only serve the decoding of the kept
    // ones; the fades take the kept frames alone.
    int32_t LeadInFrames = 0;
    int32_t LeadOutFrames = 0;
    // A frame that carries the reservoir bytes of FrameTable[FirstFrame] goes before it.
    bool ReservoirCarrier = false;
    int32_t FadeOutPosition = 0; // fade track bar positions 0..32
    int32_t FadeInPosition = 0;
    int32_t SilenceEndFrames = 0;
    int32_t SilenceBeginFrames = 0;
    bool Cleanup = true; // copy frames alone, without the bytes between them
    // The Lyrics3 block; only the internal preview, whose buffer holds audio alone, leaves it.
    bool KeepLyrics = true;
    bool KeepApe = true;
    // A WAV output keeps the chunks of the source's wrapper (a save); without, it gets the
    // program's own header (a cue track, a preview clip).
    bool KeepWavChunks = true;
    bool KeepId3v2 = true;
    bool WriteId3v1 = true;
    bool AllowSeekFrame = true;
    bool CloseAfterwards = false;
    std::string EditName; // the name the window shows, for ID3v1 from the name
    // Tags the caller made (a cue track's), in place of the source's: an ID3v2 tag where the
    // source's would go (not in front of a WAV header), and an ID3v1 record at the end.
    std::vector<uint8_t> OwnId3v2;
    bool WriteOwnId3v1 = false;
    std::array<uint8_t, 128> OwnId3v1{};
    // A new file that is one of several that stand or fall together (the tracks of a split):
    // when the output is complete it goes here, still without its name, instead of taking it.
    // The caller commits them all at the end, or lets them go.
    std::vector<std::unique_ptr<NewFile>>* Uncommitted = nullptr;
};

struct WriteResult
{
    // In place: the new size of the file (0 when nothing had to change). Memory: the bytes
    // placed in MemoryOut. New file: 0.
    int64_t Size = 0;
    int64_t BytesWritten = 0; // bytes of the output, whatever it was
    std::string WrittenName;  // the file that holds the result (a Save may rename it)
    bool NothingToChange = false;
    bool CloseFile = false;    // the caller closes the opened file (MenuCloseClick)
    bool ModelUpdated = false; // the model now describes the saved file
};

// EditState's PredictedSize and OutputFrameCount must be current for the same trimming
// points, settings and output type (UpdateDiskSpaceSavingDisplay). Failures raise Error with
// the writer's texts ("Can't change file", "Can't open source file", "Can't create
// destination file", "Can't truncate destination file"); a %s in CantCreateDestinationFile
// (the command line's text has one) receives DestName. Input/output errors get a line
// "Is your disk full?" appended. A destination that is no regular file (a device, a FIFO, a
// folder) is refused with " - Not a regular file" before anything is written.
WriteResult WriteEditedFile(StreamModel& model, const EngineContext& context, EditState& state,
                            const WriteParameters& parameters);

// The refusals WriteEditedFile makes before it writes anything to a file, raised as it
// raises them, and nothing made: a dry run's answer to whether the save could start. Save
// (DestName empty): the opened file and its folder; Save As: the destination's name and
// folder. What only the writing meets (a full disk) stays out of reach.
void CheckWriteDestination(const WriteParameters& parameters, const MessageTexts& texts);

} // namespace zefrin
