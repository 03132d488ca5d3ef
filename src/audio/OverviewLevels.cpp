#include "OverviewLevels.h"

#include "core/BitReader.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace zefrin {

namespace {

// global_gain of unit scale: a spectral value v decodes to v^(4/3) x 2^((gain - 210) / 4).
constexpr double GainReferenceStep = 210.0;
// A full-scale sine in one subband has scale factor 1 (index 3) and a mean square 3 dB down;
// the subbands next to it hold part of its energy too.
constexpr double LayerIorIIOffsetDb = -6.0;

float PowerToDb(double power)
{
    if (!(power > 0.0))
        return SilentDb;
    return float(std::max(10.0 * std::log10(power), double(SilentDb)));
}

// The largest value each Huffman table of Layer III codes (ISO/IEC 11172-3, table B.7): 15
// plus the escape range for the tables with linbits; 0 for the unused tables 4 and 14.
constexpr uint16_t TableLargestValue[32] = {0,    1,    2,  2,  0,  3,   3,   5,   5,    5,   7,
                                            7,    7,    15, 0,  15, 16,  18,  22,  30,   78,  270,
                                            1038, 8206, 30, 46, 78, 142, 270, 526, 2062, 8206};

// 2^((gain - 210) / 2) for every global_gain: the square of its scale.
const std::array<double, 256> GainPower = [] {
    std::array<double, 256> table{};
    for (size_t gain = 0; gain < table.size(); ++gain)
        table[gain] = std::exp2((double(gain) - GainReferenceStep) / 2.0);
    return table;
}();

// The square of each table's largest value after the power 4/3 (1 for the tables of zeros).
const std::array<double, 32> TablePower = [] {
    std::array<double, 32> table{};
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = std::pow(double(std::max<uint16_t>(TableLargestValue[i], 1)), 8.0 / 3.0);
    return table;
}();

// Layer III side information, bits from the first byte after the header:
//   MPEG-1: main_data_begin 9, private 5 (mono) or 3, scfsi 4 per channel, then for each of
//           2 granules and each channel 59 bits;
//   MPEG-2 and 2.5: main_data_begin 8, private 1 (mono) or 2, then for each channel 63 bits.
// Each granule-and-channel block: part2_3_length 12, big_values 9, global_gain 8,
// scalefac_compress 4 (MPEG-1) or 9, window_switching_flag 1, then with the flag block_type 2,
// mixed_block_flag 1 and two table_select of 5, without it three table_select of 5.
// The loudest spectral value of a granule is at most the largest value of the Huffman tables
// its regions use, scaled by 2^((global_gain - 210) / 4) after the power 4/3.
double LayerIIIPower(const FrameHeader& reference, const uint8_t* side, uint32_t available)
{
    const bool mpeg1 = reference.Version == VersionMpeg1;
    const uint32_t channels = reference.ChannelMode == ChannelModeMono ? 1 : 2;
    const uint32_t granules = mpeg1 ? 2 : 1;
    uint32_t bit = mpeg1 ? 9 + (channels == 1 ? 5 : 3) + 4 * channels : 8 + (channels == 1 ? 1 : 2);
    const uint32_t stride = mpeg1 ? 59 : 63;
    const uint32_t compressBits = mpeg1 ? 4 : 9;
    double power = 0.0;
    for (uint32_t n = 0; n < granules * channels; ++n, bit += stride) {
        const uint32_t part23 = ReadBits(side, available, bit, 12);
        const uint32_t bigValues = ReadBits(side, available, bit + 12, 9);
        const uint32_t gain = ReadBits(side, available, bit + 21, 8);
        if (part23 == 0 || bigValues == 0)
            continue; // no spectral value above 1 is coded
        uint32_t at = bit + 29 + compressBits;
        const bool windowSwitching = ReadBits(side, available, at, 1) != 0;
        at += windowSwitching ? 4 : 1;
        // The power (largest^(4/3) x 2^((gain - 210) / 4))^2, from tables: a long file has
        // hundreds of thousands of granules, and the opening waits for them.
        double largest = 1.0;
        for (uint32_t region = 0; region < (windowSwitching ? 2u : 3u); ++region)
            largest = std::max(largest, TablePower[ReadBits(side, available, at + 5 * region, 5)]);
        power += GainPower[gain] * largest;
    }
    return power / double(granules * channels);
}

// Layer II bit allocation: the table follows from the version, the rate and the bitrate per
// channel (ISO/IEC 11172-3, table B.2; 13818-3 for the lower rates).
int LayerIITable(const FrameHeader& header, uint32_t channels)
{
    const uint32_t perChannel = header.Bitrate / channels;
    if (header.Version != VersionMpeg1)
        return 4;
    if ((header.SampleRate == 48000 && perChannel >= 56) || (perChannel >= 56 && perChannel <= 80))
        return 0;
    if (header.SampleRate != 48000 && perChannel >= 96)
        return 1;
    if (header.SampleRate != 32000 && perChannel <= 48)
        return 2;
    return 3;
}

uint32_t LayerIIAllocationBits(int table, uint32_t sb)
{
    if (table <= 1)
        return sb <= 10 ? 4 : (sb <= 22 ? 3 : 2);
    if (table <= 3)
        return sb <= 1 ? 4 : 3;
    return sb <= 3 ? 4 : (sb <= 10 ? 3 : 2);
}

// Layers I and II: the bit allocation of every subband (one for both channels above the
// joint-stereo bound), for Layer II the scale-factor selection of each allocated one, then the
// scale factors (6 bits; index i scales by 2^(1 - i/3)). The loudest subband gives the level.
double LayerIorIIPower(const FrameHeader& reference, const uint8_t* frame, uint32_t length)
{
    const uint32_t channels = reference.ChannelMode == ChannelModeMono ? 1 : 2;
    const uint32_t modeExtension = (LoadHeaderWord(frame) >> 28) & 3;
    const uint8_t* p = frame + reference.HeaderSize;
    const uint32_t available = length - reference.HeaderSize;
    const bool layerI = reference.Layer == LayerI;
    const int table = layerI ? 0 : LayerIITable(reference, channels);
    static const uint32_t SubbandLimit[5] = {27, 30, 8, 12, 30};
    const uint32_t limit = layerI ? 32 : SubbandLimit[table];
    uint32_t bound = reference.ChannelMode == 1 ? 4 * (modeExtension + 1) : limit;
    if (channels == 1 || bound > limit)
        bound = limit;

    bool allocated[32][2] = {};
    uint32_t bit = 0;
    for (uint32_t sb = 0; sb < limit; ++sb) {
        const uint32_t n = layerI ? 4 : LayerIIAllocationBits(table, sb);
        if (sb < bound) {
            for (uint32_t ch = 0; ch < channels; ++ch, bit += n)
                allocated[sb][ch] = ReadBits(p, available, bit, n) != 0;
        } else {
            const bool a = ReadBits(p, available, bit, n) != 0;
            bit += n;
            allocated[sb][0] = allocated[sb][1] = a;
        }
    }
    // Scale-factor counts per subband and channel: Layer I one; Layer II by its selection.
    uint8_t count[32][2] = {};
    for (uint32_t sb = 0; sb < limit; ++sb) {
        for (uint32_t ch = 0; ch < channels; ++ch) {
            if (!allocated[sb][ch])
                continue;
            if (layerI) {
                count[sb][ch] = 1;
            } else {
                static const uint8_t BySelection[4] = {3, 2, 1, 2};
                count[sb][ch] = BySelection[ReadBits(p, available, bit, 2)];
                bit += 2;
            }
        }
    }
    int loudest = 64; // the smallest index found: the largest scale factor
    for (uint32_t sb = 0; sb < limit; ++sb) {
        for (uint32_t ch = 0; ch < channels; ++ch) {
            for (uint32_t k = 0; k < count[sb][ch]; ++k, bit += 6) {
                if (bit + 6 > available * 8)
                    break;
                loudest = std::min(loudest, int(ReadBits(p, available, bit, 6)));
            }
        }
    }
    if (loudest == 64)
        return 0.0;
    const double db = 20.0 * std::log10(2.0) * (1.0 - loudest / 3.0) + LayerIorIIOffsetDb;
    return std::pow(10.0, db / 10.0);
}

} // namespace

