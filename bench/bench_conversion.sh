#!/usr/bin/env bash
# End-to-end figures of the quiet conversion: `ledgerlift big.ofx out.csv` run
# as a process on generated statements of 100,000 and 1,000,000 transactions
# in SGML, XML and QIF form. Prints wall time, MB/s of input, peak resident
# memory, and the ratio to `cat big > out` on the same file.
#   bench/bench_conversion.sh [BUILD_DIR]        (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cmake --build "$build" --target ledgerlift make_statement >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config" LANG=C
mkdir -p "$XDG_CONFIG_HOME/Mirelda"
# No first-run notice leaves the machine while measuring.
printf '[main]\r\ninstalled=1\r\n' > "$XDG_CONFIG_HOME/Mirelda/Ledgerlift.ini"

seconds() { date +%s.%N; }
printf '%-6s %9s %9s %9s %9s %10s %8s\n' form count MB wall_s MB/s peak_MB vs_cat
for count in 100000 1000000; do
  for form in sgml xml qif; do
    ext=ofx; [[ $form == qif ]] && ext=qif
    in="$work/big.$ext"
    "$build/bench/make_statement" "$form" "$count" "$in"
    size=$(stat -c %s "$in")
    cat "$in" > /dev/null  # warm the page cache
    t0=$(seconds); cat "$in" > "$work/copy"; t1=$(seconds)
    /usr/bin/time -f '%M' -o "$work/rss" "$build/src/app/ledgerlift" "$in" "$work/out.csv" > /dev/null
    t2=$(seconds)
    awk -v form="$form" -v n="$count" -v size="$size" -v cat="$(echo "$t1 - $t0" | bc)" \
        -v wall="$(echo "$t2 - $t1" | bc)" -v rss="$(cat "$work/rss")" \
        'BEGIN { mb = size / 1e6; printf "%-6s %9d %9.1f %9.2f %9.1f %10.0f %8.1f\n", form, n, mb, wall, mb / wall, rss / 1024, wall / cat }'
    rm -f "$in" "$work/copy" "$work/out.csv"
  done
done
