#!/usr/bin/env bash
# Builds the Windows program on this Linux machine. What does not change between runs (ffmpeg and
# its libraries) is built once into a cache outside the clone, one folder per part, keyed by the
# part's version and the options it is built with.
# Usage: scripts/build-windows.sh [ffmpeg]
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cache=${VTQ_WINDOWS_CACHE:-$HOME/.cache/vantorq-windows}
jobs=${VTQ_JOBS:-6}
mingw=x86_64-w64-mingw32

log() { printf '[build-windows] %s\n' "$*" >&2; }

# ---------------------------------------------------------------------------------------------
# ffmpeg and ffprobe for Windows, statically linked, from Debian's source packages.

# Debian source package versions, in build order.
ffmpeg_parts=(libogg libvorbis opus lame x264 x265 libvpx zimg nv-codec-headers ffmpeg)
declare -A part_version=(
    [libogg]=1.3.5-3
    [libvorbis]=1.3.7-1
    [opus]=1.3.1-3
    [lame]=3.100-6
    [x264]=2:0.164.3095+gitbaee400-3
    [x265]=3.5-2
    [libvpx]=1.12.0-1+deb12u5
    [zimg]=3.0.4+ds1-1
    [nv-codec-headers]=11.1.5.2-1
    [ffmpeg]=7:5.1.9-0+deb12u1
)
declare -A part_needs=(
    [libvorbis]=libogg
    [ffmpeg]="libogg libvorbis opus lame x264 x265 libvpx zimg nv-codec-headers"
)
declare -A part_key=()

# The encoders the window offers (NVIDIA's open when the machine has the driver), plus the ones
# that ffmpeg's own defaults and the tests' clips need. Decoders, demuxers, muxers and parsers
# stay complete: users' files come in every format.
ffmpeg_encoders=(
    libx264 libx265 libvpx_vp9 mpeg4 aac libmp3lame libopus libvorbis ac3
    h264_nvenc hevc_nvenc
    wrapped_avframe pcm_s16le pcm_s24le flac eac3 dca png mjpeg ffv1
    ass ssa srt subrip mov_text webvtt dvdsub
)
# The conversion chain (scaling, HDR tone mapping, channel layouts), what ffmpeg inserts itself,
# and the generated sources the encoder probes and tests read.
ffmpeg_filters=(
    scale zscale tonemap colorspace format aformat aresample setsar setdar pad crop fps
    null anull copy acopy trim atrim setpts asetpts transpose hflip vflip rotate
    pan volume apad asplit split concat yadif bwdif overlay select aselect showinfo
    color testsrc testsrc2 nullsrc sine anullsrc aevalsrc
)

# The bytes that decide a part's build: its version, the commands that build it, the compiler,
# and the keys of the parts it links.
part_recipe() {
    local part=$1 need
    echo "$part ${part_version[$part]}"
    declare -f "build_${part//-/_}" configure_autotools
    [[ $part != ffmpeg ]] || declare -p ffmpeg_encoders ffmpeg_filters
    "$mingw-gcc-posix" --version | head -n 1
    for need in ${part_needs[$part]:-}; do part_folder "$need"; done
}

