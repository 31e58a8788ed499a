#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running need, only those missing, and
# the French locale the tests use. Needs only bash and apt: a fresh machine may lack even make.
# Usage: scripts/install-deps.sh [--bench] [--fuzz] [--package] [--windows]
# --windows: what the Windows build needs, and a deb-src entry for the machine's Debian archive
# (for `apt-get source`).
set -euo pipefail

packages=(
    build-essential cmake pkg-config
    qt6-base-dev qt6-svg-dev libqt6svg6 qt6-image-formats-plugins qt6-qpa-plugins libgl-dev
    qt6-translations-l10n
    nlohmann-json3-dev libpci-dev pci.ids libexif-dev libwebp-dev libfontconfig-dev
    ffmpeg fonts-inter imagemagick
    locales
    xvfb xauth
    # Qt6Gui's CMake files look for xkbcommon's headers, for Qt's private API only; without
    # them every configure prints a harmless "Could NOT find XKB".
    libxkbcommon-dev
)
windows=0
for arg in "$@"; do
    case "$arg" in
    --bench) packages+=(hyperfine xdotool x11-utils libvips-tools) ;; # also for the screenshots
    --fuzz) packages+=(clang libclang-rt-14-dev) ;;
    --package) packages+=(desktop-file-utils appstream dpkg-dev file) ;;
    # The cross compiler, Qt's sources (dpkg-source) and host tools, autotools for libexif,
    # Wine for the tests and the screenshots, NSIS for the installer.
    --windows)
        packages+=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine wine64 nsis
            ninja-build dpkg-dev xz-utils perl qt6-base-dev-tools autoconf automake libtool
            autopoint x11-utils)
        # ffmpeg for Windows and its libraries from Debian's sources; the conversion screenshots
        # drive the window.
        packages+=(nasm libz-mingw-w64-dev xdotool)
        windows=1
        ;;
    *) echo "unknown option: $arg" >&2; exit 2 ;;
    esac
done

if ! command -v apt-get >/dev/null 2>&1 || ! command -v dpkg-query >/dev/null 2>&1; then
    echo "This system has no apt. Install these packages (or their equivalents) by hand:"
    printf '  %s\n' "${packages[@]}"
    exit 1
fi

# Every step that needs root, as the shell lines that root would type: they are run as they
# stand, or shown as they stand when there is no sudo.
steps=()
needs=() # what the steps set up, for the messages
# `apt-get source` needs a deb-src line for the same archive as the binary packages: the
# Debian entries copied with their type changed.
deb_src=/etc/apt/sources.list.d/vantorq-deb-src.sources
if [[ $windows -eq 1 ]] &&
    ! grep -rqsE '^[[:space:]]*(deb-src[[:space:]]|Types:.*deb-src)' \
        /etc/apt/sources.list /etc/apt/sources.list.d/; then
    if [[ -f /etc/apt/sources.list.d/debian.sources ]]; then
        steps+=("sed -E 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources > $deb_src")
    else
        steps+=("sed -nE 's/^[[:space:]]*deb[[:space:]]+/deb-src /p' /etc/apt/sources.list > ${deb_src%.sources}.list")
    fi
    needs+=("a deb-src entry for apt-get source")
fi
missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
if [[ ${#missing[@]} -gt 0 || ${#steps[@]} -gt 0 ]]; then
    steps+=("apt-get update")
fi
if [[ ${#missing[@]} -gt 0 ]]; then
    steps+=(
        "DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends ${missing[*]}")
    needs+=("the missing packages")
fi
# The tests check that number parsing and formatting ignore a French system locale.
if ! locale -a 2>/dev/null | grep -qiE '^fr_FR\.utf-?8$'; then
    entry='fr_FR.UTF-8 UTF-8'
    steps+=("grep -qsx '$entry' /etc/locale.gen || echo '$entry' >> /etc/locale.gen" "locale-gen")
    needs+=("the French locale fr_FR.UTF-8")
fi
[[ ${#steps[@]} -gt 0 ]] || exit 0

what=${needs[0]}
for need in "${needs[@]:1}"; do
    what+=" and $need"
done
# The steps from index $1 on, for root to type, then exits.
show_steps_and_exit() {
    printf '  %s\n' "${steps[@]:$1}"
    echo "then run $0 again."
    exit 1
}
if [[ $(id -u) -eq 0 ]]; then
    echo "Setting up $what."
    sudo=()
elif command -v sudo >/dev/null 2>&1; then
    echo "Setting up $what needs root: running it through sudo, which may ask for your password."
    sudo=(sudo)
else
    echo "Setting up $what needs root, and there is no sudo. As root, run:"
    show_steps_and_exit 0
fi
for i in "${!steps[@]}"; do
    echo "+ ${steps[i]}"
    if ! "${sudo[@]}" bash -c "${steps[i]}"; then
        echo "That failed. What is left to run as root:"
        show_steps_and_exit "$i"
    fi
done
