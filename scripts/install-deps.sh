#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running need, only those missing.
# Usage: scripts/install-deps.sh [--bench] [--fuzz] [--package] [--windows]
# --windows also adds a deb-src entry for the machine's Debian archive, for `apt-get source`.
set -euo pipefail

packages=(
    build-essential cmake pkg-config
    qt6-base-dev qt6-svg-dev libqt6svg6 qt6-image-formats-plugins qt6-qpa-plugins libgl-dev
    nlohmann-json3-dev libpci-dev pci.ids
    ffmpeg fonts-inter imagemagick
    locales
    xvfb xauth
)
windows=0
for arg in "$@"; do
    case "$arg" in
    --bench) packages+=(hyperfine xdotool x11-utils) ;; # also for the screenshots
    --fuzz) packages+=(clang libclang-rt-14-dev) ;;
    --package) packages+=(desktop-file-utils appstream dpkg-dev file) ;;
    # The Windows build: the cross compiler, Qt's sources and host tools, Wine for the tests and
    # screenshots, NSIS for the installer.
    --windows)
        packages+=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine wine64 nsis
            ninja-build dpkg-dev xz-utils perl qt6-base-dev-tools qt6-translations-l10n
            x11-utils imagemagick)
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

if [[ $(id -u) -eq 0 ]]; then
    sudo=()
elif command -v sudo >/dev/null 2>&1; then
    sudo=(sudo)
else
    sudo=(false)
fi

# `apt-get source` needs a deb-src line for the same archive as the binary packages.
has_deb_src() {
    grep -rqsE '^[[:space:]]*(deb-src[[:space:]]|Types:.*deb-src)' \
        /etc/apt/sources.list /etc/apt/sources.list.d/
}
add_deb_src() {
    local list=/etc/apt/sources.list.d/vantorq-deb-src.sources
    local entries=""
    if [[ -f /etc/apt/sources.list.d/debian.sources ]]; then
        entries=$(sed -E 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources)
    elif [[ -f /etc/apt/sources.list ]]; then
        list=/etc/apt/sources.list.d/vantorq-deb-src.list
        entries=$(sed -nE 's/^[[:space:]]*deb[[:space:]]+/deb-src /p' /etc/apt/sources.list)
    fi
    if [[ -z "$entries" ]]; then
        echo "No Debian apt source found to mirror as deb-src; add one by hand for apt-get source."
        exit 1
    fi
    if [[ "${sudo[*]}" == false ]]; then
        echo "No sudo to add a deb-src entry. As root, write this to $list:"
        echo "$entries"
        exit 1
    fi
    echo "Adding deb-src entries in $list"
    printf '%s\n' "$entries" | "${sudo[@]}" tee "$list" >/dev/null
    "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=900 update
}
if [[ $windows -eq 1 ]] && ! has_deb_src; then
    add_deb_src
fi

missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
if [[ ${#missing[@]} -gt 0 ]]; then
    if [[ "${sudo[*]}" == false ]]; then
        echo "Missing packages, and no sudo to install them. As root, run:"
        echo "  apt-get update && apt-get install ${missing[*]}"
        exit 1
    fi
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=900 update
    # Through env: sudo drops the caller's environment.
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get -o DPkg::Lock::Timeout=900 install -y --no-install-recommends "${missing[@]}"
fi

# The tests check that number parsing and formatting ignore a French system locale.
if ! locale -a 2>/dev/null | grep -qiE '^fr_FR\.utf-?8$'; then
    echo "Generating the fr_FR.UTF-8 locale"
    if [[ "${sudo[*]}" == false ]]; then
        echo "No sudo to generate it. As root, enable fr_FR.UTF-8 in /etc/locale.gen and run locale-gen."
        exit 1
    fi
    if grep -qE '^# *fr_FR\.UTF-8 UTF-8' /etc/locale.gen; then
        "${sudo[@]}" sed -i -E 's/^# *(fr_FR\.UTF-8 UTF-8)/\1/' /etc/locale.gen
    else
        echo 'fr_FR.UTF-8 UTF-8' | "${sudo[@]}" tee -a /etc/locale.gen >/dev/null
    fi
    "${sudo[@]}" locale-gen
fi
