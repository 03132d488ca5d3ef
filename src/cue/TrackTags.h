// The tags a split track carries, so that a player shows what the cue sheet knew: an ID3v2.3
// tag at the track's start (title, performers, album, track number, year, genre, comment and
// the source's cover picture), and an ID3v1 record at its end when a save would write one.
#pragma once

#include "CueSplitter.h"
#include "core/StreamModel.h"
#include "settings/SettingsRecord.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zefrin {

// The data of an APIC frame of version 2.3 made from the picture frame of the tag at `tag`
// (`size` bytes): an APIC of version 3 or 4, or a PIC of version 2, its description in an
// encoding version 3 knows. Empty when the tag holds no picture.
std::vector<uint8_t> CoverPictureFrame(const uint8_t* tag, uint64_t size);

// The ID3v2.3 tag of track `index` of `sheet` (no padding, no unsynchronisation): TIT2 its
// title; TPE1 its performer, else the album's; TALB the album's title; TPE2 the album's
// performer when a track of the sheet has a performer of its own; TRCK "n/total"; TYER,
// TCON and COMM from the sheet's REM DATE, GENRE and COMMENT; APIC `picture` when not empty.
// Empty texts make no frame. Each text is ISO-8859-1 when all its characters are, else
// UTF-16 with a byte-order mark.
std::vector<uint8_t> TrackId3v2Tag(const CueSheet& sheet, size_t index,
                                   const std::vector<uint8_t>& picture);

// Whether a track gets an ID3v1 record: the choice a save makes (RadioButtonID3Remove 2
// always, 1 when the source has one and its tags are kept).
bool TrackGetsId3v1(const StreamModel& model, const SettingsRecord& settings);

// The ID3v1.1 record of track `index`: title, performer (else the album's), album, year,
// comment, track number and the genre whose name REM GENRE gives, in ISO-8859-1 ('?' for what
// it lacks), then the ID3 settings' field updates as on a save.
std::array<uint8_t, 128> TrackId3v1Record(const CueSheet& sheet, size_t index,
                                          const SettingsRecord& settings,
                                          const std::string& trackName);

} // namespace zefrin
