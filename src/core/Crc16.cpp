#include "Crc16.h"

#include "BitReader.h"

#include <algorithm>
#include <array>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace zefrin {

namespace {

constexpr std::array<uint16_t, 256> BuildCrc16Table()
{
    std::array<uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        uint16_t value = uint16_t(i << 8);
        for (int step = 0; step < 8; ++step) {
            const bool out = (value & 0x8000) != 0;
            value = uint16_t(value << 1);
            if (out)
                value ^= 0x8005;
        }
        table[i] = value;
    }
    return table;
}

} // namespace

constexpr std::array<uint16_t, 256> Crc16Table = BuildCrc16Table();

namespace {

// Eight tables: the LAME CRC runs over whole files, so it takes eight bytes a step.
constexpr std::array<std::array<uint16_t, 256>, 8> BuildLameCrcTables()
{
    std::array<std::array<uint16_t, 256>, 8> tables{};
    for (unsigned i = 0; i < 256; ++i) {
        uint16_t value = uint16_t(i);
        for (int step = 0; step < 8; ++step)
            value = uint16_t((value & 1) != 0 ? (value >> 1) ^ 0xA001 : value >> 1);
        tables[0][i] = value;
    }
    for (size_t t = 1; t < 8; ++t) {
        for (unsigned i = 0; i < 256; ++i) {
            const uint16_t previous = tables[t - 1][i];
            tables[t][i] = uint16_t((previous >> 8) ^ tables[0][previous & 0xFF]);
        }
    }
    return tables;
}

constexpr auto LameCrcTables = BuildLameCrcTables();

} // namespace

uint16_t LameCrc16Table(const uint8_t* bytes, size_t count, uint16_t crc)
{
    const auto& t = LameCrcTables;
    while (count >= 8) {
        const uint16_t low = uint16_t(crc ^ (bytes[0] | (bytes[1] << 8)));
        crc = uint16_t(t[7][low & 0xFF] ^ t[6][low >> 8] ^ t[5][bytes[2]] ^ t[4][bytes[3]] ^
                       t[3][bytes[4]] ^ t[2][bytes[5]] ^ t[1][bytes[6]] ^ t[0][bytes[7]]);
        bytes += 8;
        count -= 8;
    }
    for (; count > 0; --count, ++bytes)
        crc = uint16_t((crc >> 8) ^ t[0][(crc ^ *bytes) & 0xFF]);
    return crc;
}

#if defined(__x86_64__) || defined(__i386__)

namespace {

// x^n mod P for the CRC's polynomial P = x^16 + x^15 + x^2 + 1, bit d holding x^d.
constexpr uint32_t PowerOfXModP(unsigned n)
{
    uint32_t value = 1;
    for (unsigned i = 0; i < n; ++i) {
        value <<= 1;
        if ((value & 0x10000) != 0)
            value ^= 0x18005;
    }
    return value;
}

// A reflected register holds x^d at bit 63 - d of a quadword (byte 0, bit 0 is the highest
// power). The carry-less product of two such quadwords lands one bit short of the reflected
// 128-bit product, so every constant carries one power of x less.
constexpr uint64_t Reflected(uint32_t polynomial)
{
    uint64_t value = 0;
    for (unsigned d = 0; d < 16; ++d) {
        if ((polynomial >> d) & 1)
            value |= uint64_t(1) << (63 - d);
    }
    return value;
}

// Constants that carry a 128-bit block `distance` bits further: its first quadword is worth
// x^(distance + 64), its second x^distance.
struct FoldConstants
{
    uint64_t First;
    uint64_t Second;
};

constexpr FoldConstants FoldOver(unsigned distance)
{
    return {Reflected(PowerOfXModP(distance + 63)), Reflected(PowerOfXModP(distance - 1))};
}

constexpr FoldConstants FoldBy128 = FoldOver(128);
constexpr FoldConstants FoldBy1024 = FoldOver(1024);

__attribute__((target("pclmul,sse2"))) inline __m128i Fold(__m128i block, __m128i constants,
                                                           __m128i next)
{
    const __m128i first = _mm_clmulepi64_si128(block, constants, 0x00);
    const __m128i second = _mm_clmulepi64_si128(block, constants, 0x11);
    return _mm_xor_si128(_mm_xor_si128(first, second), next);
}

__attribute__((target("pclmul,sse2"))) inline __m128i Load(const uint8_t* bytes)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}

} // namespace

// The message is carried forwards as a 128-bit block whose polynomial is congruent to all
// that was read so far: multiplying a block by x^128 (or x^1024 for eight blocks at once) and
// reducing each quadword's product by a 16-bit constant keeps it below 128 bits. What is left
// at the end goes through the table version, whose register starts at 0 over the block.
__attribute__((target("pclmul,sse2"))) uint16_t LameCrc16Folded(const uint8_t* bytes, size_t count,
                                                                uint16_t crc)
{
    if (count < 128)
        return LameCrc16Table(bytes, count, crc);
    const __m128i by128 = _mm_set_epi64x(int64_t(FoldBy128.Second), int64_t(FoldBy128.First));
    const __m128i by1024 = _mm_set_epi64x(int64_t(FoldBy1024.Second), int64_t(FoldBy1024.First));
    // Eight blocks in flight hide the multiplier's latency. The register's start value is the
    // same as XORing it into the first two bytes.
    __m128i x[8];
    for (int i = 0; i < 8; ++i)
        x[i] = Load(bytes + 16 * i);
    x[0] = _mm_xor_si128(x[0], _mm_cvtsi32_si128(crc));
    bytes += 128;
    count -= 128;
    while (count >= 128) {
        for (int i = 0; i < 8; ++i)
            x[i] = Fold(x[i], by1024, Load(bytes + 16 * i));
        bytes += 128;
        count -= 128;
    }
    __m128i a = x[0];
    for (int i = 1; i < 8; ++i)
        a = Fold(a, by128, x[i]);
    while (count >= 16) {
        a = Fold(a, by128, Load(bytes));
        bytes += 16;
        count -= 16;
    }
    alignas(16) uint8_t block[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(block), a);
    return LameCrc16Table(bytes, count, LameCrc16Table(block, sizeof block, 0));
}

