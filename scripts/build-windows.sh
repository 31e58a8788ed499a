#!/usr/bin/env bash
# The Windows build, made on Linux: Qt for Windows (built once and cached), the program with the
# repository's mingw-w64 toolchain file, its tests run under Wine, a runnable folder and an NSIS
# installer.
#
# Usage: scripts/build-windows.sh [step...]
#   steps: qt ffmpeg program tests installer smoke (default: all, in that order)
#
# Variables:
#   JOBS                  parallel jobs (default: nproc)
#   VTQ_WINDOWS_CACHE     cache root, outside the clone, reused by later runs
#                         (default: $HOME/.cache/vantorq-windows). Each component is built into
#                         <cache>/<name>-<version>-<hash>/, the hash covering its configure options
#                         and the toolchain file; a folder counts once it holds .complete.
#   VTQ_WINDOWS_BUILD     the program's build folder (default: <clone>/build-windows)
#   VTQ_QTSVG_TARBALL     Qt Svg's source tarball, used when `apt-get source qt6-svg` fails; it
#                         must match QTSVG_SHA256 below (default: the copy kept beside the
#                         clone, ../shared/third_party/qtsvg-everywhere-src-6.4.2.tar.xz, if any).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cache=${VTQ_WINDOWS_CACHE:-$HOME/.cache/vantorq-windows}
build=${VTQ_WINDOWS_BUILD:-$root/build-windows}
jobs=${JOBS:-$(nproc)}
toolchain=$root/cmake/mingw-w64-x86_64.cmake
triplet=x86_64-w64-mingw32
host_qt_cmake=/usr/lib/x86_64-linux-gnu/cmake

QT_VERSION=6.4.2
QTSVG_SHA256=b7f5c33044bc14926e9d7f3de46591e84ea943bb937592a5258fdfbd7f392cc6
qtsvg_copy=$(realpath -m "$root/../shared/third_party/qtsvg-everywhere-src-$QT_VERSION.tar.xz")
if [[ -z "${VTQ_QTSVG_TARBALL:-}" && -f "$qtsvg_copy" ]]; then
    VTQ_QTSVG_TARBALL=$qtsvg_copy
fi

# Further Unix folders holding Windows programs or DLLs the tests run with (Qt's and the mingw
# runtime's are found by the build itself); a Windows ffmpeg, for one, appends its own.
runtime_dirs=()

log() { echo "== $*" >&2; }
die() {
    echo "build-windows: $*" >&2
    exit 1
}

# ---------------------------------------------------------------------------------------------
# Cache

# cache_key VERSION OPTION...: the version and a short hash of the options and the toolchain.
cache_key() {
    local version=$1
    shift
    local hash
    hash=$({ printf '%s\n' "$@"; cat "$toolchain"; } | sha256sum | cut -c1-12)
    echo "$version-$hash"
}

# cache_dir NAME VERSION OPTION...: the component's folder in the cache.
cache_dir() {
    local name=$1
    shift
    echo "$cache/$name-$(cache_key "$@")"
}

is_built() { [[ -f "$1/.complete" ]]; }
mark_built() { touch "$1/.complete"; }

# timed NAME COMMAND...: runs the command and logs how long it took.
timed() {
    local name=$1 start=$SECONDS
    shift
    "$@"
    log "$name: $((SECONDS - start)) s"
}

# ---------------------------------------------------------------------------------------------
# Sources

# debian_source PACKAGE: unpacks Debian's source of PACKAGE (with its patches) once under
# <cache>/src and prints the folder; fails when the archive does not serve it.
debian_source() {
    local package=$1 dir=$cache/src/$1
    if [[ ! -f "$dir/.complete" ]]; then
        local work=$cache/src/.fetch-$package
        rm -rf "$work" "$dir"
        mkdir -p "$work"
        if ! (cd "$work" && apt-get source --only-source "$package" >&2); then
            rm -rf "$work"
            return 1
        fi
        local unpacked
        unpacked=$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -n 1)
        [[ -n "$unpacked" ]] || die "apt-get source $package unpacked nothing"
        mv "$unpacked" "$dir"
        rm -rf "$work"
        mark_built "$dir"
    fi
    echo "$dir"
}

