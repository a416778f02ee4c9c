#!/usr/bin/env bash
# Builds the Debian package of Ledgerlift, reproducibly, and checks it in a
# fresh minimal Debian system.
#
#   bash scripts/package.sh                 configure a new build-deb (a hardened
#                                           Release distribution build: no
#                                           self-replacing updater, no install
#                                           notice), build the program, make
#                                           and check the package
#   bash scripts/package.sh --existing DIR  package the program of an already
#                                           built folder as it is, then check
#   add --no-check to make the package only (lintian still runs)
#
# Two runs from the same commit give the same .deb, byte for byte: the time
# stamps come from the last commit (SOURCE_DATE_EPOCH), the archive members are
# sorted, and no build path is compiled in (-ffile-prefix-map).
#
# The checks: lintian reports no error; AppStream's strict validation passes
# with Debian 13's appstream; and in a fresh minimal bookworm
# (debootstrap --variant=minbase, kept as a tar file between runs in
# $XDG_CACHE_HOME/ledgerlift-package-check) `apt-get install ./ledgerlift_*.deb`
# alone installs what the program needs: `ledgerlift --version` runs, the
# examples convert to CSV, XLSX and PDF (its text read by pdftotext), without
# a display the program says how to convert instead, the first runs of the
# conversion and of the window connect to no network address (strace), the
# menu entry is the default application for OFX files, and `apt-get remove`
# leaves none of the package's files behind. Nothing is installed on this
# machine beyond the tools the checks use.
#
# Needs root (debootstrap, chroot) and the network (the Debian mirror,
# $LEDGERLIFT_DEBIAN_MIRROR, default http://deb.debian.org/debian). A first
# run makes the two systems (about two minutes); later runs take about one.
# It is not part of the test command: run it for a release, or when the
# packaging changes.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-deb existing=0 check=1
while (($#)); do
  case $1 in
    --existing) existing=1 build=${2:?--existing needs a build folder}; shift 2 ;;
    --no-check) check=0; shift ;;
    *) echo "usage: bash scripts/package.sh [--existing BUILD_DIR] [--no-check]" >&2; exit 2 ;;
  esac
done
jobs=${LEDGERLIFT_JOBS:-$(nproc 2>/dev/null || echo 2)}
mirror=${LEDGERLIFT_DEBIAN_MIRROR:-http://deb.debian.org/debian}

sudo=""
[[ $(id -u) -eq 0 ]] || sudo="sudo"
# dpkg-shlibdeps (dpkg-dev) finds the package's dependencies; lintian checks it;
# debootstrap makes the fresh systems; strace watches the connections;
# pdftotext (poppler-utils) reads the PDF.
bash scripts/deps.sh dpkg-dev lintian debootstrap strace poppler-utils

# The time stamps of the package's files and archives: the last commit's.
if [[ -z ${SOURCE_DATE_EPOCH:-} ]]; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null || stat -c %Y CMakeLists.txt)
fi
export SOURCE_DATE_EPOCH

if ((existing)); then
  [[ -f $build/CPackConfig.cmake ]] || { echo "$build is not a configured build folder" >&2; exit 2; }
  if ! grep -q '^LEDGERLIFT_DISTRIBUTION_BUILD:BOOL=ON' "$build/CMakeCache.txt" &&
    ! grep -q '^LEDGERLIFT_SELF_UPDATE:BOOL=OFF' "$build/CMakeCache.txt"; then
    echo "note: $build is the maker's build (self-updater, install notice); a package for a distribution comes from a build of its own" >&2
  fi
else
  # A package comes from a build of its own from scratch: an earlier build
  # would keep parts made with another commit's time stamp (Qt's resource
  # compiler writes SOURCE_DATE_EPOCH into the resources).
  rm -rf "$build"
  # Debian's hardening: fortified libc calls, stack protector, read-only
  # relocations bound at start. The source folder's path is not compiled in.
  flags="-D_FORTIFY_SOURCE=2 -fstack-protector-strong -ffile-prefix-map=$PWD/="
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DLEDGERLIFT_DISTRIBUTION_BUILD=ON -DLEDGERLIFT_BENCH=OFF \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-Wl,-z,relro,-z,now -Wl,--build-id=sha1" >/dev/null
  cmake --build "$build" -j "$jobs" --target ledgerlift
fi

rm -f "$build"/package/ledgerlift_*.deb
(cd "$build" && cpack -G DEB --config CPackConfig.cmake >/dev/null)
debs=("$build"/package/ledgerlift_*.deb)
deb=$(realpath "${debs[0]}")
echo "Package: $deb"
echo "  sha256: $(sha256sum "$deb" | cut -d' ' -f1)"
dpkg-deb --field "$deb" Package Version Depends | sed 's/^/  /'

