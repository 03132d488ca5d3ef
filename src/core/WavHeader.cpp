/*
 * Reads and writes the RIFF wrapper of MPEG audio in four steps, called in this order.
 * ProbeWavFile walks the chunks once at opening, finds the data chunk and records the format tag,
 * the format length and any trailing chunk list in WavChunks. PlanWavOutput turns those figures
 * into the output's header, data and trail sizes. BuildMp3WavHeader writes the program's 58-byte
 * header for the output's DataSize. WavHeaderPieces then walks the source's chunks again and lays
 * out the header as made and copied pieces, taking the format chunk and byte rate from that
 * 58-byte header. It asserts that the source still matches the probe and that the total equals the
 * planned HeaderSize.
 */
#include "WavHeader.h"

#include "Errors.h"
#include "FrameHeader.h"
#include "StreamModel.h"

#include <cstring>

namespace zefrin {

namespace {

constexpr const char* RiffUnit = "Unit_MP3_RIFF";

uint32_t LoadLittle32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Low byte first, so Store16 and Store32 write little-endian; Store16 keeps only the low 16 bits
// of `value`.
void Store16(uint8_t* p, uint32_t value)
{
    p[0] = uint8_t(value);
    p[1] = uint8_t(value >> 8);
}

void Store32(uint8_t* p, uint32_t value)
{
    Store16(p, value);
    Store16(p + 2, value >> 16);
}

void StoreText(uint8_t* p, const char* fourLetters)
{
    std::memcpy(p, fourLetters, 4);
}

bool BytesAre(const uint8_t* p, const char* fourLetters)
{
    return CompareBytes(p, fourLetters, 4) < 0;
}

constexpr uint64_t RiffPreamble = 12; // "RIFF", its length, "WAVE"
constexpr uint64_t ChunkHeader = 8;

// The program's own format chunk: bytes 12 to 50 of its header.
constexpr uint64_t OwnFormatAt = 12;
// The 30-byte payload length matches the one BuildMp3WavHeader stores at offset 16.
constexpr uint64_t OwnFormatChunk = 8 + 30;
// Follows the 2-byte format tag, the 2-byte channel count and the 4-byte sample rate. In the
// program's header the payload starts at 20, so the field lies at byte 28.
constexpr uint64_t AvgBytesAt = 8; // nAvgBytesPerSec in a format chunk's payload

// The bytes a chunk of `length` takes in the file: header, payload and pad byte.
uint64_t ChunkBytes(uint64_t length)
{
    // Example: a length of 13 takes 8 + 13 + 1 = 22 bytes.
    return ChunkHeader + length + (length & 1);
}

// Whether [from, end) is nothing but whole chunks with names of printable letters, as every
// chunk's is. The last chunk's pad byte may be missing at the end.
bool IsChunkList(const uint8_t* data, uint64_t from, uint64_t end)
{
    for (uint64_t at = from; at < end;) {
        // Bytes too few for a chunk header mean the range is not a chunk list.
        if (end - at < ChunkHeader)
            return false;
        for (uint64_t i = 0; i < 4; ++i) {
            if (data[at + i] < 0x20 || data[at + i] > 0x7E)
                return false;
        }
        const uint64_t length = LoadLittle32(data + at + 4);
        // The comparison is written as a subtraction from the remaining bytes, so that a large
        // length cannot overflow the offset.
        if (length > end - at - ChunkHeader)
            return false;
        at += ChunkHeader + length;
        // The pad byte is skipped only while bytes remain, so a list whose last odd chunk ends
        // exactly at `end` still counts. Example: from 100 to 111 with a length of 3 ends at 111
        // and is accepted.
        if ((length & 1) != 0 && at < end)
            ++at;
    }
    return true;
}

} // namespace

WavProbe ProbeWavFile(const uint8_t* data, uint64_t size)
{
    WavProbe probe;
    if (size < RiffPreamble || !BytesAre(data, "RIFF") || !BytesAre(data + 8, "WAVE"))
        return probe;
    // Other until the chunks show MPEG audio.
    probe.Kind = WavKind::Other;
    bool format = false;
    // `at` can pass `size` by the last chunk's pad byte, and the first test stops the loop before
    // the subtraction would wrap.
    for (uint64_t at = RiffPreamble; at <= size && size - at >= ChunkHeader;) {
        const uint8_t* chunk = data + at;
        const uint64_t length = LoadLittle32(chunk + 4);
        const uint64_t payload = at + ChunkHeader;
        if (BytesAre(chunk, "data")) {
            // A data chunk before any format chunk leaves the file Other.
            if (!format)
                return probe;
            probe.Kind = WavKind::Mpeg;
            probe.HeaderSize = payload;
            // By default the data runs to the end of the bytes given; this covers a length past
            // the end and bytes after the chunk that are no chunk list.
            probe.DataEnd = size;
            if (length <= size - payload) {
                const uint64_t end = payload + length;
                const uint64_t trail = end + (length & 1);
                // The data ends at or just before the last byte (its pad may be missing), so
                // nothing follows it.
                if (trail >= size) {
                    probe.DataEnd = end;
                } else if (IsChunkList(data, trail, size)) {
                    probe.DataEnd = end;
                    probe.Chunks.TrailOffset = int64_t(trail);
                    probe.Chunks.TrailSize = int64_t(size - trail);
                }
            }
            return probe;
        }
        // A chunk other than data that runs past the end leaves the file Other.
        if (length > size - payload)
            return probe;
        // Only the first format chunk is examined; any later one is passed over like other chunks.
        if (!format && BytesAre(chunk, "fmt ")) {
            // WAVEFORMAT: format tag, channels, sample rate, average bytes, block align.
            if (length < 14)
                return probe;
            // The format tag is the first two payload bytes, little-endian.
            const auto tag = uint16_t(chunk[8] | (chunk[9] << 8));
            if (tag != WavFormatMpegLayer3 && tag != WavFormatMpeg)
                return probe;
            format = true;
            probe.Chunks.FormatTag = tag;
            probe.Chunks.FormatLength = uint32_t(length);
        }
        at = payload + length + (length & 1);
    }
    return probe;
}

WavOutput PlanWavOutput(const StreamInfo& source, bool keepChunks, uint64_t audioBytes,
                        uint64_t tagBytes)
{
    WavOutput output;
    const WavChunks& chunks = source.Wav;
    // Keeping chunks needs a source that had a wrapper; otherwise the program's own header is used
    // even when it is asked for.
    output.KeepsChunks = keepChunks && source.RiffHeaderSize > 0;
    output.DataSize = audioBytes + tagBytes;
    // These defaults describe the program's own format chunk: tag 0x55 and a 30-byte payload.
    output.Chunks.FormatTag = WavFormatMpegLayer3;
    output.Chunks.FormatLength = uint32_t(OwnFormatChunk - ChunkHeader);
    if (!output.KeepsChunks) {
        output.HeaderSize = Mp3WavHeaderSize;
        return output;
    }
    output.HeaderSize = uint64_t(source.RiffHeaderSize);
    // A 0x50 format chunk keeps its length, so the header size stays as in the source.
    if (chunks.FormatTag == WavFormatMpeg) {
        // A Layer-3 format over a Layer I or II stream would be wrong: the source's stays.
        output.Chunks.FormatTag = chunks.FormatTag;
        output.Chunks.FormatLength = chunks.FormatLength;
    } else {
        // The source's format chunk is swapped for the 38-byte one of the program. Example: a
        // 70-byte header with a format length of 20 becomes 70 - 28 + 38 = 80.
        output.HeaderSize = output.HeaderSize - ChunkBytes(chunks.FormatLength) + OwnFormatChunk;
    }
    // With a trail, the tags move after the trail and out of the data chunk. The trail starts with
    // a pad byte when the audio length is odd: 1001 audio bytes and a 40-byte trail give a
    // TrailSize of 41.
    if (chunks.TrailSize > 0) {
        output.DataSize = audioBytes;
        output.TrailSize = (audioBytes & 1) + uint64_t(chunks.TrailSize);
        output.Chunks.TrailSize = chunks.TrailSize;
    }
    return output;
}

std::vector<WavHeaderPiece> WavHeaderPieces(const uint8_t* source, uint64_t sourceSize,
                                            const StreamInfo& info, const WavOutput& output,
                                            std::span<const uint8_t, Mp3WavHeaderSize> ownHeader,
                                            uint32_t sampleCount)
{
    std::vector<WavHeaderPiece> pieces;
    // Made pieces have SourceSize 0, and copied pieces of zero size are dropped, so SourceSize 0
    // always marks a Made piece.
    const auto made = [&pieces](const uint8_t* bytes, size_t count) {
        pieces.push_back({0, 0, std::vector<uint8_t>(bytes, bytes + count)});
    };
    const auto copied = [&pieces](uint64_t offset, uint64_t size) {
        if (size > 0)
            pieces.push_back({offset, size, {}});
    };
    // The 58 bytes include the data chunk's header, so they are the whole header.
    if (!output.KeepsChunks) {
        made(ownHeader.data(), ownHeader.size());
        return pieces;
    }
    uint8_t preamble[RiffPreamble];
    StoreText(preamble, "RIFF");
    Store32(preamble + 4, uint32_t(output.RiffSize()));
    StoreText(preamble + 8, "WAVE");
    made(preamble, sizeof preamble);

    // The walk of the opening, again: the chunks end where the data chunk's header starts.
    const uint64_t dataHeader = uint64_t(info.RiffHeaderSize) - ChunkHeader;
    // These checks catch a source whose bytes no longer match what ProbeWavFile found, before any
    // offset is derived from them.
    ZEFRIN_ASSERT(RiffUnit, info.RiffHeaderSize >= int64_t(RiffPreamble + ChunkHeader) &&
                                uint64_t(info.RiffHeaderSize) <= sourceSize &&
                                BytesAre(source + dataHeader, "data"));
    bool format = false;
    bool fact = false;
    uint64_t at = RiffPreamble;
    while (at < dataHeader) {
        ZEFRIN_ASSERT(RiffUnit, dataHeader - at >= ChunkHeader);
        const uint8_t* chunk = source + at;
        const uint64_t length = LoadLittle32(chunk + 4);
        const uint64_t bytes = ChunkBytes(length);
        ZEFRIN_ASSERT(RiffUnit, bytes <= dataHeader - at);
        if (!format && BytesAre(chunk, "fmt ")) {
            format = true;
            ZEFRIN_ASSERT(RiffUnit, length == info.Wav.FormatLength && length >= 14);
            // For 0x50 the first 20 source bytes are replaced by a copy in which only bytes 16 to
            // 19 (the average byte rate) come from the program's header. The rest of the chunk,
            // pad byte included, is copied from the source.
            if (info.Wav.FormatTag == WavFormatMpeg) {
                // Only the average byte rate changes with the data.
                uint8_t start[ChunkHeader + AvgBytesAt + 4];
                std::memcpy(start, chunk, ChunkHeader + AvgBytesAt);
                std::memcpy(start + ChunkHeader + AvgBytesAt, ownHeader.data() + 28, 4);
                made(start, sizeof start);
                copied(at + sizeof start, bytes - sizeof start);
            } else {
                // Any other format chunk is replaced whole by the program's 38 bytes, matching the
                // size PlanWavOutput counted.
                made(ownHeader.data() + OwnFormatAt, OwnFormatChunk);
            }
        } else if (!fact && BytesAre(chunk, "fact") && length >= 4) {
            // The length in samples: the first field of the chunk.
            fact = true;
            uint8_t start[ChunkHeader + 4];
            std::memcpy(start, chunk, ChunkHeader);
            Store32(start + ChunkHeader, sampleCount);
            made(start, sizeof start);
            copied(at + sizeof start, bytes - sizeof start);
        } else {
            // All other chunks are copied as they are, pad bytes included.
            copied(at, bytes);
        }
        at += bytes;
    }
    // The chunks must tile the range exactly up to the data chunk's header.
    ZEFRIN_ASSERT(RiffUnit, format && at == dataHeader);
    uint8_t data[ChunkHeader];
    StoreText(data, "data");
    // The new data header carries the planned DataSize, which includes the tags when no trail
    // follows.
    Store32(data + 4, uint32_t(output.DataSize));
    made(data, sizeof data);

    uint64_t total = 0;
    for (const WavHeaderPiece& piece : pieces)
        total += piece.SourceSize > 0 ? piece.SourceSize : piece.Made.size();
    // This check ties the pieces to PlanWavOutput's HeaderSize, so the header and the size figures
    // agree.
    ZEFRIN_ASSERT(RiffUnit, total == output.HeaderSize);
    return pieces;
}

void BuildMp3WavHeader(std::span<uint8_t, Mp3WavHeaderSize> out, bool stereo, uint32_t sampleRate,
                       uint64_t dataSize, uint32_t frameCount, uint32_t durationMs)
{
    ZEFRIN_ASSERT(RiffUnit, frameCount > 0);
    ZEFRIN_ASSERT(RiffUnit, durationMs > 0);
    ZEFRIN_ASSERT(RiffUnit, sampleRate > 0);
    ZEFRIN_ASSERT(RiffUnit, dataSize <= Mp3WavMaxDataSize);
    // The block size is the average frame length. Example: 417960 bytes in 1000 frames give 417.
    const auto blockSize = uint32_t(dataSize / frameCount);
    ZEFRIN_ASSERT(RiffUnit, blockSize <= 0xFFFF);

    uint8_t* h = out.data();
    StoreText(h + 0, "RIFF");
    // The RIFF length is the file behind its first 8 bytes: dataSize + 50, so 1000 data bytes give
    // 1050.
    Store32(h + 4, uint32_t(dataSize) + (Mp3WavHeaderSize - 8));
    StoreText(h + 8, "WAVE");
    StoreText(h + 12, "fmt ");
    Store32(h + 16, 30);
    Store16(h + 20, 0x0055); // MPEG Layer-3
    Store16(h + 22, stereo ? 2 : 1);
    Store32(h + 24, sampleRate);
    // The average byte rate is dataSize × 1000 / durationMs. Example: 160000 bytes over 10000 ms
    // give 16000. The assert on Mp3WavMaxDataSize keeps dataSize within 32 bits.
    Store32(h + 28, MulDiv(uint32_t(dataSize), 1000, durationMs));
    Store16(h + 32, 1);  // nBlockAlign
    Store16(h + 34, 0);  // wBitsPerSample
    Store16(h + 36, 12); // cbSize: the MPEG Layer-3 fields that follow
    Store16(h + 38, 1);  // wID: MPEG
    Store32(h + 40, 2);  // fdwFlags: padding off
    Store16(h + 44, blockSize);
    Store16(h + 46, 1); // nFramesPerBlock
    Store16(h + 48, 0); // nCodecDelay
    StoreText(h + 50, "data");
    Store32(h + 54, uint32_t(dataSize));
}

void BuildPcmFormat(std::span<uint8_t, PcmFormatSize> out, bool stereo, uint32_t sampleRate)
{
    const uint32_t channels = stereo ? 2 : 1;
    uint8_t* f = out.data();
    Store16(f + 0, 1); // PCM
    Store16(f + 2, channels);
    Store32(f + 4, sampleRate);
    // Example: 44100 Hz stereo gives 176400 bytes per second and a block align of 4.
    Store32(f + 8, sampleRate * 2 * channels);
    Store16(f + 12, 2 * channels);
    Store16(f + 14, 16);
    Store16(f + 16, 0);
}

} // namespace zefrin
