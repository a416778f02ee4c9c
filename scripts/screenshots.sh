#!/usr/bin/env bash
# Takes the screenshots of the AppStream data: the program runs on a virtual
# display (Xvfb) with a statement from examples/ and ImageMagick's import takes
# its window.
#
#   bash scripts/screenshots.sh [PROGRAM]       PROGRAM defaults to the build's
#                                               program; the PNGs go to
#                                               packaging/screenshots/
#   bash scripts/screenshots.sh --desktop FILE  the installed program started
#                                               from its menu entry under a
#                                               window manager, the whole screen
#                                               saved to FILE
#
# Needs xvfb, xauth, imagemagick and xdotool; --desktop also needs icewm and gio
# (libglib2.0-bin).
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)

mode=appstream program=$repo/build/src/app/ledgerlift
case ${1:-} in
  --desktop) mode=desktop shot=$(realpath -m "${2:?--desktop needs a file name}") ;;
  "") ;;
  *) program=$(realpath "$1") ;;
esac

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# Settings of its own, marked as installed so that no first-run notice is sent,
# and a statement in a folder of its own so the window shows a short file name.
mkdir -p "$work/config/Mirelda" "$work/Statements"
printf '[main]\r\ninstalled=1\r\nlanguage=en\r\n' >"$work/config/Mirelda/Ledgerlift.ini"
cp examples/checking.ofx "$work/Statements/"
export XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work LANG=C.UTF-8
unset WAYLAND_DISPLAY QT_QPA_PLATFORM

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do [[ -s $work/display ]] && break; sleep 0.1; done
export DISPLAY=:$(head -1 "$work/display")

# The program's first visible top-level window.
waitForWindow() {
  local wid
  for _ in $(seq 100); do
    wid=$(xdotool search --onlyvisible --class Ledgerlift 2>/dev/null | head -1 || true)
    [[ -n $wid ]] && { sleep 1; echo "$wid"; return; }
    sleep 0.1
  done
  echo "the program's window did not appear" >&2
  exit 1
}

cd "$work/Statements"
if [[ $mode == desktop ]]; then
  icewm >"$work/wm.log" 2>&1 &
  pids+=($!)
  sleep 1
  gio launch /usr/share/applications/io.github.ledgerlift.Ledgerlift.desktop "$work/Statements/checking.ofx" &
  pids+=($!)
  wid=$(waitForWindow)
  # Started by gio, the program is no child of this script.
  pids+=("$(xdotool getwindowpid "$wid")")
  sleep 1
  import -window root "$shot"
  echo "Screenshot: $shot"
  exit 0
fi

"$program" checking.ofx >"$work/program.log" 2>&1 &
pids+=($!)
wid=$(waitForWindow)
xdotool windowsize "$wid" 1024 700
sleep 1
out=$repo/packaging/screenshots
mkdir -p "$out"
import -window "$wid" "$out/transactions.png"
xdotool windowfocus "$wid" key --window "$wid" ctrl+Tab
sleep 1
import -window "$wid" "$out/source.png"
echo "Screenshots: $out/transactions.png $out/source.png"