bool LameCrc16CanFold()
{
    static const bool supported = __builtin_cpu_supports("pclmul") != 0;
    return supported;
}

#else

uint16_t LameCrc16Folded(const uint8_t* bytes, size_t count, uint16_t crc)
{
    return LameCrc16Table(bytes, count, crc);
}

bool LameCrc16CanFold()
{
    return false;
}

#endif

uint16_t LameCrc16(const uint8_t* bytes, size_t count, uint16_t crc)
{
    if (count >= 128 && LameCrc16CanFold())
        return LameCrc16Folded(bytes, count, crc);
    return LameCrc16Table(bytes, count, crc);
}

void Crc16Update(const uint8_t* bytes, uint32_t count, uint16_t& crc)
{
    for (uint32_t i = 0; i < count; ++i)
        crc = uint16_t((crc << 8) ^ Crc16Table[((crc >> 8) ^ bytes[i]) & 0xFF]);
}

namespace {

void Crc16UpdateBits(const uint8_t* bytes, uint32_t bits, uint16_t& crc)
{
    Crc16Update(bytes, bits / 8, crc);
    if (bits % 8 == 0)
        return;
    const uint8_t last = bytes[bits / 8];
    for (uint32_t i = 0; i < bits % 8; ++i) {
        const bool bit = (last >> (7 - i)) & 1;
        const bool top = (crc & 0x8000) != 0;
        crc = uint16_t(crc << 1);
        if (top != bit)
            crc ^= 0x8005;
    }
}

// Bits of a Layer I or II frame that its CRC protects, counted from offset 6: the bit
// allocation and, for Layer II, the scale-factor selection of every allocated subband.
uint32_t ProtectedBitsLayerIorII(const FrameHeader& header, const uint8_t* frame, uint32_t limit)
{
    const uint32_t channels = header.ChannelMode == ChannelModeMono ? 1 : 2;
    const uint32_t modeExtension = (header.Raw >> 28) & 3;
    const uint8_t* p = frame + 6;
    if (header.Layer == LayerI) {
        uint32_t bound = header.ChannelMode == 1 ? 4 * (modeExtension + 1) : 32;
        if (channels == 1)
            bound = 32;
        // A frame too short for its own allocation (stereo at 32 kbit/s) is protected up to
        // its end, not read past it.
        return std::min(limit, 4 * (bound * channels + (32 - bound)));
    }
    // Layer II: the allocation table follows from the version, rate and bitrate per channel.
    int table;
    const uint32_t perChannel = header.Bitrate / channels;
    if (header.Version != VersionMpeg1)
        table = 4;
    else if ((header.SampleRate == 48000 && perChannel >= 56) ||
             (perChannel >= 56 && perChannel <= 80))
        table = 0;
    else if (header.SampleRate != 48000 && perChannel >= 96)
        table = 1;
    else if (header.SampleRate != 32000 && perChannel <= 48)
        table = 2;
    else
        table = 3;
    static const uint32_t SubbandLimit[5] = {27, 30, 8, 12, 30};
    const auto allocationBits = [table](uint32_t sb) -> uint32_t {
        if (table <= 1)
            return sb <= 10 ? 4 : (sb <= 22 ? 3 : 2);
        if (table <= 3)
            return sb <= 1 ? 4 : 3;
        return sb <= 3 ? 4 : (sb <= 10 ? 3 : 2);
    };
    const uint32_t limitSb = SubbandLimit[table];
    uint32_t bound = header.ChannelMode == 1 ? 4 * (modeExtension + 1) : limitSb;
    if (channels == 1 || bound > limitSb)
        bound = limitSb;
    uint32_t bit = 0;
    uint32_t allocated = 0;
    for (uint32_t sb = 0; sb < limitSb; ++sb) {
        const uint32_t n = allocationBits(sb);
        const uint32_t reads = sb < bound ? channels : 1;
        for (uint32_t ch = 0; ch < reads; ++ch) {
            if (bit + n > limit)
                return limit;
            if (ReadBits(p, limit / 8, bit, n) != 0)
                allocated += sb < bound ? 1 : channels;
            bit += n;
        }
    }
    return std::min(limit, bit + 2 * allocated);
}

} // namespace

uint16_t FrameCrc(const FrameHeader& header, const uint8_t* frame)
{
    uint16_t crc = 0xFFFF;
    Crc16Update(frame + 2, 2, crc);
    if (header.Layer == LayerIII) {
        Crc16Update(frame + 6, SideInfoSizeTable[header.Version & 3][header.ChannelMode & 3], crc);
    } else {
        // Layers I and II protect their bit allocation, not a side information; the bits
        // never reach past the frame.
        const uint32_t limit = header.FrameLength > 6 ? (header.FrameLength - 6) * 8 : 0;
        Crc16UpdateBits(frame + 6, ProtectedBitsLayerIorII(header, frame, limit), crc);
    }
    return uint16_t((crc >> 8) | (crc << 8));
}

} // namespace zefrin
