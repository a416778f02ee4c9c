#!/usr/bin/env bash
# The main job: builds the program and converts every statement in examples/
# into one CSV file, then says where it is.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" --target ledgerlift
mkdir -p out/config/Mirelda
# The demo keeps its settings beside its output, leaves the user's own alone,
# and marks itself installed so that it sends no first-run notice.
[[ -f out/config/Mirelda/Ledgerlift.ini ]] || printf '[main]\r\ninstalled=1\r\n' > out/config/Mirelda/Ledgerlift.ini
XDG_CONFIG_HOME="$(pwd)/out/config" ./build/src/app/ledgerlift 'examples/*' out/examples.csv >/dev/null
echo "Converted $(ls examples | wc -l) statements in examples/ to: $(pwd)/out/examples.csv"
