#!/usr/bin/env bash
# The window's speed under Xvfb: from the start of `zefrin` to its first painted window
# (target at most 300 ms), and the open command on a file of 16,381 frames (the most the
# window's frame table takes), timed inside the window from the start of the analysis to the
# information shown, against one whole `zefrin-cli info` of the same file (target at most
# 1.2 x); then the same for a 60-minute file with the frame table growing with the file
# (CheckBoxUnlimitedFrameTable). ZEFRIN_EXIT_AFTER makes the program end at that moment ("first-paint", or "open",
# which also prints the open command's time). Files are made once and kept in
# ${XDG_CACHE_HOME:-~/.cache}/zefrin-bench/.
#   bench/compare-window.sh PATH/TO/zefrin PATH/TO/zefrin-cli
set -euo pipefail

zefrin="$(realpath "${1:?usage: compare-window.sh PATH/TO/zefrin PATH/TO/zefrin-cli}")"
cli="$(realpath "${2:?usage: compare-window.sh PATH/TO/zefrin PATH/TO/zefrin-cli}")"
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
file="$cache/window-16381-frames.mp3"
if [[ ! -s "$file" ]]; then
    # 16,381 audio frames of 1152 samples at 44.1 kHz: the encoder's delay and padding take
    # one frame, and its tag frame comes in front.
    ffmpeg -v error -f lavfi -i "sine=frequency=440:duration=$(python3 -c 'print((16380*1152-600)/44100)')" \
        -ac 2 -ar 44100 -c:a libmp3lame -b:a 128k "$file.partial.mp3"
    mv "$file.partial.mp3" "$file"
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cat >"$work/inside.sh" <<INSIDE
set -euo pipefail
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
hyperfine -N --warmup 3 --runs 20 --style basic --export-json "$cache/compare-window-start.json" \
    -n "zefrin to first paint" "env ZEFRIN_EXIT_AFTER=first-paint '$zefrin'"
hyperfine -N --warmup 2 --runs 20 --style basic --export-json "$cache/compare-window-cli.json" \
    -n "zefrin-cli info FILE" "'$cli' info '$file'"
for run in \$(seq 20); do
    ZEFRIN_EXIT_AFTER=open '$zefrin' '$file' 2>&1 | sed -n 's/^open: \\([0-9.]*\\) ms$/\\1/p'
done >"$work/open-ms.txt"
hyperfine -N --warmup 2 --runs 10 --style basic --export-json "$cache/compare-window-cli-hour.json" \
    -n "zefrin-cli info (60 min)" "'$cli' info '$hour'"
mkdir -p "$work/config/Zefrin"
printf '[Zefrin]\nCheckBoxUnlimitedFrameTable=-1\n' >"$work/config/Zefrin/Zefrin.conf"
for run in \$(seq 10); do
    ZEFRIN_EXIT_AFTER=open '$zefrin' '$hour' 2>&1 | sed -n 's/^open: \\([0-9.]*\\) ms$/\\1/p'
done >"$work/open-hour-ms.txt"
INSIDE
xvfb-run -a -s "-screen 0 1280x1024x24" bash "$work/inside.sh"

python3 - "$cache" "$work/open-ms.txt" "$work/open-hour-ms.txt" <<'PY'
import json, statistics, sys
def mean(name):
    return json.load(open(f"{sys.argv[1]}/{name}"))["results"][0]["mean"]
start = mean("compare-window-start.json") * 1000
cli = mean("compare-window-cli.json") * 1000
cli_hour = mean("compare-window-cli-hour.json") * 1000
def opening(path, runs):
    opens = [float(line) for line in open(path) if line.strip()]
    if len(opens) < runs:
        sys.exit(f"only {len(opens)} of {runs} openings of {path} reported their time")
    return statistics.mean(opens)
window = opening(sys.argv[2], 20)
window_hour = opening(sys.argv[3], 10)
print(f"start to first paint:             {start:7.1f} ms")
print(f"open command in the window:       {window:7.1f} ms (16,381 frames)")
print(f"zefrin-cli info, whole run:       {cli:7.1f} ms")
print(f"open command in the window:       {window_hour:7.1f} ms (60 minutes)")
print(f"zefrin-cli info, whole run:       {cli_hour:7.1f} ms (60 minutes)")
checks = [("start to first paint (ms)", start, "<= 300", start <= 300),
          ("opening in the window / zefrin-cli info", window / cli, "<= 1.2", window / cli <= 1.2),
          ("the same, 60 minutes", window_hour / cli_hour, "<= 1.2", window_hour / cli_hour <= 1.2)]
missed = False
for name, value, target, ok in checks:
    print(f"{name:42s} {value:8.2f}   target {target} {'ok' if ok else 'MISSED'}")
    missed |= not ok
sys.exit(1 if missed else 0)
PY
