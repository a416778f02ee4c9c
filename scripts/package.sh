#!/usr/bin/env bash
# Builds the Debian package of Ledgerlift and checks it on this machine.
#
#   bash scripts/package.sh                 configure build-deb (Release, no
#                                           self-replacing updater), build the
#                                           program, make and check the package
#   bash scripts/package.sh --existing DIR  package the program of an already
#                                           built folder as it is, then check
#   add --no-install to skip the install and removal checks
#
# The checks: lintian reports no error; `apt-get install ./ledgerlift_*.deb`
# installs it, `ledgerlift --version` runs from the PATH, the menu entry is the
# default application for OFX files, renamed statements are still known as OFX,
# and `apt-get remove` leaves none of its files behind. Installing and removing need root (or sudo) and replace an
# installed ledgerlift package.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-deb existing=0 install=1
while (($#)); do
  case $1 in
    --existing) existing=1 build=${2:?--existing needs a build folder}; shift 2 ;;
    --no-install) install=0; shift ;;
    *) echo "usage: bash scripts/package.sh [--existing BUILD_DIR] [--no-install]" >&2; exit 2 ;;
  esac
done

sudo=""
[[ $(id -u) -eq 0 ]] || sudo="sudo"
# dpkg-shlibdeps (dpkg-dev) finds the package's dependencies; lintian checks it.
# gio (libglib2.0-bin) reads the file types as desktops do.
bash scripts/deps.sh dpkg-dev lintian desktop-file-utils shared-mime-info xdg-utils libglib2.0-bin

if ((existing)); then
  [[ -f $build/CPackConfig.cmake ]] || { echo "$build is not a configured build folder" >&2; exit 2; }
  if grep -q '^LEDGERLIFT_SELF_UPDATE:BOOL=ON' "$build/CMakeCache.txt"; then
    echo "note: $build keeps the self-replacing updater on; a package for release comes from a build of its own" >&2
  fi
else
  # Debian's hardening: fortified libc calls, stack protector, read-only
  # relocations bound at start.
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DLEDGERLIFT_SELF_UPDATE=OFF -DLEDGERLIFT_BENCH=OFF \
    -DCMAKE_C_FLAGS="-D_FORTIFY_SOURCE=2 -fstack-protector-strong" \
    -DCMAKE_CXX_FLAGS="-D_FORTIFY_SOURCE=2 -fstack-protector-strong" \
    -DCMAKE_EXE_LINKER_FLAGS="-Wl,-z,relro,-z,now" >/dev/null
  cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target ledgerlift
fi

rm -f "$build"/package/ledgerlift_*.deb
(cd "$build" && cpack -G DEB --config CPackConfig.cmake >/dev/null)
debs=("$build"/package/ledgerlift_*.deb)
deb=$(realpath "${debs[0]}")
echo "Package: $deb"
dpkg-deb --field "$deb" Package Version Depends | sed 's/^/  /'

status=0
# Errors fail the check; warnings and notes are listed for the record.
lintian --display-level '>=warning' "$deb" >"$build/lintian.log" 2>&1 || true
sed 's/^/  lintian: /' "$build/lintian.log"
if grep -q '^E: ' "$build/lintian.log"; then
  echo "FAIL: lintian reports errors" >&2
  status=1
fi

if ((install)); then
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get install -y -qq --reinstall "$deb" >/dev/null
  version=$(ledgerlift --version) || { echo "FAIL: ledgerlift --version" >&2; status=1; }
  echo "  installed: $version ($(command -v ledgerlift))"
  default=$(xdg-mime query default application/x-ofx || true)
  if [[ $default == io.github.ledgerlift.Ledgerlift.desktop ]]; then
    echo "  default for application/x-ofx: $default"
  else
    echo "FAIL: xdg-mime names '$default' for application/x-ofx" >&2
    status=1
  fi

  # Statements renamed without their extension, in SGML and XML form, are still
  # known by their opening.
  renamed=$(mktemp -d)
  cp examples/checking.ofx "$renamed/sgml-statement"
  cp examples/cards.qfx "$renamed/xml-statement"
  for file in "$renamed"/*; do
    type=$(gio info --attributes standard::content-type "$file" | sed -n 's/.*content-type: //p')
    if [[ $type == application/x-ofx ]]; then
      echo "  $(basename "$file"): $type"
    else
      echo "FAIL: $(basename "$file") is known as '$type'" >&2
      status=1
    fi
  done
  rm -rf "$renamed"

  files=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | sed -n 's|^\./|/|p' | grep -v '/$')
  $sudo apt-get remove -y -qq ledgerlift >/dev/null
  left=$(for f in $files; do [[ -e $f || -L $f ]] && echo "$f"; done || true)
  if [[ -n $left ]]; then
    echo "FAIL: left behind after removal:" $left >&2
    status=1
  elif dpkg-query -W -f='${db:Status-Abbrev}' ledgerlift 2>/dev/null | grep -q '^[ir]'; then
    echo "FAIL: dpkg still lists ledgerlift after removal" >&2
    status=1
  else
    echo "  removed: no file left behind"
  fi
fi

((status == 0)) && echo "Package checks passed."
exit $status
