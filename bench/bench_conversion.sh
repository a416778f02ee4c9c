#!/usr/bin/env bash
# End-to-end figures of the quiet conversion on generated statements of
# 1,000,000 transactions (or COUNT) in SGML, XML and QIF form, each beside the
# floor of the same run: `cat big > copy` and scan_floor (the file read and
# one memchr pass), both as processes.
#
#   program   `ledgerlift big out.csv`, the program as a user runs it
#   parallel  bench/convert_files: the load and CSV write with the parallel
#             paths on (files read on a worker, CSV lines on both cores)
#   serial    bench/convert_files --threads 1 --one-by-one: the same work on
#             one thread
#   load      bench/convert_files --load-only in a fresh process with the file
#             in the page cache: the reader alone
# Then 200 small statements into one CSV (serial against parallel, best and
# median of runs taken in turns, beside what two cores give on this host), a
# statement of one transaction, with --xlsx the XLSX of 1,000,000 rows, and
# with --json the JSON lines of those rows beside their CSV file (the write
# alone: the load is the same for both).
#
# Prints wall time, MB/s of input, user+sys CPU, peak resident memory, and the
# ratio of wall time to cat and to the memchr floor. Each figure is the best of
# RUNS runs (default 3): the machine is shared, so the best run is the one
# least disturbed.
#   bench/bench_conversion.sh [BUILD_DIR] [COUNT] [--xlsx] [--json]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
count=${2:-1000000}
xlsx=""; json=""
for option in "${@:3}"; do
  case $option in
    --xlsx) xlsx=--xlsx ;;
    --json) json=--json ;;
    *) echo "unknown option $option" >&2; exit 2 ;;
  esac
done
runs=${RUNS:-3}
# The programs are built beforehand (the build folder may be shared):
#   cmake --build BUILD_DIR --target ledgerlift make_statement convert_files scan_floor time_command
for program in src/app/ledgerlift bench/make_statement bench/convert_files bench/scan_floor bench/time_command; do
  if [[ ! -x $build/$program ]]; then
    echo "$build/$program is missing: build the targets ledgerlift make_statement convert_files scan_floor time_command" >&2
    exit 1
  fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config" LANG=C
mkdir -p "$XDG_CONFIG_HOME/Mirelda"
# No first-run notice leaves the machine while measuring.
printf '[main]\r\ninstalled=1\r\n' > "$XDG_CONFIG_HOME/Mirelda/Ledgerlift.ini"

# best "wall user+sys peakMB" of $runs runs of a command, timed by
# time_command from the command's start to its end, to the nanosecond.
measure() {
  local best=""
  for _ in $(seq "$runs"); do
    local wall user sys rss line
    read -r wall user sys rss < <("$timer" "$@")
    line=$(awk -v w="$wall" -v u="$user" -v s="$sys" -v r="$rss" \
      'BEGIN { printf "%.4f %.2f %.0f", w, u + s, r / 1024 }')
    if [[ -z $best ]] || awk -v a="${line%% *}" -v b="${best%% *}" 'BEGIN { exit !(a < b) }'; then
      best=$line
    fi
  done
  echo "$best"
}

row() { # name size-bytes wall cpu peak cat floor
  awk -v name="$1" -v size="$2" -v wall="$3" -v cpu="$4" -v rss="$5" -v cat="$6" -v floor="$7" \
    'BEGIN { mb = size / 1e6; printf "  %-9s %8.3f s %8.1f MB/s %7.2f s cpu %6.0f MB %7.1fx cat %7.1fx floor\n",
             name, wall, mb / wall, cpu, rss, wall / cat, wall / floor }'
}

mk=$build/bench/make_statement
timer=$build/bench/time_command
conv=$build/bench/convert_files
for form in sgml xml qif; do
  ext=ofx; [[ $form == qif ]] && ext=qif
  in="$work/big.$ext"
  "$mk" "$form" "$count" "$in"
  size=$(stat -c %s "$in")
  cat "$in" > /dev/null  # warm the page cache
  read -r catWall _ _ < <(measure sh -c "cat '$in' > '$work/copy'")
  read -r floorWall _ _ < <(measure "$build/bench/scan_floor" "$in")
  printf '%s, %d transactions, %.1f MB: cat %.3f s, memchr floor %.3f s\n' "$form" "$count" \
    "$(echo "$size / 1000000" | bc -l)" "$catWall" "$floorWall"
  row program "$size" $(measure "$build/src/app/ledgerlift" "$in" "$work/out.csv") "$catWall" "$floorWall"
  row parallel "$size" $(measure "$conv" "$in" "$work/out.csv") "$catWall" "$floorWall"
  row serial "$size" $(measure "$conv" --threads 1 --one-by-one "$in" "$work/out.csv") "$catWall" "$floorWall"
  row load "$size" $(measure "$conv" --load-only "$in" "$work/out.csv") "$catWall" "$floorWall"
  rm -f "$in" "$work/copy" "$work/out.csv"
