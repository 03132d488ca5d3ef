#!/usr/bin/env bash
# How cut MP3s play in gapless decoders: the files zefrin-cli writes (seamless cuts off, and
# on with --seamless where this build has it), mp3splt (frame mode, and with its bit
# reservoir handling -b) and ffmpeg -c copy write for the same cuts, decoded by mpg123 and by
# ffmpeg and matched sample by sample against the decode of the file they were cut from.
# A measurement, not a check: bench/compare-gapless.py prints one Markdown table of the
# offsets, length differences and differences of the overlap.
# Inputs: 20 s of two chirps each mixed with a sine (left and right), so that a shift of one
# sample shows, encoded with lame CBR 128 kbit/s, lame VBR -V 4, ffmpeg's libmp3lame at
# 128 kbit/s and lame MPEG-2 (64 kbit/s, 22.05 kHz). Made once and kept in
# ${XDG_CACHE_HOME:-~/.cache}/zefrin-bench/gapless/.
# Cases: saved without an edit; trimmed to the frames [100, 400); split into three tracks at
# 5 s and 12 s, each track and the tracks joined compared.
#   bench/compare-gapless.sh PATH/TO/zefrin-cli
# Exit status 1 when a tool or a decoder fails to run.
set -euo pipefail

cli="$(realpath "${1:?usage: compare-gapless.sh PATH/TO/zefrin-cli}")"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
inputs="${XDG_CACHE_HOME:-$HOME/.cache}/zefrin-bench/gapless"
# By default the program leaves the "Info" frame out of MPEG-2 files (CheckBoxNoExtraInfoInMPEG2),
# and the LAME tag with it; the measurement keeps it, as a user who wants gapless files would.
keep_tag=(--set CheckBoxNoExtraInfoInMPEG2=0)
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$inputs"

# --- The inputs --------------------------------------------------------------------------

signal="$inputs/signal.wav"
if [[ ! -s "$signal" ]]; then
    echo "Making the test signal in $inputs (once)"
    left='0.5*sin(2*PI*(200*t+120*t*t))+0.2*sin(2*PI*1234.5*t)'
    right='0.4*sin(2*PI*(3000*t-60*t*t))+0.3*sin(2*PI*441.7*t)'
    ffmpeg -v error -y -f lavfi -i "aevalsrc=$left|$right:s=44100:d=20" -c:a pcm_s16le \
        "$inputs/signal.partial.wav"
    mv "$inputs/signal.partial.wav" "$signal"
fi

# encode NAME COMMAND...: runs COMMAND, which writes $partial, once; the file is NAME.mp3.
encode() {
    local name=$1
    shift
    [[ -s "$inputs/$name.mp3" ]] && return 0
    echo "Encoding $name.mp3 into $inputs (once)"
    "$@"
    mv "$partial" "$inputs/$name.mp3"
}
partial="$inputs/partial.mp3"
encode lame-cbr128 lame --quiet -b 128 "$signal" "$partial"
encode lame-vbr4 lame --quiet -V 4 "$signal" "$partial"
encode ffmpeg-128k ffmpeg -v error -y -i "$signal" -c:a libmp3lame -b:a 128k "$partial"
encode lame-mpeg2-64k lame --quiet -b 64 --resample 22.05 "$signal" "$partial"

# --- The cuts ----------------------------------------------------------------------------

cuts="$work/cuts.tsv"
: >"$cuts"

# run LOG COMMAND...: runs one tool, its messages into LOG; prints ok, failed, n/a when
# COMMAND is a zefrin-cli without --seamless (it refuses the option as a usage error), or
# refused when mp3splt -b turns down a file (it takes only a LAME encoder string).
run() {
    local log=$1
    shift
    local rc=0
    "$@" >"$log" 2>&1 || rc=$?
    if [[ $rc -eq 0 ]]; then
        echo ok
    elif [[ $rc -eq 2 ]] && grep -q 'unknown option "--seamless"' "$log"; then
        echo n/a
    elif grep -q 'bit reservoir failed' "$log"; then
        echo refused
    else
        { echo "failed ($rc): $*"; cat "$log"; } >&2
        echo failed
    fi
}

