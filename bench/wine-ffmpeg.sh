#!/usr/bin/env bash
# Conversion time of the bundled ffmpeg.exe under Wine against the system's ffmpeg, on the same
# generated 720p clip, for each container the window writes. Rounds alternate the two programs
# and each round gives one ratio (Wine time / Linux time); the script prints their median.
# Usage: bench/wine-ffmpeg.sh FFMPEG_EXE_DIR [ROUNDS]
#   WINEPREFIX   the Wine prefix to run in (default: a new one in the scratch folder)
set -euo pipefail
export LC_ALL=C # dots in the figures

exe_dir=$(realpath "${1:?usage: bench/wine-ffmpeg.sh FFMPEG_EXE_DIR [ROUNDS]}")
rounds=${2:-5}
[[ -x $exe_dir/ffmpeg.exe ]] || { echo "no ffmpeg.exe in $exe_dir" >&2; exit 2; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export WINEDEBUG=-all
if [[ -z ${WINEPREFIX:-} ]]; then
    export WINEPREFIX=$scratch/wine
    wineboot --init >/dev/null 2>&1
fi

clip=$scratch/clip-720p.mp4
ffmpeg -v error -f lavfi -i testsrc2=size=1280x720:rate=30:duration=10 \
    -f lavfi -i sine=frequency=440:sample_rate=48000:duration=10 \
    -c:v libx264 -preset veryfast -c:a aac "$clip"

# Container, then the encoders the window picks for it by default (mov and mkv take the others).
cases=(
    "mp4 -c:v libx264 -c:a aac"
    "mov -c:v libx264 -c:a ac3"
    "mkv -c:v libx265 -c:a libvorbis"
    "avi -c:v mpeg4 -c:a libmp3lame"
    "webm -c:v libvpx-vp9 -c:a libopus"
)

seconds_of() {
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN {print b - a}'
}

median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

wine "$exe_dir/ffmpeg.exe" -version >/dev/null 2>&1 # the first start sets the prefix up
printf '%-5s %10s %10s %8s\n' container linux_s wine_s ratio
for case in "${cases[@]}"; do
    read -r container options <<<"$case"
    ratios=()
    linux_times=()
    wine_times=()
    for ((round = 0; round < rounds; round++)); do
        # shellcheck disable=SC2086 # the options are words
        linux=$(seconds_of ffmpeg -y -i "$clip" $options "$scratch/out.$container")
        # shellcheck disable=SC2086
        windows=$(seconds_of wine "$exe_dir/ffmpeg.exe" -y -i "$clip" $options \
            "$scratch/out-wine.$container")
        linux_times+=("$linux")
        wine_times+=("$windows")
        ratios+=("$(awk -v w="$windows" -v l="$linux" 'BEGIN {print w / l}')")
    done
    printf '%-5s %10.2f %10.2f %8.2f\n' "$container" \
        "$(printf '%s\n' "${linux_times[@]}" | median)" \
        "$(printf '%s\n' "${wine_times[@]}" | median)" \
        "$(printf '%s\n' "${ratios[@]}" | median)"
done
