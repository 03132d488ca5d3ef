# Sourced by the comparison scripts: the folder where their test files are made once and kept
# ($cache), the 60-minute 128 kbit/s 44.1 kHz stereo tone most of them time ($hour), and the
# library of 1000 ten-second MP3s that make_library makes when a script asks ($library).
cache="${XDG_CACHE_HOME:-$HOME/.cache}/zefrin-bench"
hour="$cache/sine-60min-128k.mp3"
mkdir -p "$cache"
if [[ ! -s "$hour" ]]; then
    echo "Encoding a 60-minute test file into $cache (once)" >&2
    ffmpeg -v error -f lavfi -i "sine=frequency=440:duration=3600" -ac 2 -ar 44100 \
        -c:a libmp3lame -b:a 128k "$hour.partial.mp3"
    mv "$hour.partial.mp3" "$hour"
fi

library="$cache/library-1000x10s"
make_library() {
    [[ -f "$library/0999.mp3" ]] && return
    echo "Making 1000 ten-second MP3s in $library (once)"
    rm -rf "$library.partial"
    mkdir -p "$library.partial"
    for i in 0 1 2 3 4 5 6 7 8 9; do
        ffmpeg -v error -f lavfi -i "sine=frequency=$((300 + 40 * i)):duration=10" -ac 2 \
            -ar 44100 -c:a libmp3lame -b:a 128k "$library.partial/tone$i.mp3"
    done
    for n in $(seq 0 999); do
        cp "$library.partial/tone$((n % 10)).mp3" "$library.partial/$(printf %04d "$n").mp3"
    done
    rm "$library.partial"/tone*.mp3
    rm -rf "$library"
    mv "$library.partial" "$library"
}
