#!/usr/bin/env bash
# Takes the README's screenshots of the estimated output size in each of its states: the first
# guess right after a video is taken in, the measuring that follows, the measured size with its
# tooltip, and the first guess kept as unsure when no ffmpeg can measure it. The program runs on
# a virtual X screen (Xvfb); the file goes in through the real open-file dialog (xdotool).
# Needs xvfb, xdotool, ImageMagick and ffmpeg (scripts/install-deps.sh --bench).
# Usage: scripts/take-estimate-screenshots.sh [build-dir] [display]   (docs/screenshots/*.png)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
display=${2:-2470}
source scripts/xvfb-common.sh
out=docs/screenshots
mkdir -p "$out"
media=$(mktemp -d)
trap 'rm -rf "$media"' EXIT

# A 40-second 1080p clip: VP9 samples of it take a few seconds, long enough to be seen.
ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=1920x1080:rate=30:duration=40 \
    -f lavfi -i sine=frequency=440:duration=40 -c:v libx264 -preset veryfast -b:v 4M \
    -pix_fmt yuv420p -c:a aac -b:a 160k "$media/holiday-trip.mp4"
# A program folder without ffmpeg, for the shot where nothing can measure.
mkdir -p "$media/no-ffmpeg"
ln -s "$(command -v ffprobe)" "$media/no-ffmpeg/ffprobe"

# shoot NAME LANGUAGE THEME FORMAT PROGRAM-PATH WAIT [HOVER]: takes the video in with the
# output format FORMAT and the search path PROGRAM-PATH (empty: the usual one), waits WAIT
# seconds, hovers the point HOVER when set, and writes the window to NAME.
shoot() {
    local home
    home=$(mktemp -d)
    mkdir -p "$home/.config/Vantorq_Converter"
    printf '{"language": "%s", "theme": "%s", "conversion_mode": "video", %s}' \
        "$2" "$3" "$4" >"$home/.config/Vantorq_Converter/settings.json"
    HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
        xvfb-run -n "$display" -s "-screen 0 ${screen_size}x24" bash -c '
            source "$6"
            PATH="${2:-$PATH}" "$0" & program=$!
            wait_for_window
            # The file card'\''s Browse button opens the real dialog.
            xdotool mousemove 178 280 click 1; sleep 1.5
            xdotool type --delay 5 "$3"; xdotool key Return
            sleep "$4"
            if [ -n "$5" ]; then
                # Qt shows tooltips in the active window only; without a window manager
                # the input focus makes it active.
                xdotool search --onlyvisible --name "Vantorq Video Converter" windowfocus --sync
                xdotool mousemove $5; sleep 0.2; xdotool mousemove_relative 2 1; sleep 1.5
            fi
            capture_window "$1"
            kill "$program"' \
        "$build/vantorq-video-converter" "$out/$1-$3-$2.png" "$5" "$media/holiday-trip.mp4" \
        "$6" "${7:-}" "$xvfb_common"
    rm -rf "$home"
    sleep 1 # the screen's server gone before the next one takes its number
}

mp4='"last_format": "mp4"'
webm='"last_format": "webm", "last_video_codec": "vp9", "last_audio_codec": "opus"'
for language in ${languages:-en fr}; do
    theme=$([ $language = en ] && echo dark || echo light)
    [ -n "${only_hover:-}" ] || shoot estimate-first-guess $language $theme "$webm" "" 0.3
    [ -n "${only_hover:-}" ] || shoot estimate-measuring $language $theme "$webm" "" 2.5
    shoot estimate-measured $language $theme "$mp4" "" 14 "${hover:-165 474}"
    shoot estimate-unsure $language $theme "$mp4" "$media/no-ffmpeg" 3 "${hover:-165 474}"
done
ls -l "$out"/estimate-*
