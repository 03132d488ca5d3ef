#include "VolumeAnalysis.h"

#include "core/Crc16.h"
#include "core/Errors.h"
#include "core/Progress.h"
#include "core/SourceFile.h"
#include "edit/GainChange.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>

namespace zefrin {

namespace {

// No MPEG audio frame the header tables allow is longer than 2881 bytes (Layer II at 160
// kbit/s and 8 kHz, padded); a longer record is damage and stops the run.
constexpr uint32_t InputBufferSize = 4096;
// The frames are read from the file in blocks of this size: one system call for many frames.
constexpr uint32_t ReadBlockSize = 65536;
constexpr uint32_t OutputBufferSize = 32768;
constexpr uint32_t OutputBufferSamples = OutputBufferSize / 2;

// Full scale with a margin of about 0.05 dB.
constexpr double AmplificationCeiling = 32957.0;

// Level is the sum of squares >> 16 of the attenuated decode. Layer I and II frames have no
// global gain to lower, so they are decoded as stored and their sum is divided by the
// square of the attenuation (4 x 4) as well, to keep one scale for every layer.
constexpr int LevelShiftAttenuated = 16;
constexpr int LevelShiftUnattenuated = 20;

std::string ConvertFailureText(uint32_t status, const MessageTexts& texts)
{
    char code[16];
    std::snprintf(code, sizeof code, "0x%04X", status);
    return FormatText(texts.AcmStreamConvertFailed, {code});
}

} // namespace

void AnalyseVolume(StreamModel& model, const EngineContext& context, FrameDecoder& decoder,
                   const std::string& fileName, int firstFrame, int endFrame, bool levelsOnly,
                   NormalisationResult* result)
{
    const FrameHeader& reference = model.Info.Reference;
    const bool layerIII = reference.Layer == LayerIII;
    const int levelShift = layerIII ? LevelShiftAttenuated : LevelShiftUnattenuated;

    // Spin boxes without a valid value give -1; the table has no entries before 0 or past
    // the stream.
    const int frameLimit = std::clamp(model.Info.FrameCount, 0, int(model.Frames.Capacity()));
    const int first = std::clamp(firstFrame, 0, frameLimit);
    const int end = std::clamp(endFrame, first, frameLimit);
    const auto count = uint32_t(end - first);

    auto input = std::make_unique<uint8_t[]>(InputBufferSize);
    auto block = std::make_unique<uint8_t[]>(ReadBlockSize);
    auto output = std::make_unique<int16_t[]>(OutputBufferSamples);
    // Levels alone need no amplitude statistics.
    std::unique_ptr<AmplitudeHistogram> histogram;
    if (!levelsOnly)
        histogram = std::make_unique<AmplitudeHistogram>();
    uint64_t sampleTotal = 0;
    int64_t highestLevel = 0;
    int32_t conversionErrors = 0;

    int handle = -1;
    std::optional<BusyScope> busy;
    const auto release = [&] {
        if (handle >= 0)
            CloseFile(handle);
        handle = -1;
        busy.reset();
    };

    try {
        decoder.Open(reference.SampleRate, reference.ChannelMode == ChannelModeMono ? 1 : 2,
                     context.Texts);
        const bool showProgress = count >= 1000;
        if (showProgress) {
            SetProgressTotal(model, count);
            ShowProgress(model, context.Pump, 0);
        }
        // The file is read again by its name: it may have gone or changed since its opening.
        struct stat st
        {
        };
        handle = OpenRegularFile(fileName, false,
                                 context.Texts.MessageStrings[MessageStringOpenFailed] + " \"" +
                                     fileName + "\"",
                                 context.Texts, &st);
        busy.emplace(model);

        uint8_t* const frame = input.get();
        // The block holds the bytes from blockStart on; frames mostly follow each other, so
        // one read serves many of them.
        int64_t blockStart = 0;
        uint32_t blockSize = 0;
        for (int i = first; i < end; ++i) {
            FrameRecord& record = model.Frames[uint32_t(i)];
            ZEFRIN_ASSERT("UnitMain", record.Length <= InputBufferSize &&
                                          (record.HeaderSize == 4 || record.HeaderSize == 6));
            const auto offset = int64_t(record.Offset);
            if (offset < blockStart || offset + record.Length > blockStart + blockSize) {
                blockStart = offset;
                blockSize = ReadAt(handle, offset, block.get(), ReadBlockSize, context.Texts);
                // Every frame read was there when the file was analysed.
                if (blockSize < record.Length)
                    throw Error(context.Texts.FileChanged);
            }
            std::copy_n(block.get() + (offset - blockStart), record.Length, frame);

            // Only Layer III has global gains; the same bits of a Layer I or II frame are
            // allocation and scale data that must not change.
            if (layerIII) {
                ApplyGainChange(reference, frame + record.HeaderSize, -AnalysisGainOffset);
                FrameHeader own;
                if ((frame[1] & 1) == 0 && DecodeFrameHeader(own, LoadHeaderWord(frame)))
                    StoreFrameCrc(frame, FrameCrc(own, frame));
            }

            uint32_t sourceUsed = 0;
            uint32_t destUsed = 0;
            const uint32_t status =
                decoder.Convert(frame, record.Length, reinterpret_cast<uint8_t*>(output.get()),
                                OutputBufferSize, &sourceUsed, &destUsed);
            if (status == FrameDecoder::ConvertImpossible)
                ++conversionErrors;
            else if (status != FrameDecoder::ConvertOk)
                throw Error(ConvertFailureText(status, context.Texts));
            ZEFRIN_ASSERT("UnitMain", sourceUsed == record.Length);

            const uint32_t n = std::min(destUsed / 2, OutputBufferSamples);
            sampleTotal += n;
            uint64_t sum = 0;
            if (histogram) {
                for (uint32_t j = 0; j < n; ++j) {
                    const int s = output[j];
                    ++(*histogram)[uint32_t(s < 0 ? -s : s)];
                    sum += uint64_t(int64_t(s) * s);
                }
            } else {
                for (uint32_t j = 0; j < n; ++j)
                    sum += uint64_t(int64_t(output[j]) * output[j]);
            }
            // The sum is the frame's own: at most 16384 x 2^30, so Level stays below 2^28.
            record.Level = int32_t(sum >> levelShift);
            highestLevel = std::max<int64_t>(highestLevel, record.Level);

            if (showProgress)
                ShowFrameProgress(model, context.Pump, uint32_t(i - first));
            if (i % 128 == 127)
                context.Pump.ProcessMessages();
            if (model.StopRequested)
                throw Error(context.Texts.StoppedAtUserRequest);
        }
        if (showProgress)
            ShowProgress(model, context.Pump, count);
    } catch (...) {
        release();
        decoder.Close(); // the first failure is the one to report
        throw;
    }
    release();
    if (decoder.Close() != 0)
        throw Error(context.Texts.AcmStreamCloseFailed);

    if (levelsOnly)
        return;

    // The amplification can only be applied to Layer III, so other layers get no figure.
    if (!layerIII || (*histogram)[0] == sampleTotal || highestLevel == 0) {
        throw Error(layerIII ? context.Texts.VolumeNotDecoded : context.Texts.VolumeNeedsLayerIII);
    }
    if (conversionErrors >= 2)
        throw Error(context.Texts.CodecTroubleDecoding);

    if (result != nullptr) {
        *result = ComputeNormalisation(*histogram, sampleTotal, context.Settings);
        result->ConversionErrors = conversionErrors;
    }
}

NormalisationResult ComputeNormalisation(const AmplitudeHistogram& histogram, uint64_t sampleTotal,
                                         const SettingsRecord& settings)
{
    // Both are list indices that the settings layer keeps within their lists; neither indexes
    // a table here, so a record built by hand with others gives odd figures, not a fault.
    const int k = settings.ComboBoxNormalizeClippingThreshold;
    const int t = settings.ComboBoxNormlizeAt;

    NormalisationResult normalisation;
    normalisation.PeakAmplitude = PeakAmplitude(histogram, sampleTotal, k);
    normalisation.Gain = NormalisationGain(normalisation.PeakAmplitude, t);
    if (normalisation.Gain < 0 && settings.CheckBoxNormalizationIncOnly != 0) {
        normalisation.PanelVolumeMax = "-0dB";
        normalisation.AmplificationPosition = 0;
        normalisation.MarkerMoved = false;
    } else {
        normalisation.PanelVolumeMax = FormatNormalisationGain(normalisation.Gain);
        normalisation.AmplificationPosition = AmplificationStep(normalisation.PeakAmplitude, t);
        normalisation.MarkerMoved = true;
    }
    return normalisation;
}

uint32_t PeakAmplitude(const AmplitudeHistogram& histogram, uint64_t sampleTotal, int k)
{
    if (sampleTotal == 0)
        return 0;
    if (k <= 0) {
        for (uint32_t a = 32769; a-- > 0;) {
            if (histogram[a] != 0)
                return a + 1;
        }
        return 0;
    }
    // c x 1000 / total >= k, truncating, without the product overflowing.
    using Wide = unsigned __int128;
    uint64_t c = 0;
    for (uint32_t a = 32769; a-- > 0;) {
        c += histogram[a];
        if (Wide(c) * 1000 >= Wide(uint64_t(k)) * sampleTotal)
            return a + 1;
    }
    return 1;
}

double NormalisationGain(uint32_t peak, int target)
{
    return -(20.0 * std::log10(double(peak) / 32768.0) + 1.5 * AnalysisGainOffset) - 3.0 * target;
}

std::string FormatNormalisationGain(double gain)
{
    char text[32];
    std::snprintf(text, sizeof text, gain >= 0 ? "+%.1fdB" : "%.1fdB", gain);
    return text;
}

int AmplificationStep(uint32_t peak, int target)
{
    for (int p = 8; p > -8; --p) {
        if (double(peak) * std::exp2((p + AnalysisGainOffset + 2 * target) / 4.0) <
            AmplificationCeiling)
            return p;
    }
    return -8;
}

int NormalisationMarkerLeft(int barLeft, int barWidth, int pixelsPerInch, int position)
{
    const auto dpi = uint32_t(pixelsPerInch);
    return barLeft + int(MulDiv(11, dpi, 96)) +
           ((barWidth - int(MulDiv(24, dpi, 96))) * (position + 8)) / 16;
}

} // namespace zefrin
