#!/usr/bin/env bash
# Checking a music library: `zefrin-cli check` of a folder of 1000 ten-second MP3s in one call
# against mp3val of the same files in one call. Plain check reads each file's frames and tags,
# as mp3val walks the frames; check -v also decodes the last 105 frames of every file to judge
# its ending (a notice), which mp3val does not do at all, so it is timed beside them without a
# target. The library is that of compare-batch.sh, made once and kept in
# ${XDG_CACHE_HOME:-~/.cache}/zefrin-bench/; results are written there too.
#   bench/compare-check.sh PATH/TO/zefrin-cli
# Target: check of the folder at most 1.0 x mp3val. Exit status 1 when it is missed.
set -euo pipefail

cli="$(realpath "${1:?usage: compare-check.sh PATH/TO/zefrin-cli}")"
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
make_library

# Every command must succeed before it is timed (a clean library: check exits 0); the files
# in the page cache.
"$cli" check -q "$library" >/dev/null
mp3val "$library"/*.mp3 >/dev/null
cat "$library"/*.mp3 >/dev/null

hyperfine --warmup 1 --runs 10 --style basic --export-json "$cache/compare-check.json" \
    -n "zefrin-cli check DIR" "'$cli' check -q '$library'" \
    -n "zefrin-cli check -v DIR" "'$cli' check -q -v '$library' >/dev/null" \
    -n "mp3val DIR/*.mp3" "mp3val '$library'/*.mp3 >/dev/null"

python3 - "$cache/compare-check.json" <<'PY'
import json, sys
means = {r["command"]: r["mean"] for r in json.load(open(sys.argv[1]))["results"]}
check, verbose, mp3val = (means[n] for n in
                          ("zefrin-cli check DIR", "zefrin-cli check -v DIR", "mp3val DIR/*.mp3"))
print()
print(f"1000 x 10 s:  check {check*1000:8.0f} ms   check -v {verbose*1000:8.0f} ms   "
      f"mp3val {mp3val*1000:8.0f} ms")
ok = check / mp3val <= 1.0
print(f"{'check / mp3val:':32s} {check/mp3val:8.2f}    target <= 1.0   {'ok' if ok else 'MISSED'}")
print(f"{'check -v / mp3val:':32s} {verbose/mp3val:8.2f}    (no target: it decodes the endings)")
sys.exit(0 if ok else 1)
PY
