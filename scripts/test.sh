#!/usr/bin/env bash
# The test command: installs what the project needs, checks the formatting,
# builds everything and runs every test, then builds the core and the command
# line with AddressSanitizer and UndefinedBehaviorSanitizer and runs their tests
# again, and runs the code that uses both cores under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
bash scripts/format.sh --check

jobs=$(nproc 2>/dev/null || echo 2)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLEDGERLIFT_WERROR=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

# The windows are left out here: Qt's own libraries are not built with the
# sanitizers. The report's tests run (what is Qt's goes unchecked), since
# they hold texts and datasets of their own.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLEDGERLIFT_WERROR=ON \
      -DLEDGERLIFT_SANITIZE=ON -DLEDGERLIFT_GUI=OFF -DLEDGERLIFT_BENCH=OFF
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan -L 'core|cli|report' --output-on-failure -j "$jobs"
# Both builds read every statement of the corpus alike: the same rows, the
# same messages, the same exit status.
bash scripts/compare_builds.sh build build-asan

# The code that runs on several threads (the ordered pipeline, batch loading,
# large files read in two parts, CSV and JSON formatting, XLSX compression,
# sorting, posts in the background) under ThreadSanitizer.
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLEDGERLIFT_WERROR=ON \
      -DLEDGERLIFT_TSAN=ON -DLEDGERLIFT_GUI=OFF -DLEDGERLIFT_BENCH=OFF
# The tests that run code on several threads carry the label "tsan" (see
# ll_test's TSAN_FILTER); a run that finds none of them fails.
cmake --build build-tsan -j "$jobs" --target parallel_conversion_tests platform_tests workspace_tests \
  csv_writer_tests ofx_tests qif_tests workbook_tests ordered_pipeline_tests json_writer_tests \
  background_post_tests
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build-tsan --output-on-failure -j "$jobs" -L tsan --no-tests=error
