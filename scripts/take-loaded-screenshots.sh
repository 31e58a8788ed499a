#!/usr/bin/env bash
# Takes the README's screenshots of the window at work: a video taken in, with its information
# and the estimated output size, image mode with a picture taken in, and a conversion running. The program runs on a
# virtual X screen (Xvfb); the file goes in through the real open-file dialog, driven by xdotool.
# Needs xvfb, xdotool, ImageMagick and ffmpeg (scripts/install-deps.sh --bench).
# Usage: scripts/take-loaded-screenshots.sh [build-dir]   (writes docs/screenshots/*.png)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
out=docs/screenshots
mkdir -p "$out"
media=$(mktemp -d)
trap 'rm -rf "$media"' EXIT

# The files shown: a 12-second 720p clip and a 1600 x 1200 photo.
ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=1280x720:rate=30:duration=12 \
    -f lavfi -i sine=frequency=440:duration=12 -c:v libx264 -preset veryfast -b:v 3M \
    -pix_fmt yuv420p -c:a aac -b:a 160k "$media/holiday-trip.mp4"
ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=1600x1200 -frames:v 1 \
    "$media/garden-photo.jpg"

display=${display:-2410}
source scripts/xvfb-common.sh

shoot() { # name language theme mode file [steps after the file went in]
    local settings
    settings=$(printf '{\n    "language": "%s",\n    "theme": "%s",\n    "conversion_mode": "%s",\n    "last_output_folder": "%s"\n}' \
        "$2" "$3" "$4" "${output_folder:-$HOME/Videos}")
    # The file card's Browse button is at (178, 280) in both modes; it opens the real dialog.
    shoot_window "$settings" "$out/$1-$3-$2.png" \
        "xdotool mousemove 178 280 click 1; sleep 1.5; xdotool type --delay 5 $(printf %q "$5")
        xdotool key Return; sleep 2; ${6:-}"
}

shoot video-loaded en dark video "$media/holiday-trip.mp4"
shoot video-loaded fr light video "$media/holiday-trip.mp4"
shoot image-loaded en dark image "$media/garden-photo.jpg"
shoot image-loaded fr light image "$media/garden-photo.jpg"
# WebM (VP9, a slow encoder) keeps the run going: pick it in the output format list (4 down
# from mp4), close the codec-adjustment box, press Start, let the progress move, park the mouse.
converting='xdotool mousemove 607 162 click 1; sleep 0.7; xdotool key Down Down Down Down Return
    sleep 1; xdotool key Return; sleep 0.5; xdotool mousemove 868 357 click 1; sleep 4
    xdotool mousemove 999 699; sleep 0.3'
# The run writes its file: into a folder of its own, removed afterwards.
output_folder=/tmp/vantorq-screenshots/Videos
mkdir -p "$output_folder"
trap 'rm -rf "$media" /tmp/vantorq-screenshots' EXIT
shoot converting en dark video "$media/holiday-trip.mp4" "$converting"
shoot converting fr light video "$media/holiday-trip.mp4" "$converting"
ls -l "$out"
