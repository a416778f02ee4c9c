#!/usr/bin/env bash
# The main job: builds the program and runs it. Until the command-line
# conversion exists, this shows the recognisers at work through their tests.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc 2>/dev/null || echo 2)"
./build/tests/model/recogniser_tests
