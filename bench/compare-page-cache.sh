#!/usr/bin/env bash
# The jobs whose speed the page cache bounds, each timed in one hyperfine run beside the tool
# that does the least of the same work, as ratios of medians:
#   - info of a 60-minute 128 kbit/s file against cat FILE > /dev/null (and mp3val);
#   - a trim with cleanup to a new file against cp;
#   - a gain change to a new file against cp and mp3gain -g 2 of the copy;
#   - a gain change in place (synced: it replaces the user's file) against cp and sync FILE;
#   - a split into 10 tracks against cp;
#   - info --quick and info of 1000 ten-second files (--jobs 2) against mp3val of them, and
#     info against decoding each file's last 105 frames with mpg123 over the same 2 jobs
#     (one mpg123 per 50 files: its starts and skipped frames count too, so this bounds the
#     decoding alone from above).
# With a second zefrin-cli (an older build) each zefrin-cli row runs with it too, side by
# side (plain info where it has no --quick). The files are those of compare-info.sh and
# compare-batch.sh, made once and kept in ${XDG_CACHE_HOME:-~/.cache}/zefrin-bench/, where
# the results go as well (compare-page-cache.md). Run compare-batch.sh first to make them.
#   bench/compare-page-cache.sh PATH/TO/zefrin-cli [PATH/TO/older/zefrin-cli]
# Targets: info 1.5 x cat; trim 1.3 x cp; gain 1.0 x cp + mp3gain; in place 1.3 x cp + sync;
# split 1.5 x cp; info --quick 1.0 x mp3val; info of the library 1.3 x the decoding. Exit
# status 1 when one is missed.
set -euo pipefail

cli="$(realpath "${1:?usage: compare-page-cache.sh PATH/TO/zefrin-cli [OLDER]}")"
older="${2:+$(realpath "$2")}"
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
library="$cache/library-1000x10s"
runs="${RUNS:-7}"
[[ -f "$library/0999.mp3" ]] || {
    echo "compare-page-cache.sh: run bench/compare-batch.sh first to make the library" >&2
    exit 1
}
work="$(mktemp -d "$cache/compare-page-cache.XXXXXX")"
trap 'rm -rf "$work"' EXIT
q() { printf "%q" "$1"; }

# The split's file: the hour with a cue sheet of ten 6-minute tracks beside it.
cp "$hour" "$work/live.mp3"
{
    echo 'PERFORMER "Band"'
    echo 'TITLE "Live"'
    echo 'FILE "live.mp3" MP3'
    for t in $(seq 1 10); do
        printf '  TRACK %02d AUDIO\n    INDEX 01 %02d:00:00\n' "$t" $(((t - 1) * 6))
    done
} >"$work/live.cue"
frames=$("$cli" info --json "$hour" | python3 -c 'import json, sys; print(json.load(sys.stdin)["FrameCount"])')
trim=$(((30 * 44100 + 1151) / 1152))
cat "$hour" "$library"/*.mp3 >/dev/null

results="$cache/compare-page-cache.md"
: >"$work/rows"
# One row: name, target ratio, then hyperfine's options and commands; the first command is
# zefrin-cli's, the second the tool it is compared with.
row() {
    local name="$1" target="$2"
    shift 2
    hyperfine --style basic --runs "$runs" --export-json "$work/row.json" "$@" >&2
    python3 - "$work/row.json" "$name" "$target" >>"$work/rows" <<'PY'
import json, statistics, sys
results = json.load(open(sys.argv[1]))["results"]
medians = [statistics.median(r["times"]) * 1000 for r in results]
ratio = medians[0] / medians[1]
older = " | %.0f ms (%.2f x)" % (medians[2], medians[2] / medians[1]) if len(medians) > 2 else ""
met = "yes" if ratio <= float(sys.argv[3]) else "NO"
print("| %s | %.0f ms | %s %.0f ms | %.2f x | %s x | %s%s |" % (
    sys.argv[2], medians[0], results[1]["command"], medians[1], ratio, sys.argv[3], met, older))
PY
}
args() { # hyperfine arguments for zefrin-cli's command, the peer's, and the older one (its
    # own command as a fifth argument, where it lacks an option)
    local -n out=$1
    out=(-n "zefrin-cli" "$2" -n "$3" "$4")
    local before="${5:-$2}"
    if [[ -n "$older" ]]; then out+=(-n "older" "${before//$cli/$older}"); fi
}

args a "$(q "$cli") info $(q "$hour") >/dev/null" "cat" "cat $(q "$hour") >/dev/null"
row "info of the hour" 1.5 --warmup 2 "${a[@]}"
args a "$(q "$cli") save $(q "$hour") -o $(q "$work/trim.mp3") --begin $trim --end $trim --set CheckBoxCleanup=-1 >/dev/null" \
    "cp" "cp $(q "$hour") $(q "$work/copy.mp3")"
row "save -o NEW, trim and cleanup" 1.3 --prepare "rm -f $(q "$work")/trim.mp3 $(q "$work")/copy.mp3; sync" "${a[@]}"
args a "$(q "$cli") save $(q "$hour") -o $(q "$work/gain.mp3") --gain 2 >/dev/null" \
    "cp + mp3gain -g 2" "cp $(q "$hour") $(q "$work/copy.mp3") && mp3gain -q -c -g 2 $(q "$work/copy.mp3") >/dev/null 2>&1"
row "save -o NEW --gain 2" 1.0 --prepare "rm -f $(q "$work")/gain.mp3 $(q "$work")/copy.mp3; sync" "${a[@]}"
args a "$(q "$cli") save --in-place --gain 2 --set CheckBoxSave_WithTime=0 $(q "$work/inplace.mp3") >/dev/null" \
    "cp + sync FILE" "cp $(q "$hour") $(q "$work/copy.mp3") && sync $(q "$work/copy.mp3")"
row "save --in-place --gain 2" 1.3 --prepare "cp $(q "$hour") $(q "$work/inplace.mp3"); rm -f $(q "$work/copy.mp3"); sync" "${a[@]}"
args a "$(q "$cli") split --force $(q "$work/live.mp3") >/dev/null" "cp" "cp $(q "$hour") $(q "$work/copy.mp3")"
row "split into 10 tracks" 1.5 --prepare "rm -rf $(q "$work")/'Band - Live' $(q "$work/copy.mp3"); sync" "${a[@]}"
args a "$(q "$cli") info --quick --jobs 2 $(q "$library") >/dev/null 2>&1" "mp3val" "mp3val $(q "$library")/*.mp3 >/dev/null" \
    "$(q "$cli") info --jobs 2 $(q "$library") >/dev/null 2>&1"
row "info --quick DIR, 1000 x 10 s" 1.0 --warmup 1 "${a[@]}"
# mpg123 -k skips all but the last 105 of each file's 383 frames.
args a "$(q "$cli") info --jobs 2 $(q "$library") >/dev/null 2>&1" "decoding 105 frames (mpg123, 2 jobs)" \
    "ls $(q "$library")/*.mp3 | xargs -P 2 -n 50 mpg123 -q -t -k 278"
row "info DIR, 1000 x 10 s" 1.3 --warmup 1 "${a[@]}"

{
    echo "| job | zefrin-cli | side by side | ratio | target | met |${older:+ older zefrin-cli |}"
    echo "|---|---|---|---|---|---|${older:+---|}"
    cat "$work/rows"
} | tee "$results"
! grep -q "| NO |" "$work/rows"
