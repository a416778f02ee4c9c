#!/usr/bin/env bash
# Converts every statement of the corpus with two builds of the program and
# fails on any difference in what they give (the rows as JSON lines, the
# messages and the exit status): the sanitizer build must read exactly as the
# release build does.
#   scripts/compare_builds.sh BUILD_A BUILD_B [CORPUS]
set -euo pipefail
cd "$(dirname "$0")/.."
a=$1/src/app/ledgerlift
b=$2/src/app/ledgerlift
corpus=${3:-../shared/corpus}
if [[ ! -d $corpus ]]; then
  echo "compare_builds: no corpus at $corpus; skipping"
  exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/config"
printf '[main]\r\nInstallNotifyURL=http://127.0.0.1:9/installed\r\n' >"$work/config/settings.ini"
convert() {
  local status=0
  XDG_CONFIG_HOME=$work/config HOME=$work/config LANG=C \
    "$1" --config "$work/config/settings.ini" -q -f json -o - "$2" >"$3" 2>&1 || status=$?
  echo "exit status $status" >>"$3"
}
passed=0 failed=0
while IFS= read -r -d '' file; do
  case $file in *.md | *.tsv) continue ;; esac
  convert "$a" "$file" "$work/a"
  convert "$b" "$file" "$work/b"
  if cmp -s "$work/a" "$work/b"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "compare_builds: $file differs:"
    diff "$work/a" "$work/b" | head -5 || true
  fi
done < <(find "$corpus" -type f -print0 | sort -z)
echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
