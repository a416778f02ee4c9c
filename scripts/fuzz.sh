#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs one of them:
#   scripts/fuzz.sh NAME [SECONDS]     (default 300 s)
# New inputs go to build-fuzz/corpus-NAME; crashes to build-fuzz/crash-NAME-*.
set -euo pipefail
cd "$(dirname "$0")/.."
name=${1:?usage: scripts/fuzz.sh NAME [SECONDS]}
seconds=${2:-300}
# The fuzzers need clang and its sanitizer runtimes, which nothing else does.
bash scripts/deps.sh clang libclang-rt-14-dev
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DLEDGERLIFT_FUZZ=ON -DLEDGERLIFT_CORE_ONLY=ON -DLEDGERLIFT_BENCH=OFF >/dev/null
cmake --build build-fuzz --target "fuzz_$name"
mkdir -p "build-fuzz/corpus-$name"
cd build-fuzz
"./fuzz/fuzz_$name" -max_total_time="$seconds" -print_final_stats=1 \
  -artifact_prefix="crash-$name-" "corpus-$name" "../fuzz/corpus/$name"
