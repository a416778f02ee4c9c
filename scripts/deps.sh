#!/usr/bin/env bash
# Installs the Debian packages the project builds and tests with. Quick when
# they are all present; needs root (or sudo) only when something is missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang-format-14 pkg-config
  qt6-base-dev zlib1g-dev libcurl4-openssl-dev libsodium-dev nlohmann-json3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-dejavu-core fonts-liberation2 xvfb xauth poppler-utils qt6-translations-l10n
  python3 python3-openpyxl python3-xlrd gnumeric libreoffice-calc-nogui unzip time bc
  ledger hledger beancount
  desktop-file-utils appstream libxml2-utils shared-mime-info bash-completion groff-base zsh fish
)
# More packages for one purpose (the fuzzers) come as arguments.
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[[ $(id -u) -eq 0 ]] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
