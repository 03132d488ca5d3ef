// The metadata blocks that may follow the audio (ID3v1, APE, Lyrics3 versions 1 and 2): probes
// that recognise and measure them so that the scan stops before them and the writer can copy
// or drop them. The ID3v1 record itself is read and written by Id3v1Tag.
#pragma once

#include "Id3v1Tag.h"
#include "StreamModel.h"

#include <cstddef>
#include <cstdint>

namespace zefrin {

inline constexpr uint32_t ApeFooterSize = 32;
// An APE tag is only looked for in data of at least this many bytes.
inline constexpr uint32_t ApeMinimumDataSize = 4096;
// "LYRICSBEGIN" of a version 1 tag starts less than this many bytes before "LYRICSEND": its
// lyrics are limited in length, and the search must not run through the whole audio.
inline constexpr uint32_t Lyrics3v1MaxDistance = 5100;

// Each probe examines data[0 .. size), with the tag ending exactly at data + size, and returns
// the tag's total length in bytes, or 0 when there is none. A size field that would put the
// tag's start before data[0] means there is no tag.

// Copies the last 128 bytes into info.Id3v1 whatever they are (when size >= 128), so that the
// writer can recreate a record in place; 128 when they begin with "TAG".
uint32_t ProbeId3v1(StreamInfo& info, const uint8_t* data, uint64_t size);
// An APEv1/APEv2 tag described by its 32-byte footer; sets info.ApeOffset. Its 32-bit size
// field plus a header may pass 4 GiB.
uint64_t ProbeApeTag(StreamInfo& info, const uint8_t* data, uint64_t size);
// Lyrics3 version 2 ("LYRICSBEGIN" ... six size digits "LYRICS200"); sets info.LyricsOffset.
uint32_t ProbeLyrics3v2(StreamInfo& info, const uint8_t* data, uint64_t size);
// Lyrics3 version 1 ("LYRICSBEGIN" ... "LYRICSEND"); sets info.LyricsOffset.
uint32_t ProbeLyrics3v1(StreamInfo& info, const uint8_t* data, uint64_t size);

} // namespace zefrin
