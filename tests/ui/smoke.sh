#!/usr/bin/env bash
# The real zefrin under a real X server (Xvfb, not the offscreen platform): started with a
# file, its window appears by its title; the first Esc closes the file and leaves the window,
# the second closes the window and the program ends.
#   tests/ui/smoke.sh PATH/TO/zefrin VERSION
set -euo pipefail

zefrin="$(realpath "${1:?usage: smoke.sh PATH/TO/zefrin VERSION}")"
version="${2:?usage: smoke.sh PATH/TO/zefrin VERSION}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
ffmpeg -v error -f lavfi -i "sine=frequency=440:duration=3" -ac 2 -ar 44100 "$work/tone.wav"
lame --quiet -b 128 "$work/tone.wav" "$work/tone.mp3"

cat >"$work/inside.sh" <<'INSIDE'
set -euo pipefail
zefrin="$1" file="$2" version="$4"
export XDG_CONFIG_HOME="$3/config" XDG_DATA_HOME="$3/data"
"$zefrin" "$file" &
pid=$!
title="Zefrin $version"
window="$(timeout 20 xdotool search --sync --onlyvisible --name "^$title\$" | head -n 1)"
# Without a window manager the window gets the input focus by hand.
xdotool windowfocus --sync "$window"
sleep 0.5
xdotool key --clearmodifiers Escape
sleep 1
if ! kill -0 "$pid" 2>/dev/null; then
    echo "the first Esc ended the program: no file was open" >&2
    exit 1
fi
xdotool search --onlyvisible --name "^$title\$" >/dev/null
xdotool windowfocus --sync "$window"
xdotool key --clearmodifiers Escape
for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
done
if kill -0 "$pid" 2>/dev/null; then
    echo "the second Esc did not close the window" >&2
    kill "$pid"
    exit 1
fi
wait "$pid"
INSIDE
xvfb-run -a -s "-screen 0 1280x1024x24" bash "$work/inside.sh" "$zefrin" "$work/tone.mp3" "$work" "$version"
echo "smoke test passed"
