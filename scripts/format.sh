#!/usr/bin/env bash
# clang-format over every C++ file git knows. With --check it changes nothing
# and fails on any difference.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files -co --exclude-standard -- '*.cpp' '*.h')
[[ ${#files[@]} -eq 0 ]] && exit 0
# The files were formatted with clang-format 14; another major version may
# format unchanged code differently, so the check is left to version 14.
wanted=14
found=$(clang-format --version 2>/dev/null | sed -n 's/.*clang-format version \([0-9]*\).*/\1/p')
if [[ "$found" != "$wanted" ]]; then
  echo "warning: clang-format $wanted is needed to check the formatting (found: ${found:-none}); skipped" >&2
  exit 0
fi
if [[ "${1:-}" == "--check" ]]; then
  clang-format --dry-run --Werror "${files[@]}"
else
  clang-format -i "${files[@]}"
fi
