// What zefrin-cli check finds wrong with a file, from the stream model an opening left: the
// facts the window shows on its Advanced info pages (missing frame headers, bad CRCs, an
// incomplete last frame, an abrupt ending), the bytes that lie between the tags and the audio,
// and the counts of a "Xing", "Info" or "VBRI" header that no longer match the stream.
#pragma once

#include "core/MessageTexts.h"
#include "core/StreamModel.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace zefrin {

// Damage makes check fail; a notice is something a sound file may well have on purpose (every
// track of a gapless album ends abruptly) and fails it only with --strict.
enum class ProblemKind { Damage, Notice };

struct FileProblem
{
    ProblemKind Kind = ProblemKind::Damage;
    const char* Name = ""; // for scripts: "MissingFrameHeaders"
    std::string Text;      // for people: "3 missing frame headers, the first at 0:01.04"
    std::string Header;    // the stale header's tag ("Xing", "Info", "VBRI"); empty otherwise
    // The figures behind the text, by name ("Count", "Bytes", "Stated", "Found").
    std::vector<std::pair<const char*, int64_t>> Figures;
};

// The problems of an opened file, in the order of their places in the file. `tail` is the
// start (up to 4 bytes) of what follows the last complete frame when the model says the last
// frame is incomplete: a frame header there is a frame cut short, anything else is junk.
std::vector<FileProblem> FindProblems(const StreamModel& model, const MessageTexts& texts,
                                      std::span<const uint8_t> tail);

// The problem of a file whose opening failed with `failure` because the file holds no MPEG
// audio (no frame header found, or too few frames) or nothing at all; nothing when the
// failure was another one (the file cannot be read, say), which is no judgement of the file.
std::optional<FileProblem> NoAudioProblem(const std::string& failure, const MessageTexts& texts,
                                          bool emptyFile);

} // namespace zefrin
