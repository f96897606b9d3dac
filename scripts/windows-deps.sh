#!/usr/bin/env bash
# Prepares everything the Windows (MinGW-w64) cross-build of the plug-in links
# against, and the tools to build and try it (MinGW compilers; wine and Xvfb
# to load the result: JUCE's windowing code needs a display even under wine).
#
# Debian's JUCE always compiles against the system zlib, libpng and libjpeg
# (its bundled copies are forced off). zlib is packaged for MinGW; libpng and
# libjpeg are not, so they are built here, statically, from Debian's own
# source packages. Those sources are fetched with a private apt configuration
# kept under the build folder, so the machine's /etc/apt is never touched.
#
# Usage: scripts/windows-deps.sh BUILD_FOLDER      (e.g. build/windows-deps)
# Result: BUILD_FOLDER/prefix/{include,lib}, to pass to CMake as
#         -DKIV_WINDOWS_DEPS_PREFIX=BUILD_FOLDER/prefix
# Re-running skips whatever is already done; delete BUILD_FOLDER/stamps (or
# the whole folder) to redo it. Details of every step go to BUILD_FOLDER/logs.
set -euo pipefail
shopt -s inherit_errexit

if [[ $# -ne 1 ]]; then
    echo "usage: $0 BUILD_FOLDER" >&2
    exit 2
fi

repo_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
toolchain=$repo_root/cmake/mingw-w64-x86_64.cmake
mkdir -p "$1"
work=$(cd "$1" && pwd)
prefix=$work/prefix
logs=$work/logs
stamps=$work/stamps
aptdir=$work/apt
jobs=${JOBS:-$(nproc)}
mkdir -p "$prefix" "$logs" "$stamps" "$work/src" "$work/build"

packages=(
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
    binutils-mingw-w64-x86-64 mingw-w64-tools libz-mingw-w64-dev
    wine64 wine xvfb xauth
    cmake ninja-build dpkg-dev xz-utils
    googletest                         # GoogleTest sources, built for Windows by the tests
)

say() { printf '[windows-deps] %s\n' "$*"; }

# Runs a command with its output appended to a log; on failure shows the end
# of the log, since the log is otherwise only read when something goes wrong.
logged() {
    local log=$logs/$1
    shift
    if ! "$@" >>"$log" 2>&1; then
        say "FAILED: $* (last lines of $log follow)" >&2
        tail -n 40 "$log" >&2
        exit 1
    fi
}

# Times a step and prints one line for it.
step() {
    local name=$1
    shift
    local t0=$SECONDS
    "$@"
    say "$name: done in $((SECONDS - t0)) s"
}

as_root() {
    if [[ $(id -u) -eq 0 ]]; then "$@"; else sudo "$@"; fi
}

install_packages() {
    local missing=() p
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    if [[ ${#missing[@]} -eq 0 ]]; then
        say "apt packages: already installed"
        return
    fi
    say "apt packages: installing ${missing[*]}"
    logged apt-install.log as_root apt-get update
    # Recommends would pull in fonts, GStreamer and 32-bit wine; nothing here
    # needs them.
    logged apt-install.log as_root env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y --no-install-recommends "${missing[@]}"
}

# The mirror the machine already uses, so the sources come from the same
# place as its binaries; deb.debian.org when it cannot be told.
machine_mirror() {
    local suffix=$1 uri
    uri=$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources 2>/dev/null \
        | grep -v '^[[:space:]]*#' \
        | grep -oE '(https?|ftp)://[^ ]+' \
        | grep -E "/${suffix}/?\$" | head -n 1 || true)
    echo "${uri:-http://deb.debian.org/$suffix}"
}

# apt pointed at the lists and caches under the build folder only.
apt_opts=(
    -o Dir::Etc::sourcelist="$aptdir/sources.list"
    -o Dir::Etc::sourceparts="$aptdir/sources.list.d"
    -o Dir::State::lists="$aptdir/lists"
    -o Dir::Cache="$aptdir/cache"
    -o APT::Sandbox::User=root
)
apt_private() { apt-get "${apt_opts[@]}" "$@"; }

source_index() {
    if [[ -f $stamps/apt-lists ]]; then
        say "source index: already fetched"
        return
    fi
    local codename mirror security keyring=/usr/share/keyrings/debian-archive-keyring.gpg
    codename=$(. /etc/os-release && echo "${VERSION_CODENAME:?}")
    mirror=$(machine_mirror debian)
    security=$(machine_mirror debian-security)
    mkdir -p "$aptdir/sources.list.d" "$aptdir/lists/partial" "$aptdir/cache/archives/partial"
    cat >"$aptdir/sources.list" <<LIST
deb-src [signed-by=$keyring] $mirror $codename main
deb-src [signed-by=$keyring] $mirror $codename-updates main
deb-src [signed-by=$keyring] $security $codename-security main
LIST
    say "source index: fetching from $mirror ($codename)"
    logged apt-source.log apt_private update
    touch "$stamps/apt-lists"
}

# fetch_source PACKAGE: unpacks Debian's source of PACKAGE under src/ and
# sets src_dir to it. The newest version is tried first, then older ones: a
# mirror may list a (security) update whose files it does not serve yet.
fetch_source() {
    local pkg=$1 dir=$work/src/$1 version
    # A stamp naming no unpacked folder is left from an interrupted fetch.
    if [[ -f $stamps/src-$pkg && ! -d $dir/$(cat "$stamps/src-$pkg")/debian ]]; then
        rm -f "$stamps/src-$pkg"
    fi
    if [[ ! -f $stamps/src-$pkg ]]; then
        local versions
        versions=$(apt-cache "${apt_opts[@]}" showsrc "$pkg" \
            | sed -n 's/^Version: //p' | sort -u -V -r)
        [[ -n $versions ]] || { say "no source package $pkg in the index" >&2; exit 1; }
        for version in $versions; do
            rm -rf "$dir"
            mkdir -p "$dir"
            if (cd "$dir" && apt_private source "$pkg=$version") >>"$logs/src-$pkg.log" 2>&1; then
                find "$dir" -mindepth 1 -maxdepth 1 -type d -printf '%f\n' >"$stamps/src-$pkg"
                break
            fi
            say "$pkg $version: not fetchable, trying an older version (see $logs/src-$pkg.log)"
        done
        [[ -f $stamps/src-$pkg ]] || { say "could not fetch any version of $pkg" >&2; exit 1; }
    fi
    src_dir=$dir/$(cat "$stamps/src-$pkg")
}

cmake_build() {
    local name=$1 src=$2
    shift 2
    local bdir=$work/build/$name
    rm -rf "$bdir"
    logged "$name.log" cmake -S "$src" -B "$bdir" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DCMAKE_POSITION_INDEPENDENT_CODE=ON \
        "$@"
    logged "$name.log" cmake --build "$bdir" -j "$jobs"
    logged "$name.log" cmake --install "$bdir"
}

# The MinGW zlib package ships an import library beside the static one; name
# the static one outright so nothing ends up importing zlib1.dll.
zlib_static=/usr/x86_64-w64-mingw32/lib/libz.a

build_libpng() {
    if [[ -f $stamps/libpng && -f $prefix/lib/libpng16.a ]]; then
        say "libpng: already built ($(cat "$stamps/libpng"))"
        return
    fi
    fetch_source libpng1.6
    local src=$src_dir
    say "libpng: building $(basename "$src")"
    cmake_build libpng "$src" \
        -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
        -DPNG_EXECUTABLES=OFF -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_EXECUTABLES=ON \
        -DZLIB_LIBRARY="$zlib_static" -DZLIB_INCLUDE_DIR=/usr/x86_64-w64-mingw32/include
    basename "$src" >"$stamps/libpng"
}

build_libjpeg() {
    if [[ -f $stamps/libjpeg && -f $prefix/lib/libjpeg.a ]]; then
        say "libjpeg: already built ($(cat "$stamps/libjpeg"))"
        return
    fi
    fetch_source libjpeg-turbo
    local src=$src_dir
    say "libjpeg: building $(basename "$src")"
    # No SIMD: it would need nasm, and the plug-in decodes at most a few small
    # images, so the speed-up is not worth a build dependency.
    cmake_build libjpeg "$src" \
        -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF \
        -DWITH_SIMD=OFF -DWITH_JAVA=OFF
    # JUCE's loader defines JPEG_INTERNALS, which makes jpeglib.h include
    # jpegint.h, a header libjpeg does not install.
    install -m 644 "$src/jpegint.h" "$prefix/include/jpegint.h"
    # JUCE includes jpeglib.h inside namespace jpeglibNamespace and then
    # refers to jpeglibNamespace::boolean. The Windows jconfig.h skips its
    # typedef when <windows.h> (rpcndr.h) came first, which with JUCE it always
    # has, leaving the namespace without it. Make the typedef unconditional:
    # same type as the library was compiled with and as rpcndr.h's, so it is a
    # harmless redeclaration at global scope too.
    local jconfig=$prefix/include/jconfig.h
    perl -0pi -e 's/#ifndef __RPCNDR_H__[^\n]*\n(typedef unsigned char boolean;)\n#endif/$1/' "$jconfig"
    grep -qx 'typedef unsigned char boolean;' "$jconfig" \
        || { say "unexpected $jconfig: no boolean typedef to make unconditional" >&2; exit 1; }
    basename "$src" >"$stamps/libjpeg"
}

step "apt packages" install_packages
step "source index" source_index
step "libpng" build_libpng
step "libjpeg" build_libjpeg
say "prefix ready: $prefix"
