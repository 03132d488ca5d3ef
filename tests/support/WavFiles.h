// WAV files for the tests: built chunk by chunk, read back by the tests' own chunk reader (not
// the engine's), and MPEG audio wrapped by ffmpeg as other programs wrap it.
#pragma once

#include "support/TestSupport.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zefrin::test {

struct RiffChunk
{
    std::string Id; // four letters
    Bytes Body;
    // The length the chunk's header states; the body's size when not given (a length that
    // runs past the end of the file, or a data length never filled in).
    std::optional<uint32_t> Length = std::nullopt;
};

// "RIFF", the length of what follows, "WAVE", then the chunks in order, each odd body
// followed by a pad byte (the last one too).
Bytes RiffWave(const std::vector<RiffChunk>& chunks);

// The body of a format chunk: a WAVEFORMATEX of `tag`, 2 channels, 44100 Hz, 16000 bytes a
// second, then cbSize and as many bytes of 0xEE.
Bytes WavFormatBody(uint16_t tag, uint16_t extraBytes = 12);

// A chunk as the file holds it.
struct ChunkSeen
{
    std::string Id;
    uint64_t Offset = 0; // of its header
    uint32_t Length = 0;
    Bytes Body; // as much of it as the file holds

    bool operator==(const ChunkSeen&) const = default;
};

struct RiffSeen
{
    uint32_t RiffLength = 0;
    std::vector<ChunkSeen> Chunks; // in order, up to the end of the RIFF length or the file
};

// Reads a RIFF/WAVE file by its lengths, pad bytes followed; fails the current test when the
// file is none.
RiffSeen ReadRiff(const Bytes& file);

uint32_t Little32(const Bytes& bytes, size_t at);

// The MPEG audio of `mp3` copied into a WAV file by ffmpeg (`options` are ffmpeg's output
// options, such as metadata); empty path, and a test failure, when ffmpeg fails.
std::filesystem::path WrapWithFfmpeg(const std::filesystem::path& mp3,
                                     const std::filesystem::path& wav,
                                     const std::string& options = {});

} // namespace zefrin::test