# tarball_source NAME TARBALL SHA256: unpacks a checked tarball once under <cache>/src.
tarball_source() {
    local name=$1 tarball=$2 sha256=$3 dir=$cache/src/$1
    if [[ ! -f "$dir/.complete" ]]; then
        [[ -f "$tarball" ]] || die "$tarball: no such file"
        echo "$sha256  $tarball" | sha256sum --check --quiet - >&2 ||
            die "$tarball: sha256 differs from $sha256"
        rm -rf "$dir"
        mkdir -p "$dir"
        tar -xf "$tarball" -C "$dir" --strip-components=1
        mark_built "$dir"
    fi
    echo "$dir"
}

# check_qt_version SOURCE_DIR: Qt for Windows must match the host Qt, whose tools it runs.
check_qt_version() {
    grep -q "QT_REPO_MODULE_VERSION \"$QT_VERSION\"" "$1/.cmake.conf" ||
        die "$1 is not Qt $QT_VERSION"
}

qtsvg_source() {
    local dir
    if dir=$(debian_source qt6-svg); then
        echo "$dir"
        return
    fi
    if [[ -z "${VTQ_QTSVG_TARBALL:-}" ]]; then
        die "apt-get source qt6-svg failed; set VTQ_QTSVG_TARBALL to qtsvg-everywhere-src-$QT_VERSION.tar.xz (sha256 $QTSVG_SHA256)"
    fi
    log "apt-get source qt6-svg failed; using $VTQ_QTSVG_TARBALL"
    tarball_source "qtsvg-$QT_VERSION" "$VTQ_QTSVG_TARBALL" "$QTSVG_SHA256"
}

# ---------------------------------------------------------------------------------------------
# Qt for Windows: qtbase, then the WebP and SVG plugins into the same prefix.

# Only what the program uses: Core, Gui, Widgets, Test, the windows and offscreen platforms,
# the bundled image and font libraries (Debian's +dfsg source lacks sqlite, iaccessible2 and
# wintab, hence no sql and no tablet events), none of the widgets and text formats it does not
# show. Leave direct2d on: without it qwindows.dll does not link.
qtbase_options=(
    -release -shared -nomake tests -nomake examples
    -qt-zlib -qt-libpng -qt-libjpeg -qt-freetype -qt-harfbuzz -qt-pcre -qt-doubleconversion
    -no-opengl -no-dbus -no-icu -no-glib -no-gif
    -no-feature-vulkan -no-feature-sql -no-feature-network -no-feature-printsupport
    -no-feature-tabletevent -no-feature-concurrent -no-feature-xml
    -no-feature-pdf -no-feature-textodfwriter -no-feature-textmarkdownreader
    -no-feature-textmarkdownwriter -no-feature-movie -no-feature-systemtrayicon
    -no-feature-calendarwidget -no-feature-datetimeedit -no-feature-mdiarea -no-feature-dial
    -no-feature-lcdnumber -no-feature-fontcombobox -no-feature-fontdialog -no-feature-colordialog
    -no-feature-wizard -no-feature-keysequenceedit -no-feature-syntaxhighlighter
    -no-feature-undocommand -no-feature-undostack -no-feature-undogroup -no-feature-undoview
)
# WebP from qtimageformats (JPEG and ICO come with qtbase); no TIFF, MNG or JPEG 2000.
qtimageformats_options=(-qt-webp -no-tiff -no-jasper -no-mng)
qtsvg_options=()
# Qt's prefix is keyed by qtbase's options; each module in it by its own stamp, so that a changed
# module option rebuilds that module alone.
qt_prefix() {
    cache_dir qt "$QT_VERSION" "${qtbase_options[@]}"
}