status=0
# Errors fail the check; warnings and notes are listed for the record.
lintian --display-level '>=warning' "$deb" >"$build/lintian.log" 2>&1 || true
sed 's/^/  lintian: /' "$build/lintian.log"
if grep -q '^E: ' "$build/lintian.log"; then
  echo "FAIL: lintian reports errors" >&2
  status=1
fi
((check)) || { ((status == 0)) && echo "Package made (not checked)."; exit $status; }

cache=${XDG_CACHE_HOME:-$HOME/.cache}/ledgerlift-package-check
mkdir -p "$cache"
work=$(mktemp -d "${TMPDIR:-/tmp}/ledgerlift-package.XXXXXX")
mounted=()
cleanup() {
  local m
  for m in "${mounted[@]}"; do umount -l "$m" 2>/dev/null || true; done
  rm -rf --one-file-system "$work"
}
trap cleanup EXIT

# A minimal system of a Debian release, made once and kept as a tar file; each
# run unpacks a fresh copy. The package lists are fetched when it is made.
fresh_system() { # SUITE DIR [debootstrap options]
  local suite=$1 dir=$2
  shift 2
  local base=$cache/$suite-minbase.tar
  if [[ ! -f $base ]]; then
    echo "  making a minimal $suite in the cache (once)"
    debootstrap --variant=minbase "$@" "$suite" "$work/make-$suite" "$mirror" >"$work/debootstrap-$suite.log" 2>&1 ||
      { tail -20 "$work/debootstrap-$suite.log" >&2; echo "FAIL: debootstrap $suite" >&2; exit 1; }
    tar -C "$work/make-$suite" --numeric-owner -cf "$base.part" . && mv "$base.part" "$base"
    rm -rf --one-file-system "$work/make-$suite"
  fi
  mkdir -p "$dir"
  tar -C "$dir" --numeric-owner -xf "$base"
  cp /etc/resolv.conf "$dir/etc/resolv.conf" 2>/dev/null || true
  if mount -t proc proc "$dir/proc" 2>/dev/null; then mounted+=("$dir/proc"); fi
}
in_root() { # DIR COMMAND...: as a fresh user's session, without a display
  local dir=$1
  shift
  chroot "$dir" /usr/bin/env -i PATH=/usr/bin:/bin HOME=/tmp/home LANG=C.UTF-8 "$@"
}

# AppStream's strict validation with Debian 13's appstream (the developer
# element with an id is newer than bookworm's appstream).
fresh_system trixie "$work/trixie" --include=appstream
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/metainfo/io.github.ledgerlift.Ledgerlift.metainfo.xml \
  >"$work/trixie/tmp/metainfo.xml"
if in_root "$work/trixie" appstreamcli validate --strict --no-net /tmp/metainfo.xml >"$work/appstream.log" 2>&1; then
  echo "  appstream (Debian 13, strict): $(grep -o 'Validation was successful.*' "$work/appstream.log")"
else
  sed 's/^/  appstream: /' "$work/appstream.log" >&2
  echo "FAIL: appstreamcli validate --strict" >&2
  status=1
fi

root=$work/bookworm
fresh_system bookworm "$root"
cp "$deb" "$root/tmp/"
if ! in_root "$root" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "/tmp/$(basename "$deb")" \
  >"$work/apt.log" 2>&1; then
  tail -20 "$work/apt.log" >&2
  echo "FAIL: apt-get install ./$(basename "$deb") in a fresh bookworm" >&2
  exit 1
fi
echo "  installed in a fresh bookworm: $(grep -c '^Setting up' "$work/apt.log") packages set up"
mkdir -p "$root/tmp/home" "$root/tmp/out"

# Every check below watches the program's connections: none may reach a
# network address (local sockets, such as the name service's, are no traffic).
watched() { # NAME COMMAND...: runs the command in the root under strace
  local name=$1
  shift
  strace -f -qq -e trace=connect -o "$work/$name.connect" chroot "$root" /usr/bin/env -i \
    PATH=/usr/bin:/bin HOME=/tmp/home LANG=C.UTF-8 "$@"
}
no_network() { # NAME
  local inet
  inet=$(grep -cE 'sa_family=AF_INET6?' "$work/$1.connect" || true)
  if ((inet > 0)); then
    grep -E 'sa_family=AF_INET6?' "$work/$1.connect" | head -3 >&2
    echo "FAIL: $1 connected to a network address $inet times" >&2
    status=1
  fi
  local local_sockets
  local_sockets=$(grep -o 'sun_path="[^"]*"' "$work/$1.connect" | sort -u | tr '\n' ' ' || true)
  echo "  $1: $(grep -c 'connect(' "$work/$1.connect" || true) connect calls, $inet to network addresses${local_sockets:+ (local: $local_sockets)}"
}