# record LABEL SOURCE KIND PARAMS CASE TOOL STATUS FILES...: one line for compare-gapless.py.
record() {
    local IFS=$'\t'
    echo "$*" >>"$cuts"
}

# Times as mp3splt takes them: minutes.seconds.hundredths, the nearest hundredth.
mp3splt_time() {
    python3 -c 'import sys; h = round(float(sys.argv[1]) * 100)
print(f"{h // 6000}.{h // 100 % 60:02d}.{h % 100:02d}")' "$1"
}

# zefrin_split DIR SOURCE [OPTIONS...]: splits SOURCE by a cue sheet with tracks at 0, 5 and
# 12 s. zefrin-cli takes the cue sheet beside the file and writes the tracks into a folder
# beside it, so both go into DIR by a link to SOURCE.
zefrin_split() {
    local dir=$1 source=$2
    shift 2
    mkdir -p "$dir"
    ln -s "$source" "$dir/album.mp3"
    {
        printf 'FILE "album.mp3" MP3\r\n'
        printf '  TRACK %02d AUDIO\r\n    INDEX 01 00:%02d:00\r\n' 1 0 2 5 3 12
    } >"$dir/album.cue"
    "$cli" split "${keep_tag[@]}" "$@" "$dir/album.mp3"
}

ffmpeg_split() {
    local dir=$1 source=$2
    mkdir -p "$dir"
    ffmpeg -v error -ss 0 -to 5 -i "$source" -c copy "$dir/1.mp3"
    ffmpeg -v error -ss 5 -to 12 -i "$source" -c copy "$dir/2.mp3"
    ffmpeg -v error -ss 12 -i "$source" -c copy "$dir/3.mp3"
}

# The tracks a splitter wrote under DIR, in the order of their names.
tracks_in() {
    find "$1" -mindepth 2 -name '*.mp3' | sort
}

