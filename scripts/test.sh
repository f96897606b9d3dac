#!/usr/bin/env bash
# Builds and runs the whole test suite through CTest, once per configuration:
#   release    optimised build, as shipped; also refreshes docs/editor.png
#   sanitize   AddressSanitizer + UndefinedBehaviorSanitizer; any report fails the run
#   thread     ThreadSanitizer on the audio/message-thread stress test
#   fuzz       clang, libFuzzer + AddressSanitizer + UndefinedBehaviorSanitizer on state restore
# Pass configuration names to run only those (default: all).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

configs=("$@")
[ ${#configs[@]} -gt 0 ] || configs=(release sanitize thread fuzz)
jobs=$(nproc)

for config in "${configs[@]}"; do
    targets=(all)
    filter=()
    case "$config" in
        release)  args=(-DCMAKE_BUILD_TYPE=Release) ;;
        sanitize) args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DKIV_SANITIZE=address,undefined") ;;
        thread)   args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DKIV_SANITIZE=thread")
                  targets=(stress_tests)
                  filter=(-R '^ConcurrencyStress\.') ;;
        fuzz)     args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DKIV_FUZZ=ON)
                  targets=(kiv_state_fuzzer)
                  filter=(-L '^fuzz$') ;;
        *) echo "unknown configuration: $config" >&2; exit 2 ;;
    esac

    echo "=== $config: build"
    start=$SECONDS
    cmake -S . -B "build/$config" -G Ninja "${args[@]}" > /dev/null
    cmake --build "build/$config" -j "$jobs" --target "${targets[@]}"
    echo "=== $config: built in $((SECONDS - start)) s; testing"
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    TSAN_OPTIONS=halt_on_error=1 \
        ctest --test-dir "build/$config" --no-tests=error --output-on-failure -j "$jobs" "${filter[@]}"

    if [ "$config" = release ] && [ -f build/release/tests/editor.png ]; then
        cp build/release/tests/editor.png docs/editor.png
    fi
done
