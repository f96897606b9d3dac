#!/usr/bin/env bash
# Installs the Debian packages that building and testing KIV PHASER needs. Safe to re-run:
# when everything is present it asks apt nothing.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config          # build tools
    juce-modules-source                        # JUCE 7 with its CMake package, VST3 SDK and -dev deps
    libgtest-dev libgmock-dev libbenchmark-dev # tests and benchmarks
    clang libclang-rt-14-dev                   # the state fuzzer (libFuzzer) and sanitizer runtimes
    fonts-dejavu-core                          # default sans-serif and monospaced typefaces for the editor
    xvfb xauth libxtst-dev                     # a virtual display and synthetic clicks for the hosted-editor tests
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
