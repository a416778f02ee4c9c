#!/usr/bin/env bash
# clang-format over every C++ file git knows. With --check it changes nothing
# and fails on any difference.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files -co --exclude-standard -- '*.cpp' '*.h')
[[ ${#files[@]} -eq 0 ]] && exit 0
# The files were formatted with clang-format 14; another major version may
# format unchanged code differently, so version 14 is called by its own name
# (scripts/deps.sh installs it) and a missing one fails the check.
format=clang-format-14
if ! command -v "$format" >/dev/null; then
  echo "error: $format is needed to check the formatting (bash scripts/deps.sh installs it)" >&2
  exit 1
fi
if [[ "${1:-}" == "--check" ]]; then
  "$format" --dry-run --Werror "${files[@]}"
else
  "$format" -i "${files[@]}"
fi
