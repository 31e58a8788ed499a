#!/usr/bin/env bash
# Takes the README's screenshots of a batch: several clips and a picture picked at once in the
# real open-file dialog (the picture is listed as skipped in video mode), the batch running, its
# summary, and the questions before outputs are replaced and before it is stopped. The program
# runs on a virtual X screen (Xvfb), driven by xdotool.
# Needs xvfb, xdotool, ImageMagick and ffmpeg (scripts/install-deps.sh --bench).
# Usage: scripts/take-batch-screenshots.sh [build-dir]   (writes docs/screenshots/batch-*.png)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
out=docs/screenshots
mkdir -p "$out"
media=$(mktemp -d)
trap 'rm -rf "$media" /tmp/vantorq-batch-screenshots' EXIT

# A holiday's clips: three of 12 s at 720p (long enough to watch run), and a photo.
for name in beach-morning harbour-walk sunset-dinner; do
    ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=1280x720:rate=30:duration=12 \
        -f lavfi -i sine=frequency=440:duration=12 -c:v libx264 -preset veryfast -b:v 3M \
        -pix_fmt yuv420p -c:a aac -b:a 160k "$media/$name.mp4"
done
ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=1600x1200 -frames:v 1 \
    "$media/garden-photo.jpg"
# Short ones for the summary, which comes within seconds.
mkdir -p "$media/short"
for name in beach-morning harbour-walk sunset-dinner; do
    ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=640x360:rate=25:duration=1 \
        -c:v libx264 -preset veryfast -pix_fmt yuv420p "$media/short/$name.mp4"
done
cp "$media/garden-photo.jpg" "$media/short/"

display=${display:-2450}
source scripts/xvfb-common.sh

shoot() { # name language theme folder [steps after the files went in]
    local settings folder="$4"
    mkdir -p "/tmp/vantorq-batch-screenshots/$1-$3-$2"
    settings=$(printf '{\n    "language": "%s",\n    "theme": "%s",\n    "conversion_mode": "video",\n    "last_output_folder": "%s"\n}' \
        "$2" "$3" "/tmp/vantorq-batch-screenshots/$1-$3-$2")
    # Browse (178, 280) opens the real dialog: into the folder, then every file by name.
    shoot_window "$settings" "$out/$1-$3-$2.png" \
        "xdotool mousemove 178 280 click 1; sleep 1.5
        xdotool type --delay 5 $(printf %q "$folder"); xdotool key Return; sleep 1.5
        xdotool key ctrl+a BackSpace; sleep 0.3
        xdotool type --delay 20 '\"beach-morning.mp4\" \"harbour-walk.mp4\" \"sunset-dinner.mp4\" \"garden-photo.jpg\"'
        sleep 0.5; xdotool key Return; sleep 2; ${5:-}"
}

# WebM (VP9, a slow encoder) keeps the batch going: pick it in the output format list (4 down
# from mp4), close the codec-adjustment box, press Start, let the first file move.
running='xdotool mousemove 607 162 click 1; sleep 0.7; xdotool key Down Down Down Down Return
    sleep 1; xdotool key Return; sleep 0.5; xdotool mousemove 868 357 click 1; sleep 5
    xdotool mousemove 999 699; sleep 0.3'
# MP4 from short clips: Start, and the summary comes.
summary='xdotool mousemove 868 357 click 1; sleep 6; xdotool mousemove 999 699; sleep 0.3'
# Stop during a batch asks about this file or all of them.
stop_question="$running; xdotool mousemove 868 357 click 1; sleep 1"
# Outputs of the same names already in the folder: one question for the whole batch.
replace_question='xdotool mousemove 868 357 click 1; sleep 1'
existing=/tmp/vantorq-batch-screenshots/batch-replace-question-dark-fr
mkdir -p "$existing"
for name in beach-morning harbour-walk sunset-dinner; do
    cp "$media/short/$name.mp4" "$existing/${name}_converted.mp4"
done
shoot batch-stop-question en light "$media" "$stop_question"
shoot batch-replace-question fr dark "$media/short" "$replace_question"
shoot batch-running en dark "$media" "$running"
shoot batch-running fr light "$media" "$running"
shoot batch-summary en dark "$media/short" "$summary"
shoot batch-summary fr light "$media/short" "$summary"
ls -l "$out"/batch-*
