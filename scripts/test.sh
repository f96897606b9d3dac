#!/usr/bin/env bash
# Builds and runs the whole test suite through CTest, once per configuration:
#   release    optimised build, as shipped
#   sanitize   AddressSanitizer + UndefinedBehaviorSanitizer; any report fails the run
# Pass configuration names to run only those (default: all).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

configs=("$@")
[ ${#configs[@]} -gt 0 ] || configs=(release sanitize)
jobs=$(nproc)

for config in "${configs[@]}"; do
    case "$config" in
        release)  args=(-DCMAKE_BUILD_TYPE=Release) ;;
        sanitize) args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DKIV_SANITIZE=address,undefined") ;;
        *) echo "unknown configuration: $config" >&2; exit 2 ;;
    esac

    echo "=== $config: build"
    start=$SECONDS
    cmake -S . -B "build/$config" -G Ninja "${args[@]}" > /dev/null
    cmake --build "build/$config" -j "$jobs"
    echo "=== $config: built in $((SECONDS - start)) s; testing"
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        ctest --test-dir "build/$config" --no-tests=error --output-on-failure -j "$jobs"
done
