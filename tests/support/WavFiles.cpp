/*
 * Builds RIFF/WAVE files chunk by chunk, with lengths that can be stated falsely on purpose, and
 * reads them back by their stated lengths for comparison. ReadRiff relies on Little32 for every
 * length it reads. WrapWithFfmpeg puts existing MPEG frames into a WAV container through an
 * outside program.
 */
#include "WavFiles.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace zefrin::test {

namespace {

void Put16(Bytes& out, uint32_t value)
{
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

void Put32(Bytes& out, uint32_t value)
{
    Put16(out, value);
    Put16(out, value >> 16);
}

void PutText(Bytes& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
}

} // namespace

Bytes RiffWave(const std::vector<RiffChunk>& chunks)
{
    Bytes body;
    PutText(body, "WAVE");
    for (const RiffChunk& chunk : chunks) {
        PutText(body, chunk.Id);
        // A stated Length replaces the body's real size only in the header; the bytes written are
        // always the whole body.
        Put32(body, chunk.Length.value_or(uint32_t(chunk.Body.size())));
        Append(body, chunk.Body);
        // The pad byte keeps the next chunk at an even offset; it is not counted in the chunk's
        // length, but it is counted in the RIFF length.
        if (chunk.Body.size() % 2 != 0)
            body.push_back(0);
    }
    Bytes file;
    PutText(file, "RIFF");
    // The RIFF length counts "WAVE" and all chunks. A single 3-byte data chunk gives 4 + 8 + 3 + 1
    // = 16, so the file is 24 bytes.
    Put32(file, uint32_t(body.size()));
    Append(file, body);
    return file;
}

Bytes WavFormatBody(uint16_t tag, uint16_t extraBytes)
{
    Bytes body;
    Put16(body, tag);
    Put16(body, 2);
    Put32(body, 44100);
    Put32(body, 16000);
    Put16(body, 1);
    Put16(body, 0);
    Put16(body, extraBytes);
    body.resize(body.size() + extraBytes, 0xEE);
    return body;
}

uint32_t Little32(const Bytes& bytes, size_t at)
{
    // at() throws std::out_of_range when fewer than four bytes remain after `at`.
    return uint32_t(bytes.at(at)) | (uint32_t(bytes.at(at + 1)) << 8) |
           (uint32_t(bytes.at(at + 2)) << 16) | (uint32_t(bytes.at(at + 3)) << 24);
}

RiffSeen ReadRiff(const Bytes& file)
{
    RiffSeen seen;
    if (file.size() < 12 || std::string(file.begin(), file.begin() + 4) != "RIFF" ||
        std::string(file.begin() + 8, file.begin() + 12) != "WAVE") {
        ADD_FAILURE() << "no RIFF/WAVE file";
        return seen;
    }
    seen.RiffLength = Little32(file, 4);
    // Reading stops at whichever comes first: the end of the file or the end given by the RIFF
    // length.
    const uint64_t end = std::min<uint64_t>(file.size(), uint64_t(seen.RiffLength) + 8);
    for (uint64_t at = 12; at + 8 <= end;) {
        ChunkSeen chunk;
        chunk.Id.assign(file.begin() + long(at), file.begin() + long(at) + 4);
        chunk.Offset = at;
        chunk.Length = Little32(file, size_t(at + 4));
        // A body whose length runs past the file is cut at the file's end.
        const uint64_t bodyEnd = std::min<uint64_t>(at + 8 + chunk.Length, file.size());
        chunk.Body.assign(file.begin() + long(at + 8), file.begin() + long(bodyEnd));
        seen.Chunks.push_back(chunk);
        // An odd length skips the pad byte; a 3-byte chunk at 12 is followed by the next header at
        // 24.
        at += 8 + uint64_t(chunk.Length) + (chunk.Length & 1);
    }
    return seen;
}

std::filesystem::path WrapWithFfmpeg(const std::filesystem::path& mp3,
                                     const std::filesystem::path& wav, const std::string& options)
{
    const CommandResult r =
        RunCommand("ffmpeg -v error -y -i " + ShellQuote(mp3.string()) + " -c:a copy " + options +
                   " -f wav " + ShellQuote(wav.string()));
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    if (r.ExitCode != 0)
        return {};
    return wav;
}

} // namespace zefrin::test
