#!/usr/bin/env bash
# Builds the plug-in in Release and installs "KIV PHASER.vst3" into ~/.vst3, where Linux
# VST3 hosts look for plug-ins.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build/install -G Ninja -DCMAKE_BUILD_TYPE=Release -DKIV_BUILD_TESTS=OFF
cmake --build build/install --target KivPhaser_VST3
cmake --install build/install