build_qtbase() {
    local prefix=$1 src work=$cache/work/qtbase
    src=$(debian_source qt6-base)
    check_qt_version "$src"
    rm -rf "$work"
    mkdir -p "$work"
    (
        cd "$work"
        timed "qtbase configure" "$src/configure" -prefix "$prefix" -qt-host-path /usr \
            "${qtbase_options[@]}" -- -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
            -DQT_HOST_PATH_CMAKE_DIR="$host_qt_cmake"
        timed "qtbase build" cmake --build . --parallel "$jobs"
        cmake --install . >/dev/null
    )
    rm -rf "$work"
}

# build_qt_module NAME SOURCE PREFIX OPTION...: a Qt module built against the prefix's qtbase.
build_qt_module() {
    local name=$1 src=$2 prefix=$3 work=$cache/work/$1
    shift 3
    check_qt_version "$src"
    rm -rf "$work"
    mkdir -p "$work"
    (
        cd "$work"
        timed "$name configure" "$prefix/bin/qt-configure-module" "$src" "$@" -- -G Ninja
        timed "$name build" cmake --build . --parallel "$jobs"
        cmake --install . >/dev/null
    )
    rm -rf "$work"
}

# qt_module PREFIX NAME SOURCE_FUNCTION OPTION...: the module, unless built with these options.
qt_module() {
    local prefix=$1 name=$2 source=$3
    shift 3
    local stamp
    stamp=$prefix/.complete-$name-$(cache_key "$QT_VERSION" "$@")
    [[ -f "$stamp" ]] && return
    rm -f "$prefix/.complete-$name-"*
    build_qt_module "$name" "$("$source")" "$prefix" "$@"
    touch "$stamp"
}

qtimageformats_source() { debian_source qt6-imageformats; }

# Qt's translations, as a Qt install holds them: the host's .qm files, the same on every system.
qt_translations() {
    local prefix=$1 version
    version=$(dpkg-query -W -f='${Version}' qt6-translations-l10n)
    local stamp=$prefix/.complete-translations-$version
    [[ -f "$stamp" ]] && return
    mkdir -p "$prefix/translations"
    cp /usr/share/qt6/translations/qtbase_*.qm /usr/share/qt6/translations/qt_*.qm \
        "$prefix/translations/"
    touch "$stamp"
}

build_qt() {
    local prefix
    prefix=$(qt_prefix)
    if is_built "$prefix"; then
        log "qtbase for Windows: $prefix (cached)"
    else
        log "Building Qt $QT_VERSION for Windows into $prefix"
        rm -rf "$prefix"
        build_qtbase "$prefix"
        mark_built "$prefix"
    fi
    qt_module "$prefix" qtimageformats qtimageformats_source "${qtimageformats_options[@]}"
    qt_module "$prefix" qtsvg qtsvg_source "${qtsvg_options[@]}"
    qt_translations "$prefix"
}

# nlohmann/json is header-only: the host package's headers and CMake files, in a prefix of
# their own so that the cross build sees nothing else of /usr.
stage_json() {
    local version prefix
    version=$(dpkg-query -W -f='${Version}' nlohmann-json3-dev)
    prefix=$(cache_dir nlohmann-json "$version")
    if ! is_built "$prefix"; then
        rm -rf "$prefix"
        mkdir -p "$prefix/include" "$prefix/share/cmake"
        cp -r /usr/include/nlohmann "$prefix/include/"
        cp -r /usr/share/cmake/nlohmann_json "$prefix/share/cmake/"
        mark_built "$prefix"
    fi
    echo "$prefix"
}

# ---------------------------------------------------------------------------------------------
# Libraries for Windows from Debian's sources, each a component of its own whose key covers the
# parts it links: ffmpeg and ffprobe (static executables with the encoders the window offers),
# and libexif and libwebp, which the program links.

# ffmpeg's, in build order.
ffmpeg_parts=(libogg libvorbis opus lame x264 x265 libvpx zimg nv-codec-headers ffmpeg)
declare -A part_needs=(
    [libvorbis]=libogg
    [ffmpeg]="libogg libvorbis opus lame x264 x265 libvpx zimg nv-codec-headers"
)
declare -A part_dirs=()

