#!/usr/bin/env bash
# Whole music libraries: zefrin-cli over 1000 ten-second MP3s in one call, compared with
# mp3val of the same files in one call and with a loop of single zefrin-cli calls; a gain
# change of all of them against mp3gain of copies; one zefrin-cli info of a 60-minute file
# against mp3val; and the start of the program against /bin/true. The files are made once and
# kept in ${XDG_CACHE_HOME:-~/.cache}/zefrin-bench/; results are written there too.
#   bench/compare-batch.sh PATH/TO/zefrin-cli
# Targets: info --jobs 2 of the folder at most 1.0 x mp3val; save --gain 2 at most 1.0 x
# mp3gain -g 2; info of the hour at most 1.0 x mp3val; --version within 2 ms of /bin/true.
# Exit status 1 when one is missed.
set -euo pipefail

cli="$(realpath "${1:?usage: compare-batch.sh PATH/TO/zefrin-cli}")"
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
make_library
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Every command must succeed before it is timed; the files in the page cache.
"$cli" info --jobs 2 "$library" >/dev/null 2>&1
mp3val "$library"/*.mp3 >/dev/null
cat "$library"/*.mp3 "$hour" >/dev/null

hyperfine --warmup 1 --runs 5 --style basic --export-json "$cache/compare-batch-info.json" \
    -n "zefrin-cli info --jobs 2 DIR" "'$cli' info --jobs 2 '$library' >/dev/null 2>&1" \
    -n "mp3val DIR/*.mp3" "mp3val '$library'/*.mp3 >/dev/null" \
    -n "loop of zefrin-cli info" \
    "for f in '$library'/*.mp3; do '$cli' info \"\$f\" >/dev/null; done"

hyperfine --runs 5 --style basic --export-json "$cache/compare-batch-save.json" \
    --prepare "rm -rf '$work/out' '$work/copy'; mkdir '$work/out'; cp -r '$library' '$work/copy'" \
    -n "zefrin-cli save --gain 2 -o OUT DIR" \
    "'$cli' save --gain 2 -o '$work/out' '$library' >/dev/null 2>&1" \
    -n "mp3gain -g 2 copies" "mp3gain -q -g 2 '$work/copy'/*.mp3 >/dev/null 2>&1"

hyperfine --warmup 2 --runs 10 --style basic --export-json "$cache/compare-batch-hour.json" \
    -n "zefrin-cli info (60 min)" "'$cli' info '$hour'" \
    -n "mp3val (60 min)" "mp3val '$hour'"

hyperfine -N --warmup 20 --runs 300 --style basic --export-json "$cache/compare-batch-start.json" \
    -n "zefrin-cli --version" "'$cli' --version" \
    -n "/bin/true" "/bin/true"

python3 - "$cache" <<'PY'
import json, sys
def means(name):
    return {r["command"]: r["mean"] for r in json.load(open(f"{sys.argv[1]}/{name}"))["results"]}
info, save, hour, start = (means(f"compare-batch-{n}.json") for n in ("info", "save", "hour", "start"))
batch, mp3val, loop = info["zefrin-cli info --jobs 2 DIR"], info["mp3val DIR/*.mp3"], info["loop of zefrin-cli info"]
ours, gain = save["zefrin-cli save --gain 2 -o OUT DIR"], save["mp3gain -g 2 copies"]
hz, hm = hour["zefrin-cli info (60 min)"], hour["mp3val (60 min)"]
version, true = start["zefrin-cli --version"], start["/bin/true"]
checks = [
    ("info --jobs 2 / mp3val", batch / mp3val, "<= 1.0", batch / mp3val <= 1.0),
    ("save --gain 2 / mp3gain -g 2", ours / gain, "<= 1.0", ours / gain <= 1.0),
    ("info 60 min / mp3val", hz / hm, "<= 1.0", hz / hm <= 1.0),
]
print()
print(f"1000 x 10 s:  info --jobs 2 {batch*1000:8.0f} ms   mp3val {mp3val*1000:8.0f} ms   loop of single calls {loop*1000:8.0f} ms (loop / batch {loop/batch:.1f})")
print(f"1000 x 10 s:  save --gain 2 {ours*1000:8.0f} ms   mp3gain -g 2 {gain*1000:8.0f} ms")
print(f"60 minutes:   info {hz*1000:8.1f} ms   mp3val {hm*1000:8.1f} ms")
print(f"start:        --version {version*1000:6.2f} ms   /bin/true {true*1000:6.2f} ms   difference {(version-true)*1000:.2f} ms")
checks.append(("--version - /bin/true (ms)", (version - true) * 1000, "<= 2", version - true <= 0.002))
missed = False
for name, value, target, ok in checks:
    print(f"{name + ':':32s} {value:8.2f}    target {target:6s} {'ok' if ok else 'MISSED'}")
    missed |= not ok
sys.exit(1 if missed else 0)
PY
