#!/usr/bin/env bash
# Takes the README's screenshots of one real conversion by the Windows build under Wine, with the
# ffmpeg.exe and ffprobe.exe bundled beside it: a 720p clip chosen through the open-file dialog,
# WebM picked as the output format, the progress while it runs, then the success box.
# Runs on a virtual X screen (Xvfb) without a window manager, driven by xdotool.
# Usage: scripts/take-windows-conversion-screenshots.sh [build-windows-dir]
#   (writes docs/screenshots/windows-converting-dark-en.png and windows-converted-dark-en.png)
set -euo pipefail
window_named() { # TITLE: the id of the first window Wine mapped with that title
    xwininfo -root -tree | awk -v title="\"$1\":" 'index($0, title) {print $1; exit}'
}
wait_for() { # TITLE
    for _ in $(seq 150); do
        [[ -n "$(window_named "$1")" ]] && return
        sleep 0.2
    done
    echo "no window \"$1\"" >&2
    exit 1
}
# Wine without a window manager takes a press and a release apart, not a quick click.
click() { # WINDOW X Y, relative to the window
    xdotool mousemove --window "$1" "$2" "$3"
    sleep 0.3
    xdotool mousedown 1
    sleep 0.1
    xdotool mouseup 1
}
shoot() { # WINDOW SHOT: the window with any box over it, as the screen shows them
    local geometry
    geometry=$(xwininfo -id "$1" | awk '/Width:/ {w = $2} /Height:/ {h = $2}
        /Absolute upper-left X:/ {x = $4} /Absolute upper-left Y:/ {y = $4}
        END {printf "%dx%d+%d+%d", w, h, x, y}')
    import -window root -crop "$geometry" +repage "$2"
}
converting() { pgrep -f 'ffmpeg\.exe' >/dev/null; }

# The run itself, on the virtual screen.
drive() {
    local clip=$1 main runner
    scripts/wine-run.sh "$program" &
    runner=$!
    wait_for "Vantorq Video Converter"
    sleep 3 # Wine may map the window anew; then the first paint
    main=$(window_named "Vantorq Video Converter")
    click "$main" 178 280 # the input card's Browse button opens the open-file dialog
    wait_for "Select a file"
    sleep 1
    xdotool type --delay 20 "$clip"
    xdotool key Return
    sleep 4 # ffprobe.exe reads the clip
    click "$main" 607 163 # the output format list: mp4, mov, avi, mkv, webm
    sleep 1
    for _ in 1 2 3 4; do xdotool key Down && sleep 0.2; done
    xdotool key Return
    sleep 1.5
    xdotool key Return # the box that names the codecs WebM takes
    sleep 1
    click "$main" 868 383 # Start conversion
    sleep 6
    xdotool mousemove 1279 899
    shoot "$main" "$out/windows-converting-dark-en.png"
    for _ in $(seq 600); do # VP9 is slow: up to two minutes under Wine
        converting || break
        sleep 0.2
    done
    sleep 2 # the success box
    shoot "$main" "$out/windows-converted-dark-en.png"
    wineserver --kill
    wait "$runner" || true
}
if [[ ${1:-} == --drive ]]; then
    drive "$2"
    exit
fi

self=$(realpath "$0")
cd "$(dirname "$self")/.."
build=$(realpath "${1:-build-windows}")
program=$build/vantorq-video-converter/vantorq-video-converter.exe
[[ -f "$program" && -f "$(dirname "$program")/ffmpeg.exe" ]] || {
    echo "No $program with ffmpeg.exe beside it: run scripts/build-windows.sh first" >&2
    exit 1
}
out=$(realpath docs/screenshots)
export WINEPREFIX=$build/wine-prefix WINEDEBUG=-all
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A 12-second 720p clip, and the settings of a new user whose last output folder is `videos`.
mkdir -p "$work/videos" "$work/appdata/Vantorq_Converter"
ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=1280x720:rate=30:duration=12 \
    -f lavfi -i sine=frequency=440:duration=12 -c:v libx264 -preset veryfast -b:v 3M \
    -pix_fmt yuv420p -c:a aac -b:a 160k "$work/holiday-trip.mp4"
windows_path() { local path=$1 && echo "Z:${path//\//\\}"; }
videos=$(windows_path "$work/videos")
printf '{\n    "language": "en",\n    "theme": "dark",\n    "last_output_folder": "%s"\n}' \
    "${videos//\\/\\\\}" >"$work/appdata/Vantorq_Converter/settings.json"

export program out
APPDATA=$work/appdata xvfb-run -a -s "-screen 0 1600x1200x24" \
    "$self" --drive "$(windows_path "$work/holiday-trip.mp4")"
ls -l "$out"/windows-convert*-dark-en.png "$work/videos"
