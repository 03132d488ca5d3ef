#!/usr/bin/env bash
# The real zefrin under a real X server, as a user drives it with the keyboard: a quiet tone
# is opened, Auto volume (Alt+T) proposes an amplification and Save (Alt+S) writes it in place
# with the file left open. The save starts the volume controls again as an opening does, so a
# second Save writes the same bytes: the gain is applied once, never twice.
#   tests/ui/saveTwiceUnderX.sh PATH/TO/zefrin VERSION
set -euo pipefail

zefrin="$(realpath "${1:?usage: saveTwiceUnderX.sh PATH/TO/zefrin VERSION}")"
version="${2:?usage: saveTwiceUnderX.sh PATH/TO/zefrin VERSION}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
ffmpeg -v error -f lavfi -i "sine=frequency=440:duration=3" -af volume=0.05 -ac 2 -ar 44100 \
    "$work/tone.wav"
lame --quiet -b 128 "$work/tone.wav" "$work/quiet.mp3"
cp "$work/quiet.mp3" "$work/original.mp3"
# The file stays open after a save, no question is asked, and each save gives the file a new
# modification time to wait for.
mkdir -p "$work/config/Zefrin"
printf '[Zefrin]\nCheckBoxCloseAfterSave=0\nCheckBoxOverwriteAsk=0\nCheckBoxPreserveDate=0\n' \
    >"$work/config/Zefrin/Zefrin.conf"

cat >"$work/inside.sh" <<'INSIDE'
set -euo pipefail
zefrin="$1" file="$2" work="$3" version="$4"
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
"$zefrin" "$file" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT
window="$(timeout 20 xdotool search --sync --onlyvisible --name "^Zefrin $version\$" | head -n 1)"
# Without a window manager the window gets the input focus by hand.
xdotool windowfocus --sync "$window"
sleep 1

# Presses `key` and waits until the file has a new modification time.
save() {
    local before
    before="$(stat -c %.9Y "$file")"
    xdotool key --clearmodifiers "$1"
    for _ in $(seq 100); do
        [[ "$(stat -c %.9Y "$file")" != "$before" ]] && return 0
        sleep 0.1
    done
    echo "$1 did not save the file" >&2
    return 1
}

xdotool key --clearmodifiers alt+t
sleep 1
save alt+s
cp "$file" "$work/saved-once.mp3"
sleep 1
save alt+s
cp "$file" "$work/saved-twice.mp3"
INSIDE
xvfb-run -a -s "-screen 0 1280x1024x24" bash "$work/inside.sh" "$zefrin" "$work/quiet.mp3" \
    "$work" "$version"

# The first save raised the volume; the second changed nothing more.
if cmp -s "$work/original.mp3" "$work/saved-once.mp3"; then
    echo "Auto volume and Save left the file as it was" >&2
    exit 1
fi
if ! cmp -s "$work/saved-once.mp3" "$work/saved-twice.mp3"; then
    echo "the second Save changed the file again: the gain was applied twice" >&2
    exit 1
fi
echo "save twice passed"
