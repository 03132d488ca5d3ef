// The frame that opens a seamless cut. A Layer III frame's main data may begin in the frames
// before it (the bit reservoir); the frame before the first kept one must decode as in the
// source, so the output needs the bytes it reaches back into. Rather than the frames that hold
// them (at low bitrates five or more, more than the LAME tag's delay can hide), one frame
// carries them: its side information is all zero, so it decodes as silence, and the last bytes
// of its main data are the reservoir bytes. Its bitrate is the lowest whose frame holds the
// largest reservoir (511 bytes; 255 for MPEG-2 and 2.5), so its length follows from the header.
#pragma once

#include "core/FrameHeader.h"
#include "core/StreamModel.h"

#include <cstdint>

namespace zefrin {

// The carrier for FrameTable[index]: the stream's reference header with that frame's
// protection, no padding and the bitrate that holds the largest reservoir, so that the size
// prediction and the writer agree on its length. FrameLength 0 when no bitrate does.
FrameHeader CarrierHeaderFor(const StreamModel& model, int32_t index);

// Whether the frame FrameTable[index] reaches back into earlier frames for its main data.
bool NeedsCarrier(const StreamModel& model, int32_t index);

// Builds the carrier for FrameTable[index] of the source mapped at `view` into `out` (room
// for ExtraInfoFrameSize bytes) and returns its length.
uint32_t BuildCarrierFrame(uint8_t* out, const StreamModel& model, const uint8_t* view,
                           int32_t index);

} // namespace zefrin
