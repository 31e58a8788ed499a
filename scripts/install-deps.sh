#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running need, only those missing.
# Usage: scripts/install-deps.sh [--bench] [--fuzz] [--package]
set -euo pipefail

packages=(
    build-essential cmake pkg-config
    qt6-base-dev qt6-svg-dev libqt6svg6 qt6-image-formats-plugins qt6-qpa-plugins libgl-dev
    nlohmann-json3-dev libpci-dev pci.ids
    ffmpeg fonts-inter
    xvfb xauth
)
for arg in "$@"; do
    case "$arg" in
    --bench) packages+=(imagemagick hyperfine) ;;
    --fuzz) packages+=(clang libclang-rt-14-dev) ;;
    --package) packages+=(desktop-file-utils appstream dpkg-dev file) ;;
    *) echo "unknown option: $arg" >&2; exit 2 ;;
    esac
done

if ! command -v apt-get >/dev/null 2>&1 || ! command -v dpkg-query >/dev/null 2>&1; then
    echo "This system has no apt. Install these packages (or their equivalents) by hand:"
    printf '  %s\n' "${packages[@]}"
    exit 1
fi

missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
if [[ $(id -u) -eq 0 ]]; then
    sudo=()
else
    sudo=(sudo)
fi
"${sudo[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
