#!/usr/bin/env python3
"""Where the decode of a cut MP3 lies against the decode of the file it was cut from.

Reads the list of cuts compare-gapless.sh made (one line each, tab-separated: input label,
source file, kind, parameters, case, tool, status, then the output files), decodes every
source and output with two gapless decoders and prints one Markdown table: for each cut and
decoder, the offset of the output's samples in the source's decode relative to where they
ought to start, the length difference, and how well the overlap matches.

Where the output ought to start, in samples of the source's decode (which a gapless decoder
begins at the first sample the encoder was given):
  no edit         0
  trim [a, b)     a * samples per frame - the source's encoder delay (LAME tag)
  track t0..t1    t0 * sample rate
  joined tracks   0 (the decodes of the tracks one after another, as a gapless player
                  plays them)
and how long it ought to be: the source's decode, (b - a) * samples per frame, (t1 - t0) *
sample rate (to the end of the source's decode for the last track), the source's decode.

Standard library only.
    compare-gapless.py CUTS.tsv
Exit status 1 when a tool or a decoder failed to run; the table is printed in any case.
"""

import array
import subprocess
import sys

DECODERS = {
    "mpg123": lambda name: ["mpg123", "-q", "-s", name],
    "ffmpeg": lambda name: ["ffmpeg", "-v", "error", "-i", name,
                            "-f", "s16le", "-acodec", "pcm_s16le", "-"],
}

WINDOW = 5000        # samples either side of the expected position searched
PRINT_LENGTH = 256   # samples of the output matched first, before the whole is compared
PRINT_AT = 16384     # where in the output they are taken, past what a cut changes at its start
RANGES_SHOWN = 2     # ranges of differing samples named in the table


class DecodeFailed(Exception):
    pass


# --- The stream's first frame and its LAME tag ---------------------------------------------

SAMPLE_RATES = {3: (44100, 48000, 32000), 2: (22050, 24000, 16000), 0: (11025, 12000, 8000)}


def skip_id3v2(data):
    if data[:3] != b"ID3" or len(data) < 10:
        return 0
    size = (data[6] << 21) | (data[7] << 14) | (data[8] << 7) | data[9]
    footer = 10 if data[5] & 0x10 else 0
    return 10 + size + footer


def stream_info(name):
    """Sample rate, channels, samples per frame of the first Layer III frame, and the encoder
    delay and padding of its LAME tag (None without one)."""
    with open(name, "rb") as f:
        data = f.read(1 << 20)
    pos = skip_id3v2(data)
    while pos + 4 <= len(data):
        b0, b1, b2, b3 = data[pos:pos + 4]
        version = (b1 >> 3) & 3
        if (b0 == 0xFF and (b1 & 0xE0) == 0xE0 and version != 1 and ((b1 >> 1) & 3) == 1
                and (b2 >> 4) != 15 and ((b2 >> 2) & 3) != 3):
            break
        pos += 1
    else:
        raise ValueError(f"{name}: no MPEG Layer III frame found")
    mpeg1 = version == 3
    rate = SAMPLE_RATES[version][(b2 >> 2) & 3]
    channels = 1 if (b3 >> 6) == 3 else 2
    info = {"rate": rate, "channels": channels, "spf": 1152 if mpeg1 else 576,
            "delay": None, "padding": None, "encoder": None}

    side_info = (32 if channels == 2 else 17) if mpeg1 else (17 if channels == 2 else 9)
    tag = pos + 4 + (0 if b1 & 1 else 2) + side_info
    if data[tag:tag + 4] not in (b"Xing", b"Info"):
        return info
    flags = int.from_bytes(data[tag + 4:tag + 8], "big")
    lame = tag + 8
    for flag, size in ((1, 4), (2, 4), (4, 100), (8, 4)):  # frames, bytes, TOC, quality
        if flags & flag:
            lame += size
    extension = data[lame:lame + 36]
    encoder = extension[:9]
    if len(extension) < 36 or not all(32 <= c < 127 for c in encoder[:4]):
        return info
    info["encoder"] = encoder.decode("ascii", "replace").rstrip("\0 ")
    info["delay"] = (extension[21] << 4) | (extension[22] >> 4)
    info["padding"] = ((extension[22] & 0x0F) << 8) | extension[23]
    return info


