#!/usr/bin/env bash
# Takes the README's screenshots: the program as a new user first sees it, in the dark and light
# themes, in French and English, on a virtual X screen (Xvfb). Needs xvfb and ImageMagick.
# Usage: scripts/take-screenshots.sh [build-dir]   (writes docs/screenshots/*.png)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
out=docs/screenshots
mkdir -p "$out"

display=90
shoot() { # language theme
    local home
    home=$(mktemp -d)
    display=$((display + 1)) # a screen of its own for each shot
    mkdir -p "$home/.config/Vantorq_Converter"
    printf '{\n    "language": "%s",\n    "theme": "%s"\n}' "$1" "$2" \
        >"$home/.config/Vantorq_Converter/settings.json"
    # Without a window manager the window opens at the screen's corner, undecorated.
    HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
        xvfb-run -n "$display" -s "-screen 0 1280x900x24" bash -c '
            "$0" & program=$!
            # Hardware detection runs before the window shows; wait for it, then for painting.
            for _ in $(seq 100); do
                xwininfo -root -tree | grep -q "Vantorq Video Converter" && break
                sleep 0.2
            done
            sleep 1.5
            import -window root -crop 1000x700+0+0 +repage "$1"
            kill "$program"' "$build/vantorq-video-converter" "$out/first-start-$2-$1.png"
    rm -rf "$home"
}

for language in en fr; do
    for theme in dark light; do
        shoot "$language" "$theme"
    done
done
ls -l "$out"
