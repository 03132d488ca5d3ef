# Sourced by the comparison scripts: the folder where their test files are made once and kept
# ($cache), and the 60-minute 128 kbit/s 44.1 kHz stereo tone most of them time ($hour).
cache="${XDG_CACHE_HOME:-$HOME/.cache}/zefrin-bench"
hour="$cache/sine-60min-128k.mp3"
mkdir -p "$cache"
if [[ ! -s "$hour" ]]; then
    echo "Encoding a 60-minute test file into $cache (once)" >&2
    ffmpeg -v error -f lavfi -i "sine=frequency=440:duration=3600" -ac 2 -ar 44100 \
        -c:a libmp3lame -b:a 128k "$hour.partial.mp3"
    mv "$hour.partial.mp3" "$hour"
fi
