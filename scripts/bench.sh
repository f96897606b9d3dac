#!/usr/bin/env bash
# Builds the benchmarks in build/bench (Release) and runs them: processBlock in-process against
# juce::dsp::Phaser and the bare phaser loop, then the built bundle through JUCE's VST3 host.
# Each prints its ratios at the end. Extra arguments go to both programs (Google Benchmark
# flags, e.g. --benchmark_repetitions=10).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKIV_BUILD_BENCHMARKS=ON > /dev/null
cmake --build build/bench -j "$(nproc)" --target phaser_bench phaser_hosted_bench

# Repetitions interleaved at random, so that a busy moment of a shared machine does not fall
# on one variant only; the ratios use each benchmark's fastest repetition.
flags=(--benchmark_repetitions=7 --benchmark_enable_random_interleaving=true
       --benchmark_min_time=0.1 --benchmark_report_aggregates_only=true)

echo "=== in-process"
build/bench/bench/phaser_bench "${flags[@]}" "$@"
echo
echo "=== through the VST3 host"
build/bench/bench/phaser_hosted_bench "${flags[@]}" "$@"
