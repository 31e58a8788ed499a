#!/usr/bin/env bash
# Takes the README's screenshots of the Windows build under Wine, on a virtual X screen (Xvfb)
# without a window manager: dark English, light French, as a new user first sees them.
# Usage: scripts/take-windows-screenshots.sh [build-windows-dir]   (writes docs/screenshots/)
# Needs the runnable folder the Windows build leaves (build-windows/vantorq-video-converter/).
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build-windows}")
program=$build/vantorq-video-converter/vantorq-video-converter.exe
[[ -f "$program" ]] || {
    echo "No $program: run scripts/build-windows.sh first" >&2
    exit 1
}
out=docs/screenshots
mkdir -p "$out"
export WINEPREFIX=$build/wine-prefix WINEDEBUG=-all

# shoot LANGUAGE THEME: the window with those settings, in a fresh APPDATA folder.
shoot() {
    local appdata shot=$out/windows-first-start-$2-$1.png
    appdata=$(mktemp -d)
    mkdir -p "$appdata/Vantorq_Converter"
    printf '{\n    "language": "%s",\n    "theme": "%s"\n}' "$1" "$2" \
        >"$appdata/Vantorq_Converter/settings.json"
    APPDATA=$appdata xvfb-run -a -s "-screen 0 1600x1200x24" bash -c '
        main_window() {
            xwininfo -root -tree |
                awk "/\"Vantorq Video Converter\": \\(\"vantorq-video-converter.exe\"/ {print \$1}"
        }
        scripts/wine-run.sh "$0" & runner=$!
        for _ in $(seq 150); do
            [[ -n "$(main_window)" ]] && break
            sleep 0.2
        done
        sleep 3 # Wine may map the window anew; then the first paint
        window=$(main_window)
        [[ -n "$window" ]] || { echo "the window did not show" >&2; exit 1; }
        import -window "$window" "$1"
        wineserver --kill
        wait "$runner" || true' "$program" "$shot"
    rm -rf "$appdata"
    echo "$shot"
}

shoot en dark
shoot fr light