part_folder() {
    local part=$1
    if [[ -z ${part_key[$part]:-} ]]; then
        part_key[$part]=$(part_recipe "$part" | sha256sum | cut -c 1-12)
    fi
    local version=${part_version[$part]#*:}
    echo "$cache/win-$part-${version%-*}-${part_key[$part]}"
}

# Unpacks Debian's source package with Debian's patches into an empty folder.
unpack_source() {
    local part=$1 into=$2 sources=$cache/sources
    mkdir -p "$sources"
    local version=${part_version[$part]#*:}
    local dsc=$sources/${part}_$version.dsc
    if [[ ! -f $dsc ]]; then
        (cd "$sources" && apt-get source --download-only "$part=${part_version[$part]}") ||
            { log "apt-get source $part failed: is there a deb-src entry? (install-deps.sh --windows)"; exit 1; }
    fi
    rm -rf "$into"
    dpkg-source --no-check -x "$dsc" "$into" >/dev/null
}

# PKG_CONFIG_LIBDIR, -I and -L flags for the parts `part` links.
use_needs() {
    local part=$1 need dir
    PKG_CONFIG_LIBDIR=
    need_cflags=
    need_ldflags=
    for need in ${part_needs[$part]:-}; do
        dir=$(part_folder "$need")
        PKG_CONFIG_LIBDIR+="${PKG_CONFIG_LIBDIR:+:}$dir/lib/pkgconfig"
        need_cflags+=" -I$dir/include"
        need_ldflags+=" -L$dir/lib"
    done
    export PKG_CONFIG_LIBDIR
}

configure_autotools() {
    ./configure --host="$mingw" --prefix="$1" --enable-static --disable-shared \
        CC="$mingw-gcc-posix" CXX="$mingw-g++-posix" "${@:2}"
    make -j "$jobs"
    make install
}

build_libogg() { configure_autotools "$1"; }
build_libvorbis() { configure_autotools "$1" --disable-docs --disable-examples; }
# Debian's opus turns on _FORTIFY_SOURCE, whose __memcpy_chk a static mingw link lacks.
build_opus() { configure_autotools "$1" --disable-hardening --disable-doc --disable-extra-programs; }
build_lame() { configure_autotools "$1" --disable-frontend --disable-gtktest; }
build_zimg() {
    ./autogen.sh
    configure_autotools "$1" --disable-testapp --disable-example
}

build_x264() {
    ./configure --host="$mingw" --cross-prefix="$mingw-" --prefix="$1" --enable-static \
        --disable-cli --disable-opencl
    make -j "$jobs"
    make install
}

# 8-bit only: the window writes 8-bit 4:2:0.
build_x265() {
    cmake -S source -B build -G Ninja -DCMAKE_SYSTEM_NAME=Windows -DCMAKE_SYSTEM_PROCESSOR=x86_64 \
        -DCMAKE_C_COMPILER="$mingw-gcc-posix" -DCMAKE_CXX_COMPILER="$mingw-g++-posix" \
        -DCMAKE_RC_COMPILER="$mingw-windres" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$1" -DENABLE_SHARED=OFF -DENABLE_CLI=OFF
    cmake --build build -j "$jobs"
    cmake --install build
    # x265.pc asks for libgcc_s, which mingw only has as a DLL; the static link needs libstdc++.
    sed -i 's/-lgcc_s/-lstdc++/g; s/-lgcc\b//g' "$1/lib/pkgconfig/x265.pc"
}

# VP9 encoding only: ffmpeg's own decoders read VP8 and VP9.
build_libvpx() {
    CROSS="$mingw-" ./configure --target=x86_64-win64-gcc --prefix="$1" --enable-static \
        --disable-shared --disable-examples --disable-tools --disable-docs --disable-unit-tests \
        --disable-vp8 --disable-vp9-decoder
    make -j "$jobs"
    make install
}

# Headers only (NVENC, NVDEC and CUDA are loaded from the driver at run time): Debian's binary
# package, because its source files are not on every mirror.
build_nv_codec_headers() {
    local deb_dir
    deb_dir=$(mktemp -d)
    (cd "$deb_dir" && apt-get download "libffmpeg-nvenc-dev=${part_version[nv-codec-headers]}")
    dpkg-deb -x "$deb_dir"/*.deb "$deb_dir/root"
    mkdir -p "$1/lib/pkgconfig"
    cp -r "$deb_dir/root/usr/include" "$1/"
    sed "s|^prefix=.*|prefix=$1|" "$deb_dir/root/usr/share/pkgconfig/ffnvcodec.pc" \
        >"$1/lib/pkgconfig/ffnvcodec.pc"
    rm -rf "$deb_dir"
}

build_ffmpeg() {
    local IFS=,
    ./configure --prefix="$1" --target-os=mingw32 --arch=x86_64 --cross-prefix="$mingw-" \
        --cc="$mingw-gcc-posix" --cxx="$mingw-g++-posix" \
        --pkg-config=pkg-config --pkg-config-flags=--static \
        --extra-cflags="$need_cflags" --extra-ldflags="-static$need_ldflags" \
        --enable-gpl --enable-libx264 --enable-libx265 --enable-libvpx --enable-libopus \
        --enable-libvorbis --enable-libmp3lame --enable-libzimg \
        --enable-ffnvcodec --enable-nvenc --enable-nvdec --enable-cuvid \
        --disable-ffplay --disable-doc --disable-debug --disable-network \
        --disable-devices --enable-indev=lavfi --disable-protocols --enable-protocol=file,pipe \
        --disable-encoders --enable-encoder="${ffmpeg_encoders[*]}" \
        --disable-filters --enable-filter="${ffmpeg_filters[*]}" \
        >configure.log || { tail -n 40 ffbuild/config.log; exit 1; }
    make -j "$jobs"
    make install
}

# Builds one part into its cache folder unless a finished build is there.
build_part() {
    local part=$1 dir work
    dir=$(part_folder "$part")
    [[ ! -f $dir/.complete ]] || return 0
    log "building $part ${part_version[$part]} into $dir"
    local started=$SECONDS
    work=$cache/work/$part
    rm -rf "$dir" "$work"
    [[ $part == nv-codec-headers ]] || unpack_source "$part" "$work"
    mkdir -p "$work"
    use_needs "$part"
    (cd "$work" && "build_${part//-/_}" "$dir")
    touch "$dir/.complete"
    rm -rf "$work"
    log "built $part in $((SECONDS - started)) s"
}

build_ffmpeg_for_windows() {
    local part
    for part in "${ffmpeg_parts[@]}"; do build_part "$part"; done
    ffmpeg_bin=$(part_folder ffmpeg)/bin
}

main() {
    build_ffmpeg_for_windows
    log "ffmpeg.exe and ffprobe.exe: $ffmpeg_bin"
}

main "$@"