float EstimateFrameDb(const FrameHeader& reference, const uint8_t* frame, uint32_t length)
{
    if (length < reference.HeaderSize + 4)
        return SilentDb;
    if (reference.Layer == LayerIII) {
        const uint32_t sideSize =
            SideInfoSizeTable[reference.Version & 3][reference.ChannelMode & 3];
        if (length < reference.HeaderSize + sideSize)
            return SilentDb;
        return PowerToDb(LayerIIIPower(reference, frame + reference.HeaderSize, sideSize));
    }
    return PowerToDb(LayerIorIIPower(reference, frame, length));
}

float LevelToDb(int32_t level, const FrameHeader& reference)
{
    if (level <= 0)
        return SilentDb;
    // Both scales are the true sum of squares >> 20; full scale is 2^30 per sample.
    const uint32_t channels = reference.ChannelMode == ChannelModeMono ? 1 : 2;
    const double samples = double(SamplesPerFrame(reference)) * channels;
    return PowerToDb(double(level) / (samples * 1024.0));
}

int32_t LevelOfSamples(const int16_t* samples, uint32_t count, const FrameHeader& reference)
{
    uint64_t sum = 0;
    for (uint32_t i = 0; i < count; ++i)
        sum += uint64_t(int64_t(samples[i]) * samples[i]);
    return int32_t(sum >> (reference.Layer == LayerIII ? 16 : 20));
}