if version=$(watched version ledgerlift --version); then
  echo "  ledgerlift --version: $version"
else
  echo "FAIL: ledgerlift --version" >&2
  status=1
fi

# The conversions of the installed examples; the first one is the first run
# of this user.
examples=/usr/share/doc/ledgerlift/examples
if watched first-conversion ledgerlift -q -o /tmp/out/checking.csv $examples/checking.ofx >/dev/null; then
  rows=$(($(wc -l <"$root/tmp/out/checking.csv") - 1))
  grep -q 'Oak Street Rentals' "$root/tmp/out/checking.csv" && ((rows == 5)) ||
    { echo "FAIL: the CSV has $rows rows or lacks the rent payment" >&2; status=1; }
  echo "  CSV: $rows rows"
else
  echo "FAIL: the conversion to CSV" >&2
  status=1
fi
no_network first-conversion
if in_root "$root" ledgerlift -q $examples/checking.ofx $examples/cards.qfx /tmp/out/all.xlsx >/dev/null &&
  [[ $(head -c 2 "$root/tmp/out/all.xlsx") == PK ]]; then
  echo "  XLSX: $(stat -c %s "$root/tmp/out/all.xlsx") bytes"
else
  echo "FAIL: the conversion to XLSX" >&2
  status=1
fi
if in_root "$root" ledgerlift -q $examples/checking.ofx /tmp/out/report.pdf >/dev/null &&
  pdftotext "$root/tmp/out/report.pdf" "$work/report.txt" && grep -q 'Oak Street Rentals' "$work/report.txt"; then
  echo "  PDF: $(stat -c %s "$root/tmp/out/report.pdf") bytes, its text names the rent payment"
else
  echo "FAIL: the conversion to PDF or its text" >&2
  status=1
fi

# Without a display the program tells how to convert instead.
nodisplay=0
in_root "$root" ledgerlift >"$work/nodisplay.out" 2>&1 || nodisplay=$?
if ((nodisplay != 1)); then
  echo "FAIL: without a display ledgerlift exited with $nodisplay, not 1" >&2
  status=1
elif grep -q 'there is no display to open the window on' "$work/nodisplay.out"; then
  echo "  no display: $(head -1 "$work/nodisplay.out") (status $nodisplay)"
else
  sed 's/^/  /' "$work/nodisplay.out" >&2
  echo "FAIL: no no-display message" >&2
  status=1
fi

# The window's first start, on Qt's offscreen platform for five seconds: no
# install notice from a distribution build, no first-run mark.
settings=$root/tmp/home/.config/Mirelda/Ledgerlift.ini
rm -f "$settings"
window=0
watched first-window env QT_QPA_PLATFORM=offscreen timeout -s TERM 5 ledgerlift >"$work/window.log" 2>&1 || window=$?
if ((window != 124)); then
  sed 's/^/  /' "$work/window.log" >&2
  echo "FAIL: the window did not stay open until it was ended (status $window)" >&2
  status=1
fi
if grep -q 'installed=' "$settings" 2>/dev/null; then
  echo "FAIL: the window's first start wrote the first-run mark" >&2
  status=1
fi
no_network first-window

if in_root "$root" sh -c 'command -v xdg-mime' >/dev/null; then
  default=$(in_root "$root" xdg-mime query default application/x-ofx || true)
  if [[ $default == io.github.ledgerlift.Ledgerlift.desktop ]]; then
    echo "  default for application/x-ofx: $default"
  else
    echo "FAIL: xdg-mime names '$default' for application/x-ofx" >&2
    status=1
  fi
fi

files=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | sed -n 's|^\./|/|p' | grep -v '/$')
in_root "$root" env DEBIAN_FRONTEND=noninteractive apt-get remove -y -q ledgerlift >"$work/remove.log" 2>&1 ||
  { echo "FAIL: apt-get remove" >&2; status=1; }
left=$(for f in $files; do [[ -e $root$f || -L $root$f ]] && echo "$f"; done || true)
if [[ -n $left ]]; then
  echo "FAIL: left behind after removal:" $left >&2
  status=1
else
  echo "  removed: no file left behind"
fi

((status == 0)) && echo "Package checks passed."
exit $status