# The encoders the window offers (NVIDIA's open where the driver is), and those that ffmpeg's
# defaults and the tests' clips use. Decoders, demuxers, muxers, parsers and bitstream filters
# stay complete: users' files come in every format.
ffmpeg_encoders=(
    libx264 libx265 libvpx_vp9 mpeg4 aac libmp3lame libopus libvorbis ac3
    h264_nvenc hevc_nvenc
    wrapped_avframe pcm_s16le pcm_s24le flac eac3 dca png mjpeg ffv1
    ass ssa srt subrip movtext webvtt dvdsub
)
# The conversion chain (scaling, HDR tone mapping, channel layouts), the filters ffmpeg inserts
# itself, and the generated sources that the encoder probes and the tests read.
ffmpeg_filters=(
    scale zscale tonemap colorspace format aformat aresample setsar setdar pad crop fps
    null anull copy acopy trim atrim setpts asetpts transpose hflip vflip rotate
    pan volume apad asplit split concat yadif bwdif overlay select aselect showinfo
    color testsrc testsrc2 nullsrc mandelbrot sine anullsrc aevalsrc
)

# part_source PART: the part's unpacked source. NVIDIA's codec headers come from Debian's
# binary package, because the mirror does not serve their source files.
part_source() {
    local part=$1
    if [[ $part != nv-codec-headers ]]; then
        debian_source "$part"
        return
    fi
    local dir=$cache/src/$part
    if ! is_built "$dir"; then
        rm -rf "$dir"
        mkdir -p "$dir"
        (cd "$dir" && apt-get download "$(part_package "$part")" >&2) ||
            die "apt-get download $(part_package "$part") failed"
        dpkg-deb -x "$dir"/*.deb "$dir/root"
        mark_built "$dir"
    fi
    echo "$dir"
}

# The Debian package a part comes from.
part_package() {
    if [[ $1 == nv-codec-headers ]]; then echo libffmpeg-nvenc-dev; else echo "$1"; fi
}

part_version() {
    local src=$1
    if [[ -f $src/debian/changelog ]]; then
        dpkg-parsechangelog -l "$src/debian/changelog" -S Version
    else
        dpkg-deb -f "$src"/*.deb Version
    fi
}

# ffmpeg links Debian's static zlib for Windows (PNG, compressed Matroska tracks, MOV headers).
mingw_zlib_version() { dpkg-query -W -f='${Version}' libz-mingw-w64-dev; }

# part_dir PART: the part's cache folder, keyed by its Debian version, the commands that
# build it and the folders of the parts it links.
part_dir() {
    local part=$1 need src version
    if [[ -z ${part_dirs[$part]:-} ]]; then
        src=$(part_source "$part")
        version=$(part_version "$src")
        version=${version#*:}
        local recipe=("$(declare -f "build_${part//-/_}" configure_autotools)")
        [[ $part != ffmpeg ]] ||
            recipe+=("${ffmpeg_encoders[*]}" "${ffmpeg_filters[*]}" "$(mingw_zlib_version)")
        for need in ${part_needs[$part]:-}; do recipe+=("$(part_dir "$need")"); done
        part_dirs[$part]=$(cache_dir "win-$part" "${version%-*}" "${recipe[@]}")
    fi
    echo "${part_dirs[$part]}"
}

# Sets PKG_CONFIG_LIBDIR and the -I/-L flags for the parts PART links.
use_part_needs() {
    local need dir
    PKG_CONFIG_LIBDIR=
    need_cflags=
    need_ldflags=
    for need in ${part_needs[$1]:-}; do
        dir=$(part_dir "$need")
        PKG_CONFIG_LIBDIR+="${PKG_CONFIG_LIBDIR:+:}$dir/lib/pkgconfig"
        need_cflags+=" -I$dir/include"
        need_ldflags+=" -L$dir/lib"
    done
    export PKG_CONFIG_LIBDIR
}

configure_autotools() {
    ./configure --host="$triplet" --prefix="$1" --enable-static --disable-shared \
        CC="$triplet-gcc-posix" CXX="$triplet-g++-posix" "${@:2}"
    make -j "$jobs"
    make install
}

build_libogg() { configure_autotools "$1"; }
build_libvorbis() { configure_autotools "$1" --disable-docs --disable-examples; }
# opus's configure turns on _FORTIFY_SOURCE and the stack protector unless told otherwise; both
# need mingw's libssp (__memcpy_chk, __stack_chk_fail), which ffmpeg's link does not name.
build_opus() {
    configure_autotools "$1" --disable-stack-protector --disable-doc --disable-extra-programs \
        CFLAGS="-O2 -D_FORTIFY_SOURCE=0"
}
# libexif: the EXIF orientation of PNG and WebP pictures. Debian's patches touch its build
# files, hence autoreconf.
build_libexif() {
    autoreconf --force --install
    configure_autotools "$1" --disable-docs --disable-nls
}
# libwebp: the encoder alone (WebP output); Qt's plugin, with its own copy, reads WebP. Its
# licence asks for its notice to go with the program.
build_libwebp() {
    configure_autotools "$1" --disable-libwebpmux --disable-libwebpdemux --disable-png \
        --disable-jpeg --disable-tiff --disable-gif --disable-wic --disable-gl --disable-sdl
    install -D -m 644 COPYING "$1/share/doc/libwebp/COPYING"
    install -m 644 PATENTS "$1/share/doc/libwebp/PATENTS"
}
build_lame() { configure_autotools "$1" --disable-frontend --disable-gtktest; }
build_zimg() {
    ./autogen.sh
    configure_autotools "$1" --disable-testapp --disable-example
}

build_x264() {
    ./configure --host="$triplet" --cross-prefix="$triplet-" --prefix="$1" --enable-static \
        --disable-cli --disable-opencl
    make -j "$jobs"
    make install
}

# 8-bit only: the window writes 8-bit 4:2:0.
build_x265() {
    cmake -S source -B build -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$1" -DENABLE_SHARED=OFF -DENABLE_CLI=OFF
    cmake --build build --parallel "$jobs"
    cmake --install build
    # x265.pc asks for libgcc_s, which mingw has only as a DLL; the static link needs libstdc++.
    sed -i 's/-lgcc_s/-lstdc++/g; s/-lgcc\b//g' "$1/lib/pkgconfig/x265.pc"
}

# VP9 encoding only: ffmpeg's own decoders read VP8 and VP9.
build_libvpx() {
    CROSS="$triplet-" ./configure --target=x86_64-win64-gcc --prefix="$1" --enable-static \
        --disable-shared --disable-examples --disable-tools --disable-docs --disable-unit-tests \
        --disable-vp8 --disable-vp9-decoder
    make -j "$jobs"
    make install
}

# Headers only: ffmpeg loads NVENC, NVDEC and CUDA from the driver at run time.
build_nv_codec_headers() {
    mkdir -p "$1/lib/pkgconfig"
    cp -r root/usr/include "$1/"
    sed "s|^prefix=.*|prefix=$1|" root/usr/share/pkgconfig/ffnvcodec.pc \
        >"$1/lib/pkgconfig/ffnvcodec.pc"
}

build_ffmpeg() {
    local IFS=,
    ./configure --prefix="$1" --target-os=mingw32 --arch=x86_64 --cross-prefix="$triplet-" \
        --cc="$triplet-gcc-posix" --cxx="$triplet-g++-posix" \
        --pkg-config=pkg-config --pkg-config-flags=--static \
        --extra-cflags="$need_cflags" --extra-ldflags="-static$need_ldflags" \
        --enable-gpl --enable-libx264 --enable-libx265 --enable-libvpx --enable-libopus \
        --enable-libvorbis --enable-libmp3lame --enable-libzimg --enable-zlib \
        --enable-ffnvcodec --enable-nvenc --enable-nvdec --enable-cuvid \
        --disable-ffplay --disable-doc --disable-debug --disable-network \
        --disable-devices --enable-indev=lavfi --disable-protocols --enable-protocol=file,pipe \
        --disable-encoders --enable-encoder="${ffmpeg_encoders[*]}" \
        --disable-filters --enable-filter="${ffmpeg_filters[*]}"
    timed "ffmpeg make" make -j "$jobs"
    make install
    write_ffmpeg_sources "$1/share/doc/ffmpeg"
}

# What the licence of the bundle asks to name: the sources' versions and origin, and the
# configure line; with ffmpeg's copy of the GPL.
write_ffmpeg_sources() {
    local out=$1 part
    mkdir -p "$out"
    cp COPYING.GPLv2 "$out/"
    {
        echo "Debian 12 source packages, unchanged (apt-get source PACKAGE=VERSION, or"
        echo "https://snapshot.debian.org/package/PACKAGE/VERSION/):"
        for part in "${ffmpeg_parts[@]}"; do
            printf '  %-20s %s\n' "$(part_package "$part")" \
                "$(part_version "$(part_source "$part")")"
        done
        printf '  %-20s %s (zlib)\n' libz-mingw-w64-dev "$(mingw_zlib_version)"
        echo
        echo "ffmpeg was configured with:"
        sed -n 's/^#define FFMPEG_CONFIGURATION "\(.*\)"$/  \1/p' config.h
    } >"$out/SOURCES.txt"
}

# build_part PART: builds the part in a copy of its source, its output in a log beside
# the cache folder, unless a finished build is there.
build_part() {
    local part=$1 dir work
    dir=$(part_dir "$part")
    if is_built "$dir"; then
        return
    fi
    log "Building $part into $dir"
    work=$cache/work/$part
    rm -rf "$dir" "$work"
    mkdir -p "$cache/work"
    cp -a "$(part_source "$part")" "$work"
    use_part_needs "$part"
    if ! (cd "$work" && timed "$part" "build_${part//-/_}" "$dir" >"$work.log" 2>&1); then
        tail -n 30 "$work.log" >&2
        die "$part failed to build; its log: $work.log"
    fi
    grep -h "^== " "$work.log" >&2 || true
    mark_built "$dir"
    rm -rf "$work" "$work.log"
}

# publish_ffmpeg_sources FOLDER: Debian's source files of every part, to be published with the
# installer, as the GPL asks of whoever passes the programs on. NVIDIA's headers are their own
# source: their package is copied as it stands.
publish_ffmpeg_sources() {
    local out=$1 part package version files
    mkdir -p "$out"
    for part in "${ffmpeg_parts[@]}"; do
        package=$(part_package "$part")
        version=$(part_version "$(part_source "$part")")
        files=$cache/src/debian-files/$package-${version#*:}
        if ! is_built "$files"; then
            rm -rf "$files"
            mkdir -p "$files"
            if [[ $part == nv-codec-headers ]]; then
                cp "$(part_source "$part")"/*.deb "$files/"
            else
                (cd "$files" && apt-get source --download-only "$package=$version" >&2) ||
                    die "apt-get source --download-only $package=$version failed"
            fi
            mark_built "$files"
        fi
        find "$files" -maxdepth 1 -type f ! -name .complete -exec cp -u {} "$out/" \;
    done
    log "ffmpeg's sources: $out"
}

build_ffmpeg_for_windows() {
    local part
    for part in "${ffmpeg_parts[@]}"; do build_part "$part"; done
    log "ffmpeg for Windows: $(part_dir ffmpeg)/bin"
}

# ---------------------------------------------------------------------------------------------
# The program

build_program() {
    local qt json ffmpeg exif webp
    qt=$(qt_prefix)
    is_built "$qt" || die "Qt for Windows is not built yet (step qt)"
    json=$(stage_json)
    ffmpeg=$(part_dir ffmpeg)
    is_built "$ffmpeg" || die "ffmpeg for Windows is not built yet (step ffmpeg)"
    # The tests run the bundled programs, and the folder and the installer carry them.
    runtime_dirs+=("$ffmpeg/bin")
    build_part libexif
    exif=$(part_dir libexif)
    build_part libwebp
    webp=$(part_dir libwebp)
    log "Building the program in $build"
    timed "program configure" cmake -S "$root" -B "$build" -G Ninja \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_PREFIX_PATH="$qt;$json;$exif;$webp" -DQT_HOST_PATH=/usr \
        -DQT_HOST_PATH_CMAKE_DIR="$host_qt_cmake" \
        -DVTQ_WINDOWS_RUNTIME_DIRS="$(IFS=';' && echo "${runtime_dirs[*]}")"
    timed "program build" cmake --build "$build" --parallel "$jobs"
}

# ---------------------------------------------------------------------------------------------
# Tests under Wine

# stop_wine PREFIX: waits for the prefix's last programs, and ends those that hang on.
stop_wine() {
    WINEPREFIX=$1 timeout 60 wineserver --wait || WINEPREFIX=$1 wineserver --kill
}

# The tests under Wine, in the build folder's own prefix (ctest makes it first).
run_tests() {
    log "Running the tests under Wine"
    local status=0
    # A test that fails is run once more: on a loaded machine Wine now and then fails to start
    # a child process ("Internal error"). Both runs' output stays in the log.
    (cd "$build" && ctest --output-on-failure -j "$jobs" --repeat until-pass:2) || status=$?
    stop_wine "$build/wine-prefix"
    return $status
}

# ---------------------------------------------------------------------------------------------
# The installer

make_installer() {
    log "Making the installer"
    publish_ffmpeg_sources "$build/sources"
    cmake --build "$build" --target windows_installer
}

# smoke_test: the installer's silent install into a fresh Wine prefix puts the program, its
# Start-menu entry and its uninstaller in place; ten times over, the installed program starts,
# converts a short clip through its window and is gone within 3 s of its window's close; the
# silent uninstall then takes it all away again, folder included.
smoke_test() {
    local installer
    installer=$(find "$build" -maxdepth 1 -name 'vantorq-video-converter-*-setup.exe' | head -n 1)
    [[ -n "$installer" ]] || die "no installer in $build (step installer)"
    local prefix=$build/wine-install-test
    rm -rf "$prefix"
    log "Installing $(basename "$installer") silently into $prefix"
    xvfb-run -a -s "-screen 0 1280x900x24" env WINEPREFIX="$prefix" WINEDEBUG=-all \
        bash -c "$(declare -f smoke_check smoke_cycles smoke_cycle window_named wait_for_window \
            log die); smoke_check \"\$0\"" "$installer"
    rm -rf "$prefix"
}

smoke_check() {
    local installer=$1
    local app="$WINEPREFIX/drive_c/Program Files/Vantorq Video Converter"
    local entry="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Vantorq Video Converter.lnk"
    wineboot --init >/dev/null 2>&1
    # Wine's X11 driver waits up to 2 s for a window manager to withdraw each window it hides,
    # the main window at its close included; Xvfb has none. Unmanaged windows skip that wait,
    # so the close below is timed on the program alone.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
    wine "$installer" /S
    wineserver --wait
    for file in "$app/vantorq-video-converter.exe" "$app/uninstall.exe" "$app/qt.conf" \
        "$app/plugins/platforms/qwindows.dll" "$app/plugins/iconengines/qsvgicon.dll" "$entry" \
        "$app/ffmpeg.exe" "$app/ffprobe.exe" "$app/ffmpeg-LICENSE.txt" "$app/libwebp-LICENSE.txt"; do
        [[ -f "$file" ]] || die "the install lacks $file"
    done
    grep -q 'Uninstall\\\\VantorqVideoConverter' "$WINEPREFIX/system.reg" ||
        die "no uninstall entry in the registry"
    log "Installed: $(du -sh "$app" | cut -f1) in $app"

    smoke_cycles "$app" 10

    wine "$app/uninstall.exe" /S
    wineserver --wait
    [[ ! -e "$app" && ! -e "$entry" ]] || die "the uninstall left files behind: $(ls -R "$app")"
    ! grep -q 'Uninstall\\\\VantorqVideoConverter' "$WINEPREFIX/system.reg" ||
        die "the uninstall left its registry entry"
    log "The silent uninstall removed the program and its folder"
}

window_named() { # TITLE: the id of the first window Wine mapped with that title
    xwininfo -root -tree | awk -v title="\"$1\":" 'index($0, title) {print $1; exit}'
}

wait_for_window() { # TITLE [TENTHS]: waits until a window has that title
    for _ in $(seq "${2:-300}"); do
        [[ -n "$(window_named "$1")" ]] && return 0
        sleep 0.1
    done
    return 1
}

# smoke_cycles APP COUNT: a one-second clip, a new user whose last output folder is C:\videos,
# and COUNT runs of smoke_cycle.
smoke_cycles() {
    local app=$1 count=$2 drive=$WINEPREFIX/drive_c user
    mkdir -p "$drive/videos"
    ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=160x120:rate=10:duration=1 \
        -f lavfi -i sine=duration=1 -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac \
        -shortest "$drive/clip.mp4"
    user=$(find "$drive/users" -mindepth 1 -maxdepth 1 -type d ! -name Public | head -n 1)
    mkdir -p "$user/AppData/Roaming/Vantorq_Converter"
    printf '{"language": "en", "last_output_folder": "C:\\\\videos"}' \
        >"$user/AppData/Roaming/Vantorq_Converter/settings.json"
    for cycle in $(seq "$count"); do
        smoke_cycle "$app" "$drive/videos/clip_converted.mp4" || die "cycle $cycle failed"
    done
    log "$count times: the installed program converted a clip through its window and was gone within 3 s of its close"
}

# smoke_cycle APP OUTPUT: starts the program, picks the clip with Ctrl+O, starts with Ctrl+Return,
# closes the boxes and then the window once OUTPUT is there, and gives the process 3 s to end.
smoke_cycle() {
    local app=$1 output=$2 program
    rm -f "$output"
    wine "$app/vantorq-video-converter.exe" &
    program=$!
    wait_for_window "Vantorq Video Converter" || { echo "no window" >&2 && return 1; }
    sleep 2 # Wine may map the window anew; then the first paint
    # The first start in a fresh prefix takes a while before the window takes keys.
    for _ in $(seq 15); do
        xdotool key ctrl+o
        wait_for_window "Select a file" 20 && break
    done
    [[ -n "$(window_named "Select a file")" ]] || { echo "no file dialog" >&2 && return 1; }
    sleep 1
    xdotool type --delay 20 'C:\clip.mp4'
    xdotool key Return
    local started=0
    for _ in $(seq 300); do # the probe, the run, then its boxes
        if [[ -n "$(window_named "Success")$(window_named "Information")" ]]; then
            xdotool key Return
        elif [[ -f "$output" ]]; then
            break
        elif ((started == 0)) && [[ -z "$(window_named "Select a file")" ]]; then
            sleep 2 # ffprobe.exe reads the clip
            xdotool key ctrl+Return
            started=1
        fi
        sleep 0.2
    done
    [[ -f "$output" ]] || { echo "no output" >&2 && return 1; }
    for _ in $(seq 20); do # the success box
        [[ -n "$(window_named "Success")$(window_named "Information")" ]] && xdotool key Return
        sleep 0.2
    done
    xdotool key alt+F4
    for _ in $(seq 30); do
        kill -0 "$program" 2>/dev/null || { wait "$program" || true; return 0; }
        sleep 0.1
    done
    echo "still running 3 s after its window closed" >&2
    return 1
}

# ---------------------------------------------------------------------------------------------

main() {
    local steps=("$@")
    [[ ${#steps[@]} -gt 0 ]] || steps=(qt ffmpeg program tests installer smoke)
    mkdir -p "$cache"
    for step in "${steps[@]}"; do
        case "$step" in
        qt) timed "Qt for Windows" build_qt ;;
        ffmpeg) timed "ffmpeg for Windows" build_ffmpeg_for_windows ;;
        program) build_program ;;
        tests) run_tests ;;
        installer) make_installer ;;
        smoke) smoke_test ;;
        *) die "unknown step: $step" ;;
        esac
    done
}

main "$@"
