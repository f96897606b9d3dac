#!/usr/bin/env bash
# Builds the 64-bit Windows module "KIV PHASER.vst3" with MinGW-w64 and tests it under wine:
#   1. the packages (scripts/install-deps.sh, then scripts/windows-deps.sh, which also builds
#      static libpng and libjpeg for MinGW into build/windows-deps)
#   2. the cross build in build/windows (cmake/mingw-w64-x86_64.cmake); it includes a native
#      build of the same sources in build/windows/native for the reference audio render
#   3. every test through CTest: the module file's checks (exports, imports, version resource)
#      and each test program under wine on its own Xvfb display
# Exits non-zero when any step fails. JOBS=N limits the parallel jobs (default: all cores).
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${JOBS:-$(nproc)}
build=build/windows
deps=build/windows-deps
started=$SECONDS

step() { echo "=== windows: $*"; }

step "packages"
scripts/install-deps.sh
JOBS=$jobs scripts/windows-deps.sh "$deps"

step "configure and build"
t0=$SECONDS
cmake -S . -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
    -DKIV_WINDOWS_DEPS_PREFIX="$PWD/$deps/prefix" \
    -DCMAKE_BUILD_TYPE=Release > /dev/null
# Also bounds the native sub-build, which runs its own cmake --build.
CMAKE_BUILD_PARALLEL_LEVEL=$jobs cmake --build "$build"
step "built in $((SECONDS - t0)) s"

step "tests under wine"
t0=$SECONDS
ctest --test-dir "$build" --no-tests=error --output-on-failure -j "$jobs" | tee "$build/ctest.log"
step "tested in $((SECONDS - t0)) s; $(cat "$build/tests/audio-difference.txt")"
step "done in $((SECONDS - started)) s"
total=$(sed -n 's/^100% tests passed, 0 tests failed out of \([0-9]*\)$/\1/p' "$build/ctest.log")
echo "windows: ${total:?no CTest summary} passed, 0 failed"
