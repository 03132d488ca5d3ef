// ID3v2 and ID3v1 tags built by hand, byte by byte, so that tests know exactly what a file holds.
#pragma once

#include "support/TestSupport.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zefrin::test {

// One ID3v2 frame without flags: version 2 has 3-letter identifiers and 24-bit sizes, version
// 3 plain 32-bit sizes, version 4 synchsafe sizes.
Bytes Id3v2Frame(int version, const std::string& id, const Bytes& body);

// A tag of `version` holding `frames` (built already) and `padding` zero bytes; the header's
// size counts both.
Bytes Id3v2Tag(int version, const Bytes& frames, size_t padding = 0, uint8_t flags = 0);

// An ID3v2.3 tag of the frames given as (identifier, body).
Bytes Id3v23Tag(const std::vector<std::pair<std::string, Bytes>>& frames, size_t padding = 0);

// The body of a text frame in ISO-8859-1.
Bytes Latin1TextBody(const std::string& text);

struct Id3v1Fields
{
    std::string Title = "";
    std::string Artist = "";
    std::string Album = "";
    std::string Year = "";
    std::string Comment = "";
    uint8_t Genre = 12;
    uint8_t Fill = 0; // the byte after each field's text
};

// An ID3v1 record of 128 bytes; texts longer than their field are cut.
Bytes Id3v1Record(const Id3v1Fields& fields);

// An APEv2 tag of one item (Title "hello"), footer only.
Bytes ApeTag();

// A Lyrics3 version 2 block with an IND and a LYR field.
Bytes Lyrics3v2Block();

} // namespace zefrin::test