# split_tool TOOL STATUS DIR: the lines of one splitter's tracks under DIR, for the input
# in $label and $source.
split_tool() {
    local tool=$1 s=$2 files=()
    [[ $s == ok ]] && mapfile -t files < <(tracks_in "$3")
    if [[ $s == ok && ${#files[@]} -ne 3 ]]; then
        echo "$tool wrote ${#files[@]} tracks, not 3" >&2
        s=failed
    fi
    local i bounds=("0 5" "5 12" "12 end") cases=("split, track 1 (0-5 s)"
        "split, track 2 (5-12 s)" "split, track 3 (12 s-end)")
    for i in 0 1 2; do
        record "$label" "$source" track "${bounds[$i]}" "${cases[$i]}" "$tool" "$s" \
            "${files[$i]:-}"
    done
    record "$label" "$source" joined - "split, tracks joined" "$tool" "$s" "${files[@]}"
}

for input in lame-cbr128:"lame -b 128" lame-vbr4:"lame -V 4" ffmpeg-128k:"ffmpeg libmp3lame 128k" \
    lame-mpeg2-64k:"lame -b 64 --resample 22.05"; do
    name=${input%%:*}
    label=${input#*:}
    source="$inputs/$name.mp3"
    out="$work/$name"
    mkdir -p "$out"
    read -r rate spf frames < <("$cli" info --json "$source" | python3 -c '
import json, sys
info = json.load(sys.stdin)
print(info["Reference"]["SampleRate"], 1152 if info["Reference"]["Version"] == 3 else 576,
      info["FrameCount"])')

    # No edit.
    case="no edit"
    s=$(run "$out/z.log" "$cli" save "${keep_tag[@]}" --mp3 -o "$out/z.mp3" "$source")
    record "$label" "$source" none - "$case" zefrin-cli "$s" "$out/z.mp3"
    s=$(run "$out/zs.log" "$cli" save "${keep_tag[@]}" --seamless --mp3 -o "$out/zs.mp3" "$source")
    record "$label" "$source" none - "$case" "zefrin-cli --seamless" "$s" "$out/zs.mp3"
    s=$(run "$out/m.log" mp3splt -q -f -d "$out/m" -o @n "$source" 0.00.00 EOF)
    record "$label" "$source" none - "$case" "mp3splt -f" "$s" "$out/m/1.mp3"
    s=$(run "$out/mb.log" mp3splt -q -f -b -d "$out/mb" -o @n "$source" 0.00.00 EOF)
    record "$label" "$source" none - "$case" "mp3splt -f -b" "$s" "$out/mb/1.mp3"
    s=$(run "$out/f.log" ffmpeg -v error -i "$source" -c copy "$out/f.mp3")
    record "$label" "$source" none - "$case" "ffmpeg -c copy" "$s" "$out/f.mp3"

    # A trim to the frames [100, 400): zefrin-cli by frames, the others by the frames' times
    # (mp3splt to the hundredth).
    case="trim [100, 400)"
    begin=100 end=400
    start=$(python3 -c "print($begin * $spf / $rate)")
    stop=$(python3 -c "print($end * $spf / $rate)")
    s=$(run "$out/tz.log" "$cli" save "${keep_tag[@]}" --mp3 --begin "$begin" --end "$((frames - end))" \
        -o "$out/tz.mp3" "$source")
    record "$label" "$source" trim "$begin $end" "$case" zefrin-cli "$s" "$out/tz.mp3"
    s=$(run "$out/tzs.log" "$cli" save "${keep_tag[@]}" --seamless --mp3 --begin "$begin" \
        --end "$((frames - end))" -o "$out/tzs.mp3" "$source")
    record "$label" "$source" trim "$begin $end" "$case" "zefrin-cli --seamless" "$s" "$out/tzs.mp3"
    s=$(run "$out/tm.log" mp3splt -q -f -d "$out/tm" -o @n "$source" \
        "$(mp3splt_time "$start")" "$(mp3splt_time "$stop")")
    record "$label" "$source" trim "$begin $end" "$case" "mp3splt -f" "$s" "$out/tm/1.mp3"
    s=$(run "$out/tmb.log" mp3splt -q -f -b -d "$out/tmb" -o @n "$source" \
        "$(mp3splt_time "$start")" "$(mp3splt_time "$stop")")
    record "$label" "$source" trim "$begin $end" "$case" "mp3splt -f -b" "$s" "$out/tmb/1.mp3"
    s=$(run "$out/tf.log" ffmpeg -v error -ss "$start" -to "$stop" -i "$source" -c copy \
        "$out/tf.mp3")
    record "$label" "$source" trim "$begin $end" "$case" "ffmpeg -c copy" "$s" "$out/tf.mp3"

    # A split into three tracks at 5 s and 12 s.
    s=$(run "$out/sz.log" zefrin_split "$out/sz" "$source")
    split_tool zefrin-cli "$s" "$out/sz"
    s=$(run "$out/szs.log" zefrin_split "$out/szs" "$source" --seamless)
    split_tool "zefrin-cli --seamless" "$s" "$out/szs"
    s=$(run "$out/sm.log" mp3splt -q -f -d "$out/sm/tracks" -o @n "$source" 0.00.00 0.05.00 \
        0.12.00 EOF)
    split_tool "mp3splt -f" "$s" "$out/sm"
    s=$(run "$out/smb.log" mp3splt -q -f -b -d "$out/smb/tracks" -o @n "$source" 0.00.00 \
        0.05.00 0.12.00 EOF)
    split_tool "mp3splt -f -b" "$s" "$out/smb"
    s=$(run "$out/sf.log" ffmpeg_split "$out/sf/tracks" "$source")
    split_tool "ffmpeg -c copy" "$s" "$out/sf"
done

python3 "$here/compare-gapless.py" "$cuts"
