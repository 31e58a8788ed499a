#!/usr/bin/env bash
# Renders the program's mark (art/mark.svg) into the files read at run time: the multi-size
# window icon resources/icons/icon.ico and the 512-pixel resources/logo.png. Needs ImageMagick.
# Run it after changing the mark, and commit what it writes.
set -euo pipefail
cd "$(dirname "$0")/.."
master=art/mark.svg

# Rendered large once, then scaled down for each size, so that small sizes stay crisp.
render() { convert -background none -density 576 "$master" -resize "$1x$1" -depth 8 "$2"; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
frames=()
for size in 16 32 48 64 128 256; do
    render "$size" "$tmp/$size.png"
    frames+=("$tmp/$size.png")
done
convert "${frames[@]}" resources/icons/icon.ico
render 512 resources/logo.png
identify resources/icons/icon.ico resources/logo.png
