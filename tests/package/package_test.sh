#!/usr/bin/env bash
# The Debian package as a sysop installs it: built by CPack from this build, unpacked into a
# scratch root with dpkg -x, and run from there. The installed programs find their templates in
# share/zombrel beside their bin/; the door without a door directory says how to make one; a
# door directory made by the installed nimbtool pages on a board made by it.
#
#   tests/package/package_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
scratch=$(mktemp -d "${TMPDIR:-/tmp}/zombrel-package-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

(cd "$build" && cpack -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1) ||
  { cat "$scratch/cpack.log" >&2; fail "cpack did not make the package"; }
package=$(ls "$scratch"/out/*.deb)
depends=$(dpkg-deb -f "$package" Depends)
for library in libtelnet libasound2 libc6; do
  case $depends in *"$library"*) ;; *) fail "Depends lacks $library: $depends" ;; esac
done

root=$scratch/root
dpkg -x "$package" "$root"
bin=$root/usr/bin
[ -x "$bin/zombrel" ] && [ -x "$bin/nimbtool" ] || fail "the programs are not in usr/bin"
for file in DIE_ZOMB.CFG nimb.toml NOPAGE.DAT.sample ENGLISH.TXT ANSIS/ZOMBAIN.ANS \
  ANSIS/10ANIM1.ANS hooks/notify-send.sh hooks/sendmail.sh; do
  [ -e "$root/usr/share/zombrel/$file" ] || fail "usr/share/zombrel/$file is missing"
done
[ -x "$root/usr/share/zombrel/hooks/sendmail.sh" ] || fail "the example hooks are not executable"
unit=$root/usr/lib/systemd/user/nimbtool-web.service
[ -f "$unit" ] || fail "the web console's user unit is missing"
grep -q '^ExecStart=/usr/bin/nimbtool web ' "$unit" || fail "the user unit starts no nimbtool web"
for page in zombrel nimbtool nimbtool-web; do
  warnings=$(MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/$page.1" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man $page: $warnings"
done
"$bin/zombrel" --version | grep -q '^zombrel ' || fail "zombrel --version"

# A board for a remote caller on stdin/stdout, made by the installed nimbtool.
board=$scratch/board
sed 's/"BaudRate": 0/"BaudRate": 19200/' "$source/demo/board.json" >"$scratch/board.json"
"$bin/nimbtool" mkboard "$board" --from "$scratch/board.json"
[ -s "$board/ENGLISH.RAL" ] || fail "mkboard found no language listing among the templates"

# Without NIMB_DOORDIR the installed door's own directory is usr/bin: it stops and says so.
set +e
err=$(cd "$board" && env -u NIMB_DOORDIR NIMB_DRIVE_C="$board" RA='C:\' NIMB_COM1=stdio \
  NIMB_CONSOLE=none NIMB_SPEAKER=off "$bin/zombrel" </dev/null 2>&1 >/dev/null)
code=$?
set -e
[ "$code" -eq 1 ] || fail "without NIMB_DOORDIR the exit code is $code"
case $err in *NIMB_DOORDIR*"nimbtool newdoor"*) ;; *) fail "without NIMB_DOORDIR: $err" ;; esac

door=$scratch/door
"$bin/nimbtool" newdoor "$door"
"$bin/nimbtool" newdoor "$door" 2>/dev/null && fail "newdoor replaced a door directory"
[ -f "$door/DIE_ZOMB.CFG" ] && [ -f "$door/ANSIS/ZOMBAIN.ANS" ] && [ -f "$door/ZOMB.LOG" ] ||
  fail "newdoor made no door directory"
[ ! -s "$door/NOPAGE.DAT" ] || fail "the no-page list does not start empty"

# The caller gives no reason once the screen has come (or hangs up, should the machine be
# slow): either way the door ends through its shut-down with exit code 0.
(cd "$board" && { sleep 1; printf '\r'; sleep 2; } | NIMB_DOORDIR="$door" NIMB_DRIVE_C="$board" \
  RA='C:\' NIMB_COM1=stdio NIMB_CONSOLE=none NIMB_SPEAKER=off "$bin/zombrel" \
  >"$scratch/caller.ans") || fail "the installed door ended with $?"
grep -q -- '---' "$door/ZOMB.LOG" || fail "the door wrote no ZOMB.LOG header"
grep -q 's y s o p   p a g e r' "$scratch/caller.ans" || fail "the caller saw no main screen"
echo "package: $(basename "$package"), Depends: $depends"
