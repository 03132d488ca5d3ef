#!/usr/bin/env bash
# The loudness overview on a 60-minute file (128 kbit/s, 44.1 kHz stereo): the estimate may add
# at most 20 ms to the opening, and the background decoding of every frame may take at most
# 1.1 x `mpg123 -t` of the same file, both on one core. The file is made once and kept in
# ${XDG_CACHE_HOME:-~/.cache}/zefrin-bench/.
#   bench/compare-overview.sh PATH/TO/bench-overview
set -euo pipefail

bench="$(realpath "${1:?usage: compare-overview.sh PATH/TO/bench-overview}")"
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

out="$(taskset -c 0 "$bench" "$hour" 5)"
echo "$out"
estimate="$(sed -n 's/^estimate: \([0-9.]*\) ms$/\1/p' <<<"$out")"
decode="$(sed -n 's/^decode: \([0-9.]*\) s$/\1/p' <<<"$out")"
hyperfine -N --warmup 1 --runs 3 --style basic --export-json "$cache/compare-overview-mpg123.json" \
    -n "mpg123 -t (60 min)" "taskset -c 0 mpg123 -q -t '$hour'"
mpg123="$(python3 -c "import json; print(json.load(open('$cache/compare-overview-mpg123.json'))['results'][0]['median'])")"
python3 - "$estimate" "$decode" "$mpg123" <<'PY'
import sys
estimate, decode, mpg123 = map(float, sys.argv[1:])
ratio = decode / mpg123
print(f"estimate {estimate:.2f} ms (target <= 20 ms); decoding {decode:.2f} s = {ratio:.2f} x mpg123 -t {mpg123:.2f} s (target <= 1.10)")
sys.exit(0 if estimate <= 20 and ratio <= 1.10 else 1)
PY
