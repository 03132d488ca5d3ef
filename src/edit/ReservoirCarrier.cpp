/*
 * Builds the carrier frame. CarrierHeaderFor picks its header; BuildCarrierFrame zeroes a frame of
 * that length, stores the header and fills its tail with the bytes the target frame's
 * main_data_begin reaches back to, gathered from the ends of earlier frames, nearest first. The
 * CRC is set last, over the finished frame.
 */
#include "ReservoirCarrier.h"

#include "core/BitReader.h"
#include "core/Crc16.h"
#include "core/Errors.h"

#include <algorithm>
#include <cstring>

namespace zefrin {

namespace {

FrameHeader CarrierFrameHeader(uint32_t raw)
{
    FrameHeader header;
    if (!DecodeFrameHeader(header, raw))
        return FrameHeader{};
    // main_data_begin has 9 bits in MPEG-1 and 8 otherwise, so 511 and 255 are the deepest
    // reservoirs.
    const uint32_t reservoir = header.Version == VersionMpeg1 ? 511 : 255;
    // Padding is cleared so the carrier's length follows from the bitrate alone.
    if (!LowestBitrateHolding(header, raw & ~PaddingBit, reservoir, ExtraInfoFrameSize))
        return FrameHeader{};
    return header;
}

} // namespace

FrameHeader CarrierHeaderFor(const StreamModel& model, int32_t index)
{
    // A set protection bit means no CRC; a 6-byte header carries one, so the bit is cleared and
    // the carrier has a CRC exactly when the frame does.
    uint32_t raw = model.Info.Reference.Raw | ProtectionBit;
    if (model.Frames[uint32_t(index)].HeaderSize == 6)
        raw &= ~ProtectionBit;
    return CarrierFrameHeader(raw);
}

bool NeedsCarrier(const StreamModel& model, int32_t index)
{
    // Frame 0 has no frames before it to reach into.
    return index >= 1 && index < model.Info.FrameCount &&
           model.Frames[uint32_t(index)].ReservoirDepth > 0;
}

uint32_t BuildCarrierFrame(uint8_t* out, const StreamModel& model, const uint8_t* view,
                           int32_t index)
{
    const FrameRecord& record = model.Frames[uint32_t(index)];
    const uint8_t* frame = view + record.Offset;
    FrameHeader header;
    ZEFRIN_ASSERT("UnitMain", DecodeFrameHeader(header, LoadHeaderWord(frame)) &&
                                  header.FrameLength <= record.Length);
    const FrameHeader carrier = CarrierHeaderFor(model, index);
    ZEFRIN_ASSERT("UnitMain", carrier.FrameLength > 0);
    std::memset(out, 0, carrier.FrameLength);
    StoreHeaderWord(out, carrier.Raw);

    // main_data_begin: how many bytes before this frame's own main data its data starts.
    const bool mpeg1 = header.Version == VersionMpeg1;
    uint32_t needed = ReadBits(frame + header.HeaderSize, header.FrameLength - header.HeaderSize, 0,
                               mpeg1 ? 9 : 8);
    // Capped at the carrier's room after its side information.
    needed = std::min(needed, carrier.FrameLength - carrier.SideInfoEnd);
    // The reservoir is the end of the main data of the frames before, taken back to front.
    uint8_t* to = out + carrier.FrameLength;
    // Example: 300 bytes needed, earlier frames with 200 bytes after their side information each:
    // the last 200 of frame index-1 end the carrier, preceded by the last 100 of index-2. An
    // undecodable frame stops the loop; bytes not filled stay zero.
    for (int32_t j = index - 1; j >= 0 && needed > 0; --j) {
        const FrameRecord& earlier = model.Frames[uint32_t(j)];
        const uint8_t* bytes = view + earlier.Offset;
        FrameHeader own;
        if (!DecodeFrameHeader(own, LoadHeaderWord(bytes)) || own.FrameLength > earlier.Length ||
            own.FrameLength <= own.SideInfoEnd)
            break;
        const uint32_t take = std::min(needed, own.FrameLength - own.SideInfoEnd);
        to -= take;
        std::memcpy(to, bytes + own.FrameLength - take, take);
        needed -= take;
    }
    if (carrier.HasCrc)
        StoreFrameCrc(out, FrameCrc(carrier, out));
    return carrier.FrameLength;
}

} // namespace zefrin
