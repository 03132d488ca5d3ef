// The "Xing" (variable bitrate: frames, bytes, 100-entry seek table) or "Info" (constant
// bitrate: frames, bytes) frame at the start of a saved file: whether one is written, the
// frame for the edited stream, and whether it differs from the source's.
//
// A kept source frame stays a frame of its format: every field its flags announce stays, in
// its place, and so does what follows them — the quality word and the LAME tag that gapless
// players read (encoder delay and padding, music length, music CRC, the tag's own CRC). The
// LAME tag is brought up to date for the saved file.
#pragma once

#include "EditState.h"
#include "core/StreamModel.h"
#include "settings/SettingsRecord.h"

#include <array>
#include <cstdint>

namespace zefrin {

// The LAME tag: 36 bytes right after the fields of the "Xing"/"Info" tag.
inline constexpr uint32_t LameTagSize = 36;
inline constexpr uint32_t LameDelayAt = 21;       // 12 bits delay, 12 bits padding
inline constexpr uint32_t LameMusicLengthAt = 28; // big-endian, the tag frame included
inline constexpr uint32_t LameMusicCrcAt = 32;    // over the audio frames after the tag frame
inline constexpr uint32_t LameTagCrcAt = 34;      // over the frame's bytes before it
inline constexpr uint32_t LameMaxDelay = 4095;    // delay and padding have 12 bits each

struct SeekFrame
{
    FrameHeader NewSeekFrameHeader;                         // FrameLength: bytes to write
    std::array<uint8_t, ExtraInfoFrameSize> NewSeekFrame{}; // the frame, zero beyond it
    uint32_t LameAt = 0; // where the LAME tag starts in the frame; 0 = the frame has none
};

// False when the settings forbid the frame for this stream (MPEG-2 without it).
bool SeekFrameCanBeWritten(const StreamInfo& info, const SettingsRecord& settings);

// Whether the output gets the frame: for a seek table, to keep the source's, or to carry the
// delay and padding that hide the margins of a seamless cut (state.Seamless*Frames).
bool SeekFrameWanted(const StreamModel& model, const SettingsRecord& settings,
                     const EditState& state);

// The length of the frame BuildSeekFrame makes: the source's frame when it is kept (it is
// kept only when it can hold the whole tag), else a fresh one. The size prediction counts it.
uint32_t SeekFrameLength(const StreamInfo& info, const SettingsRecord& settings,
                         const EditState& state);

// Builds the frame for an output whose first copied frame is FrameTable[firstFrame].
// state.PredictedSize, OutputFrameCount and the seamless margins must be current. tagBytes are
// the bytes of PredictedSize that are not MPEG audio (PredictedTagBytes): players take the byte
// count, and the seek table's scale, as the size of the audio alone, this frame included. A
// byte count of 4 GiB or more is left out of a fresh tag (its flag cleared) rather than
// wrapped; a kept tag that has the field keeps it, at the largest value it holds. The LAME
// tag's music CRC is the source's until SetMusicCrc.
void BuildSeekFrame(SeekFrame& out, const StreamModel& model, const SettingsRecord& settings,
                    const EditState& state, int32_t firstFrame, int64_t tagBytes);

// Puts the CRC of the audio frames as written into the LAME tag and renews the tag's own CRC.
// Nothing without a LAME tag.
void SetMusicCrc(SeekFrame& frame, uint16_t crc);

// True when the source has an extra-information frame and the new one differs from it.
bool SeekFrameChanged(const SeekFrame& frame, const StreamInfo& info);

} // namespace zefrin