double ScaleHeight(float db)
{
    return std::clamp((double(db) + OverviewRangeDb) / OverviewRangeDb, 0.0, 1.0);
}

FrameSpan ColumnFrames(int x, int width, FrameSpan shown)
{
    if (width <= 0 || shown.Count <= 0)
        return {shown.First, 0};
    const int64_t column = std::clamp(x, 0, width - 1);
    const int32_t first = int32_t(column * shown.Count / width);
    const int32_t end = std::max(first + 1, int32_t((column + 1) * shown.Count / width));
    return {shown.First + first, end - first};
}

int32_t FrameAtColumn(int x, int width, int32_t frameCount)
{
    return ColumnFrames(x, width, {0, frameCount}).First;
}

int ColumnOfFrame(int32_t frame, int width, int32_t frameCount)
{
    if (width <= 0 || frameCount <= 0)
        return 0;
    // The first column whose span starts at or after `frame`: ceil(frame * width / count).
    const int64_t f = std::clamp<int64_t>(frame, 0, frameCount);
    return int((f * width + frameCount - 1) / frameCount);
}

void OverviewLevels::Estimate(const StreamModel& model, const uint8_t* view, uint64_t size)
{
    const int32_t count = std::max(model.Info.FrameCount, 0);
    m_reference = model.Info.Reference;
    m_db.assign(size_t(count), SilentDb);
    m_decoded.assign(size_t(count), 0);
    m_decodedCount = 0;
    for (int32_t i = 0; i < count; ++i) {
        const FrameRecord& record = model.Frames[uint32_t(i)];
        if (record.Offset + record.Length <= size)
            m_db[size_t(i)] = EstimateFrameDb(m_reference, view + record.Offset, record.Length);
    }
}

void OverviewLevels::TakeAnalysedLevels(const StreamModel& model, int32_t first, int32_t end)
{
    const int32_t last = std::min(end, FrameCount());
    for (int32_t i = std::max(first, 0); i < last; ++i)
        SetDecoded(i, LevelToDb(model.Frames[uint32_t(i)].Level, m_reference));
}

void OverviewLevels::SetDecoded(int32_t frame, float db)
{
    if (frame < 0 || frame >= FrameCount())
        return;
    m_db[size_t(frame)] = db;
    if (m_decoded[size_t(frame)] == 0) {
        m_decoded[size_t(frame)] = 1;
        ++m_decodedCount;
    }
}

void OverviewLevels::Clear()
{
    m_db.clear();
    m_decoded.clear();
    m_decodedCount = 0;
}

std::vector<float> OverviewLevels::Columns(int width) const
{
    std::vector<float> columns(size_t(std::max(width, 0)), SilentDb);
    const int32_t count = FrameCount();
    if (count == 0)
        return columns;
    for (int x = 0; x < width; ++x) {
        const FrameSpan frames = ColumnFrames(x, width, {0, count});
        float loudest = SilentDb;
        for (int32_t i = frames.First; i < frames.End(); ++i)
            loudest = std::max(loudest, m_db[size_t(i)]);
        columns[size_t(x)] = loudest;
    }
    return columns;
}

} // namespace zefrin
