#!/usr/bin/env bash
# Takes the README's screenshots of the boxes a run can show: a failed run's box (the disk is
# full), a stopped run, the success box, the questions before an earlier output is replaced and
# before a run is stopped, and Qt's file dialog in the dark theme. The program runs on a virtual
# X screen (Xvfb), driven by xdotool; the full disk is a small tmpfs, so this script needs root.
# Usage: scripts/take-dialog-screenshots.sh [build-dir]   (writes docs/screenshots/*.png)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
out=$(realpath docs/screenshots)
mkdir -p "$out"
work=$(mktemp -d)
full="$work/full-disk"
cleanup() { umount "$full" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT

# A short clip that converts at once, a long one that keeps a WebM run going.
ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=640x360:rate=25:duration=2 \
    -f lavfi -i sine=frequency=440:duration=2 -c:v libx264 -preset veryfast -pix_fmt yuv420p \
    -c:a aac "$work/beach.mp4"
ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=1280x720:rate=30:duration=20 \
    -f lavfi -i sine=frequency=440:duration=20 -c:v libx264 -preset veryfast -pix_fmt yuv420p \
    -c:a aac "$work/holiday-trip.mp4"
mkdir -p "$full" "$work/Videos"
mount -t tmpfs -o size=16k tmpfs "$full"

display=${display:-2430}
source scripts/xvfb-common.sh

settings() { # language theme output-folder
    printf '{\n    "language": "%s",\n    "theme": "%s",\n    "conversion_mode": "video",\n    "last_output_folder": "%s"\n}' \
        "$1" "$2" "$3"
}
# The file card's Browse button opens the real dialog; the path is typed into it.
take_in="xdotool mousemove 178 280 click 1; sleep 1.5; xdotool type --delay 5"
start='xdotool mousemove 868 357 click 1'

shoot_window "$(settings en dark "$full")" "$out/failure-box-dark-en.png" \
    "$take_in $work/beach.mp4; xdotool key Return; sleep 2; $start; sleep 4"
shoot_window "$(settings fr light "$full")" "$out/failure-box-light-fr.png" \
    "$take_in $work/beach.mp4; xdotool key Return; sleep 2; $start; sleep 4"
# WebM keeps the run going: pick it in the output format list (4 down from mp4). The stop
# question opens with No as its default; Shift+Tab and Space answer Yes. Choosing WebM shows
# the codec-adjustment box first, which Return closes.
webm='xdotool mousemove 607 162 click 1; sleep 0.7; xdotool key Down Down Down Down Return; sleep 1
      xdotool key Return; sleep 0.5'
shoot_window "$(settings en dark "$work/Videos")" "$out/stop-question-dark-en.png" \
    "$take_in $work/holiday-trip.mp4; xdotool key Return; sleep 2; $webm; $start; sleep 3
     xdotool mousemove 868 357 click 1; sleep 1"
shoot_window "$(settings en dark "$work/Videos")" "$out/stopped-dark-en.png" \
    "$take_in $work/holiday-trip.mp4; xdotool key Return; sleep 2; $webm; $start; sleep 3
     xdotool mousemove 868 357 click 1; sleep 1; xdotool key shift+Tab space; sleep 2
     xdotool mousemove 999 599"
# A first run writes beach_converted.mp4; the second asks before anything starts.
shoot_window "$(settings fr dark "$work/Videos")" "$out/replace-question-dark-fr.png" \
    "$take_in $work/beach.mp4; xdotool key Return; sleep 2; $start; sleep 4; xdotool key Return
     sleep 1; $start; sleep 1"
# The success box of a run, in both themes and languages.
for shot in "en dark" "fr light"; do
    set -- $shot
    mkdir -p "$work/success-$1"
    shoot_window "$(settings "$1" "$2" "$work/success-$1")" "$out/success-box-$2-$1.png" \
        "$take_in $work/beach.mp4; xdotool key Return; sleep 2; $start; sleep 4"
done
# The same questions in the other theme and language.
mkdir -p "$work/Videos-en"
shoot_window "$(settings en light "$work/Videos-en")" "$out/replace-question-light-en.png" \
    "$take_in $work/beach.mp4; xdotool key Return; sleep 2; $start; sleep 4; xdotool key Return
     sleep 1; $start; sleep 1"
shoot_window "$(settings fr light "$work/Videos")" "$out/stop-question-light-fr.png" \
    "$take_in $work/holiday-trip.mp4; xdotool key Return; sleep 2; $webm; $start; sleep 3
     xdotool mousemove 868 357 click 1; sleep 1"
shoot_window "$(settings en dark "$work/Videos")" "$out/file-dialog-dark-en.png" \
    "$take_in $work/Videos; xdotool key Return; sleep 1; xdotool mousemove 530 330 click 1
     sleep 0.5"
ls -l "$out"