done

# 200 small statements (50 transactions each, the size of most corpus files).
small=()
for i in $(seq -w 1 200); do
  form=sgml; ext=ofx
  (( 10#$i % 4 == 0 )) && form=qif && ext=qif
  (( 10#$i % 4 == 1 )) && form=xml
  "$mk" "$form" 50 "$work/s$i.$ext"
  small+=("$work/s$i.$ext")
done
size=$(cat "${small[@]}" | wc -c)
cat "${small[@]}" > /dev/null
read -r catWall _ _ < <(measure sh -c "cat ${small[*]} > '$work/copy'")
read -r floorWall _ _ < <(measure "$build/bench/scan_floor" "${small[@]}")
# Runs of some 50 ms each are at the mercy of the host: the two runs take
# turns, five times as often as the large ones, so both meet the same spells.
# Between them, what the host's cores give at that time: one sha256sum of
# 32 MB (some 0.1 s of reckoning), then two at once; and the serial run held
# to each of the first two cores this process may use. Virtual cores can
# differ: one whose cache a neighbour shares runs this work (records spread
# over megabytes) at a fraction of the other's speed, which two threads
# cannot make up.
head -c 33554432 /dev/urandom > "$work/random"
cores=()
for part in $(sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' /proc/self/status | tr ',' ' '); do
  if [[ $part == *-* ]]; then cores+=($(seq "${part%-*}" "${part#*-}")); else cores+=("$part"); fi
done
# Beside them, what every run pays whatever it reads, on one core: the process's start
# and end, the output's flush to the disk and its rename over the old one,
# measured as the conversion of one transaction over an output of the same size.
"$mk" sgml 1 "$work/one.ofx"
serial=""; parallel=""; fixed=""; oneHash=""; twoHashes=""; onFirst=""; onSecond=""
for _ in $(seq $(( runs * 5 ))); do
  serial+="$(runs=1 measure "$conv" --threads 1 --one-by-one "${small[@]}" "$work/out.csv")"$'\n'
  parallel+="$(runs=1 measure "$conv" "${small[@]}" "$work/out.csv")"$'\n'
  cp "$work/out.csv" "$work/fixed.csv"
  fixed+="$(runs=1 measure "$conv" "$work/one.ofx" "$work/fixed.csv")"$'\n'
  oneHash+="$(runs=1 measure sha256sum "$work/random")"$'\n'
  twoHashes+="$(runs=1 measure sh -c "sha256sum '$work/random' & sha256sum '$work/random'; wait")"$'\n'
  if (( ${#cores[@]} >= 2 )) && command -v taskset > /dev/null; then
    onFirst+="$(runs=1 measure taskset -c "${cores[0]}" "$conv" --threads 1 --one-by-one "${small[@]}" "$work/out.csv")"$'\n'
    onSecond+="$(runs=1 measure taskset -c "${cores[1]}" "$conv" --threads 1 --one-by-one "${small[@]}" "$work/out.csv")"$'\n'
  fi
done
read -r serialWall serialCpu serialRss < <(sort -n <<< "${serial%$'\n'}" | head -1)
read -r parallelWall parallelCpu parallelRss < <(sort -n <<< "${parallel%$'\n'}" | head -1)
median() { sort -n | awk '{ w[NR] = $1 } END { print w[int((NR + 1) / 2)] }'; }
serialMedian=$(median <<< "${serial%$'\n'}")
parallelMedian=$(median <<< "${parallel%$'\n'}")
oneHashMedian=$(median <<< "${oneHash%$'\n'}")
twoHashesMedian=$(median <<< "${twoHashes%$'\n'}")
printf '200 small statements, %.1f MB: cat %.3f s, memchr floor %.3f s\n' "$(echo "$size / 1000000" | bc -l)" "$catWall" "$floorWall"
row serial "$size" "$serialWall" "$serialCpu" "$serialRss" "$catWall" "$floorWall"
row parallel "$size" "$parallelWall" "$parallelCpu" "$parallelRss" "$catWall" "$floorWall"
awk -v s="$serialWall" -v p="$parallelWall" -v sm="$serialMedian" -v pm="$parallelMedian" \
  'BEGIN { printf "  parallel is %.2f times the serial run (medians %.3f s and %.3f s: %.2f times)\n", s / p, sm, pm, sm / pm }'
# Each serial run beside the parallel run right after it: a spell that slows
# both runs of a round leaves their ratio alone.
pairedMedian=$(paste -d ' ' <(cut -d ' ' -f 1 <<< "${serial%$'\n'}") <(cut -d ' ' -f 1 <<< "${parallel%$'\n'}") |
  awk '{ print $1 / $2 }' | median)
printf "  each round's serial run against its parallel run: median %.2f times\n" "$pairedMedian"
printf "  what every run pays (one transaction, the same output replaced): median %.3f s\n" "$(median <<< "${fixed%$'\n'}")"
awk -v one="$oneHashMedian" -v two="$twoHashesMedian" \
  'BEGIN { printf "  host: two sha256sum at once did %.2f times the work of one in the same time (medians %.3f s and %.3f s)\n", 2 * one / two, one, two }'
if [[ -n $onFirst ]]; then
  firstMedian=$(median <<< "${onFirst%$'\n'}")
  secondMedian=$(median <<< "${onSecond%$'\n'}")
  awk -v a="$firstMedian" -v b="$secondMedian" -v c0="${cores[0]}" -v c1="${cores[1]}" \
    'BEGIN { fast = a < b ? a : b; slow = a < b ? b : a
             printf "  host: the serial run held to core %s took %.3f s, to core %s %.3f s (medians): two such cores give at most %.2f times the faster one\n", c0, a, c1, b, 1 + fast / slow }'
fi

# A statement of one transaction, start-up included.
read -r oneWall _ oneRss < <(measure "$build/src/app/ledgerlift" "$work/one.ofx" "$work/one.csv")
printf 'one transaction: program %.3f s, %d MB\n' "$oneWall" "$oneRss"

if [[ $xlsx == --xlsx ]]; then
  in="$work/big.ofx"
  "$mk" sgml "$count" "$in"
  size=$(stat -c %s "$in")
  cat "$in" > /dev/null
  read -r catWall _ _ < <(measure sh -c "cat '$in' > '$work/copy'")
  read -r floorWall _ _ < <(measure "$build/bench/scan_floor" "$in")
  printf 'XLSX of %d rows from the SGML statement: cat %.3f s, memchr floor %.3f s\n' "$count" "$catWall" "$floorWall"
  row xlsx "$size" $(measure "$conv" --xlsx "$in" "$work/out.xlsx") "$catWall" "$floorWall"
fi

if [[ $json == --json ]]; then
  in="$work/big.ofx"
  "$mk" sgml "$count" "$in"
  size=$(stat -c %s "$in")
  cat "$in" > /dev/null
  # The load alone, then with each output: the difference is the write.
  read -r loadWall loadCpu loadRss < <(measure "$conv" --load-only "$in" "$work/out.csv")
  read -r csvWall csvCpu csvRss < <(measure "$conv" "$in" "$work/out.csv")
  read -r jsonWall jsonCpu jsonRss < <(measure "$conv" --json "$in" "$work/out.json")
  printf 'JSON lines of %d rows from the SGML statement (%.0f MB of CSV, %.0f MB of JSON); load alone %.3f s, %.0f MB\n' \
    "$count" "$(stat -c %s "$work/out.csv" | awk '{ print $1 / 1e6 }')" "$(stat -c %s "$work/out.json" | awk '{ print $1 / 1e6 }')" \
    "$loadWall" "$loadRss"
  awk -v lw="$loadWall" -v cw="$csvWall" -v cc="$csvCpu" -v cr="$csvRss" -v jw="$jsonWall" -v jc="$jsonCpu" -v jr="$jsonRss" \
    'BEGIN { printf "  csv       %8.3f s (write %.3f s) %7.2f s cpu %6.0f MB\n", cw, cw - lw, cc, cr
             printf "  json      %8.3f s (write %.3f s) %7.2f s cpu %6.0f MB\n", jw, jw - lw, jc, jr
             printf "  json against csv: write %.2f times the time, peak memory %.2f times\n", (jw - lw) / (cw - lw), jr / cr }'
fi