# --- Decoding ----------------------------------------------------------------------------

_decoded = {}


def decode(decoder, name):
    """Raw interleaved s16 of the whole file, kept for the next rows."""
    key = (decoder, name)
    if key not in _decoded:
        run = subprocess.run(DECODERS[decoder](name), stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE)
        if run.returncode != 0:
            message = run.stderr.decode(errors="replace").strip().splitlines()
            raise DecodeFailed(f"{decoder} {name}: {message[-1] if message else run.returncode}")
        _decoded[key] = run.stdout
    return _decoded[key]


# --- Matching ----------------------------------------------------------------------------

def find_exact(source, output, frame_bytes, at, low, high):
    """Start positions in source (in samples) where the fingerprint output[at:at+PRINT_LENGTH]
    is found whole, searching positions low..high."""
    fingerprint = output[at * frame_bytes:(at + PRINT_LENGTH) * frame_bytes]
    end = (high + PRINT_LENGTH) * frame_bytes
    found = []
    i = source.find(fingerprint, low * frame_bytes, end)
    while i != -1:
        if i % frame_bytes == 0:
            found.append(i // frame_bytes)
        i = source.find(fingerprint, i + 1, end)
    return found


def find_correlated(source, output, channels, at, low, high):
    """The start position in source (in samples, low..high) whose first channel correlates best
    with the fingerprint's first channel."""
    src = array.array("h", source[low * 2 * channels:(high + PRINT_LENGTH) * 2 * channels])
    out = array.array("h", output[at * 2 * channels:(at + PRINT_LENGTH) * 2 * channels])
    src, out = src[::channels], out[::channels]
    best, best_score = low, float("-inf")
    for shift in range(high - low + 1):
        window = src[shift:shift + PRINT_LENGTH]
        energy = sum(x * x for x in window) or 1
        score = sum(a * b for a, b in zip(window, out)) / energy ** 0.5
        if score > best_score:
            best, best_score = low + shift, score
    return best


def compare_overlap(source, output, frame_bytes, source_start):
    """Compares output[j] with source[source_start + j] where both exist. Returns the ranges of
    output samples (per channel) that differ, each with its largest absolute difference, and
    the range of output samples compared."""
    n_src, n_out = len(source) // frame_bytes, len(output) // frame_bytes
    first = max(0, -source_start)
    last = min(n_out, n_src - source_start)
    block = 4096
    differing = []  # [first sample, last sample, largest difference]
    per_sample = frame_bytes // 2
    for j in range(first, last, block):
        k = min(last, j + block)
        a = output[j * frame_bytes:k * frame_bytes]
        b = source[(source_start + j) * frame_bytes:(source_start + k) * frame_bytes]
        if a == b:
            continue
        for index, (x, y) in enumerate(zip(array.array("h", a), array.array("h", b))):
            if x != y:
                sample = j + index // per_sample
                if differing and sample - differing[-1][1] <= 64:
                    differing[-1][1] = sample
                    differing[-1][2] = max(differing[-1][2], abs(x - y))
                else:
                    differing.append([sample, sample, abs(x - y)])
    return differing, (first, last)


def measure(source, output, channels, expected_start, expected_length):
    frame_bytes = 2 * channels
    n_src, n_out = len(source) // frame_bytes, len(output) // frame_bytes
    length = f"{n_out - expected_length:+d}"
    if n_out < PRINT_LENGTH:
        return "-", length, f"{n_out} samples only"
    # A few fingerprints in turn: a decoder may round a sample here and there differently
    # after a cut, and one such sample spoils a fingerprint.
    position = None
    for at in range(min(n_out // 2, PRINT_AT), n_out - PRINT_LENGTH, 4 * PRINT_LENGTH)[:4]:
        low = max(0, expected_start + at - WINDOW)
        high = min(n_src - PRINT_LENGTH, expected_start + at + WINDOW)
        if high < low:
            return "-", length, "beyond the source"
        found = find_exact(source, output, frame_bytes, at, low, high)
        if found:
            position, how = min(found, key=lambda p: abs(p - at - expected_start)), ""
            break
    if position is None:
        at = min(n_out // 2, PRINT_AT)
        low = max(0, expected_start + at - WINDOW)
        high = min(n_src - PRINT_LENGTH, expected_start + at + WINDOW)
        if high < low:
            return "-", length, "beyond the source"
        position, how = find_correlated(source, output, channels, at, low, high), " (corr.)"
    offset = position - at - expected_start
    differing, (first, last) = compare_overlap(source, output, frame_bytes, position - at)
    if not differing:
        match = "exact"
    else:
        shown = [f"{a}-{b}: {d}" if b > a else f"{a}: {d}" for a, b, d in differing[:RANGES_SHOWN]]
        rest = differing[RANGES_SHOWN:]
        if rest:
            shown.append(f"{len(rest)} more up to {max(d for _, _, d in rest)}")
        match = "; ".join(shown)
    if first > 0 or last < n_out:
        match += f" (overlap {first}-{last - 1})"
    return f"{offset:+d}{how}", length, match


# --- The table ---------------------------------------------------------------------------

def expected(kind, params, info, source_length):
    """Where the output ought to start in the source's decode, and its length."""
    if kind == "none" or kind == "joined":
        return 0, source_length
    if kind == "trim":
        begin, end = (int(x) for x in params.split())
        return begin * info["spf"] - (info["delay"] or 0), (end - begin) * info["spf"]
    if kind == "track":
        start, end = params.split()
        first = round(float(start) * info["rate"])
        last = source_length if end == "end" else round(float(end) * info["rate"])
        return first, last - first
    raise ValueError(f"unknown kind of cut {kind}")


def main():
    rows = [line.rstrip("\n").split("\t") for line in open(sys.argv[1]) if line.strip()]
    failed = False
    infos = {}
    table = []
    for label, source, kind, params, case, tool, status, *files in rows:
        if source not in infos:
            infos[source] = (label, stream_info(source))
        info = infos[source][1]
        cells = []
        for decoder in DECODERS:
            if status != "ok":
                cells += [status, "", ""]
                continue
            try:
                src = decode(decoder, source)
                out = b"".join(decode(decoder, name) for name in files)
            except DecodeFailed as error:
                print(error, file=sys.stderr)
                failed = True
                cells += ["decode failed", "", ""]
                continue
            source_length = len(src) // (2 * info["channels"])
            start, length = expected(kind, params, info, source_length)
            cells += measure(src, out, info["channels"], start, length)
        failed |= status == "failed"
        table.append([label, case, tool] + cells)

    for source, (label, info) in infos.items():
        tag = (f"{info['encoder']}, delay {info['delay']}, padding {info['padding']}"
               if info["delay"] is not None else "no LAME tag")
        print(f"{label}: {info['rate']} Hz, {info['channels']} channels, "
              f"{info['spf']} samples per frame, {tag}")
    print()
    header = ["input", "case", "tool"]
    for decoder in DECODERS:
        header += [f"{decoder} offset", f"{decoder} length", f"{decoder} overlap"]
    print("| " + " | ".join(header) + " |")
    print("|" + "|".join("---" for _ in header) + "|")
    for row in table:
        print("| " + " | ".join(row) + " |")
    print()
    print("offset: samples from where the output ought to start in the source's decode "
          "(trim: first frame x samples per frame - encoder delay; track: start time x rate); "
          "(corr.): no exact match, best correlation. length: output samples - the length it "
          "ought to have. overlap: exact, or the ranges of output samples that differ with the "
          "largest difference in each.")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
