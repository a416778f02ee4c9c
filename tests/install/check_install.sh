#!/usr/bin/env bash
# Installs the built program into a staging folder as a package would
# (prefix /usr) and checks what lands there: exactly the expected files, a
# desktop entry, AppStream data and file types that their validators accept,
# shell completion that offers statements and options, and an installed
# program that runs and converts.
#
#   check_install.sh BUILD_DIR SOURCE_DIR WORK_DIR VERSION
set -euo pipefail
build=$1 source=$2 work=$3 version=$4
root=$work/root
id=io.github.ledgerlift.Ledgerlift

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

rm -rf "$work"
mkdir -p "$work"
DESTDIR=$root cmake --install "$build" --prefix /usr >"$work/install.log" ||
  { cat "$work/install.log" >&2; echo "FAIL: cmake --install" >&2; exit 1; }

# The file list. The manual page is installed once it is written.
expected=$work/expected.txt
{
  cat "$source/tests/install/expected_files.txt"
  if [[ -f $source/docs/ledgerlift.1 ]]; then echo usr/share/man/man1/ledgerlift.1.gz; fi
} | LC_ALL=C sort >"$expected"
(cd "$root" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort) >"$work/installed.txt"
diff -u "$expected" "$work/installed.txt" >&2 || fail "installed files differ from the expected list (- expected, + installed)"

desktop-file-validate "$root/usr/share/applications/$id.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$root/usr/share/metainfo/$id.metainfo.xml" >"$work/appstream.log" ||
  { cat "$work/appstream.log" >&2; fail "appstreamcli validate"; }
mime=$root/usr/share/mime/packages/$id.xml
xmllint --noout "$mime" || fail "xmllint"

# The file types compile into a MIME database, and every type the desktop entry
# and the AppStream data claim is one the system or this file defines.
mkdir -p "$work/mime/packages"
cp "$mime" "$work/mime/packages/"
XDG_DATA_DIRS=$work update-mime-database "$work/mime" 2>"$work/mime.log" || fail "update-mime-database"
if [[ -s $work/mime.log ]]; then cat "$work/mime.log" >&2; fail "update-mime-database reported problems"; fi
known_types=$( (cat /usr/share/mime/types 2>/dev/null; cat "$work/mime/types") | sort -u)
claimed=$(sed -n 's/^MimeType=//p' "$root/usr/share/applications/$id.desktop" | tr ';' '\n'
  sed -n 's|.*<mediatype>\(.*\)</mediatype>.*|\1|p' "$root/usr/share/metainfo/$id.metainfo.xml")
for type in $claimed; do
  grep -qx "$type" <<<"$known_types" || fail "$type is claimed but defined nowhere"
done
for type in application/x-ofx application/vnd.intu.qfx application/vnd.intu.qbo; do
  grep -qx "$type" "$work/mime/types" || fail "$type is not defined"
done
grep -q 'OFXHEADER' "$work/mime/magic" || fail "no OFXHEADER magic"

# Completion offers statement and output files in either letter case, the
# options and their fixed values, and nothing after --help or --version.
if [[ -f /usr/share/bash-completion/bash_completion ]]; then
  mkdir -p "$work/files/folder"
  touch "$work/files/"{a.ofx,B.QFX,c.qif,d.txt,e.csv,f.xlsx}
  got=$(cd "$work/files" && bash -c '
    source /usr/share/bash-completion/bash_completion
    source "$1"
    complete_line() {
      COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
      COMPREPLY=(); _ledgerlift
      printf "%s|" "$*"; printf "%s\n" "${COMPREPLY[@]}" | LC_ALL=C sort | tr "\n" " "; echo
    }
    complete_line ledgerlift ""
    complete_line ledgerlift --ver
    complete_line ledgerlift a.ofx --ver
    complete_line ledgerlift a.ofx --no
    complete_line ledgerlift -o ""
    complete_line ledgerlift -f p
    complete_line ledgerlift --section c
    complete_line ledgerlift --version ""
    complete_line ledgerlift -- --section ""
  ' _ "$root/usr/share/bash-completion/completions/ledgerlift")
  want='ledgerlift |B.QFX a.ofx c.qif e.csv f.xlsx folder 
ledgerlift --ver|--verbose --version 
ledgerlift a.ofx --ver|--verbose 
ledgerlift a.ofx --no|--no-header --notes-json 
ledgerlift -o |e.csv f.xlsx folder 
ledgerlift -f p|pdf posh 
ledgerlift --section c|categories 
ledgerlift --version | 
ledgerlift -- --section |B.QFX a.ofx c.qif e.csv f.xlsx folder '
  [[ $got == "$want" ]] || { printf 'completion gave:\n%s\nexpected:\n%s\n' "$got" "$want" >&2; fail "bash completion"; }
else
  echo "bash-completion is not installed: completion not checked"
fi

# The installed program, with no display and a settings folder of its own
# marked as installed (so that it sends no first-run notice).
program=$root/usr/bin/ledgerlift
config=$work/config
mkdir -p "$config/Mirelda"
printf '[main]\r\ninstalled=1\r\n' >"$config/Mirelda/Ledgerlift.ini"
run() { env -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME="$config" "$program" "$@"; }

out=$(run --version) || fail "--version exited with $?"
[[ $out == "Ledgerlift $version"* ]] || fail "--version printed '$out'"

csv=$work/checking.csv
if run "$source/examples/checking.ofx" "$csv" >/dev/null; then
  rows=$(($(wc -l <"$csv") - 1))
  [[ $rows -eq 5 ]] || fail "the conversion wrote $rows rows, not 5"
  grep -q 'Oak Street Rentals.*-1200\.00' "$csv" || fail "the conversion lost the rent payment"
else
  fail "the conversion of examples/checking.ofx exited with an error"
fi

# The zsh and fish completions are read by their shells, and fish offers the
# formats after -f.
if command -v zsh >/dev/null; then
  zsh -n "$root/usr/share/zsh/vendor-completions/_ledgerlift" || fail "zsh cannot read its completion"
fi
if command -v fish >/dev/null; then
  offered=$(fish -c 'source $argv[1]; complete -C"ledgerlift -f x"' "$root/usr/share/fish/vendor_completions.d/ledgerlift.fish" | cut -f1 | tr '\n' ' ')
  [[ $offered == "xls xlsx " ]] || fail "fish offers '$offered' after -f x"
fi

((failures == 0)) || exit 1
echo "install: all checks passed"
