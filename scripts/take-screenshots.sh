#!/usr/bin/env bash
# Takes the README's screenshots: the program as a new user first sees it, in the dark and light
# themes, in French and English, on a virtual X screen (Xvfb). Needs xvfb and ImageMagick.
# Usage: scripts/take-screenshots.sh [build-dir]   (writes docs/screenshots/*.png)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
out=docs/screenshots
mkdir -p "$out"

display=${display:-2400}
source scripts/xvfb-common.sh

shoot() { # language theme
    shoot_window "$(printf '{\n    "language": "%s",\n    "theme": "%s"\n}' "$1" "$2")" \
        "$out/first-start-$2-$1.png"
}

for language in en fr; do
    for theme in dark light; do
        shoot "$language" "$theme"
    done
done
ls -l "$out"
