#!/usr/bin/env bash
# The main window's answer to a key while the loudness overview decodes a 60-minute file
# (128 kbit/s, 44.1 kHz stereo) in the background, under Xvfb: keys typed into the begin frame
# spin box every 100 ms during the whole decoding, each answered within 50 ms (the slowest key
# is the figure compared; the processor time the window's thread spent while a key waited tells
# its own work from the wait for a processor on a busy machine). The file is made once and kept
# in ${XDG_CACHE_HOME:-~/.cache}/zefrin-bench/.
#   bench/compare-window-keys.sh PATH/TO/bench-window-keys
set -euo pipefail

bench="$(realpath "${1:?usage: compare-window-keys.sh PATH/TO/bench-window-keys}")"
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

out="$(xvfb-run -a -s "-screen 0 1280x1024x24" "$bench" "$hour")"
echo "$out"
python3 - "$out" <<'PY'
import re, sys
figures = dict(re.findall(r"^([a-z0-9 ]+): ([0-9.]+)", sys.argv[1], re.M))
keys, lost = int(figures["keys"]), int(figures["keys lost"])
median, p95, slowest = (float(figures[f"key {name}"]) for name in ("median", "p95", "max"))
print(f"keys answered during the decoding: {keys} (lost {lost}); "
      f"median {median:.2f} ms, 95th percentile {p95:.2f} ms, slowest {slowest:.2f} ms")
# On a busy machine a key also waits for a processor: the window's own work while keys waited.
print(f"processor time of the window's thread while a key waited: "
      f"95th percentile {float(figures['key processor time p95']):.2f} ms, "
      f"most {float(figures['key processor time max']):.2f} ms")
ok = lost == 0 and keys >= 10 and slowest <= 50
print(f"{'slowest key (ms)':42s} {slowest:8.2f}   target <= 50 {'ok' if ok else 'MISSED'}")
sys.exit(0 if ok else 1)
PY
