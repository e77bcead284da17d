#!/usr/bin/env bash
# The Debian package as a sysop installs it: built by CPack from this build, checked by lintian,
# installed with dpkg into a scratch root whose package database holds the packages it depends
# on, run from there (the sysop guide's blocks, as the package ships the guide), and removed
# again. The installed programs find their templates in share/zombrel beside their bin/; the door
# without a door directory says how to make one.
#
#   tests/package/package_test.sh BUILD_DIR SOURCE_DIR
#
# Exits 77 (skipped) when lintian is missing, unless CI is set.
set -euo pipefail
build=$1
source=$2
scratch=$(mktemp -d "${TMPDIR:-/tmp}/zombrel-package-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

if ! command -v lintian >/dev/null; then
  [ -z "${CI:-}" ] || fail "lintian is not installed (scripts/setup.sh test installs it)"
  echo "lintian is not installed (scripts/setup.sh test installs it): skipped"
  exit 77
fi

(cd "$build" && cpack -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1) ||
  { cat "$scratch/cpack.log" >&2; fail "cpack did not make the package"; }
package=$(ls "$scratch"/out/*.deb)
version=$(dpkg-deb -f "$package" Version)
depends=$(dpkg-deb -f "$package" Depends)
for library in libtelnet libasound2 libc6; do
  case $depends in *"$library"*) ;; *) fail "Depends lacks $library: $depends" ;; esac
done

# ---- what a Debian sysop looks for ----
lintian --no-tag-display-limit "$package" >"$scratch/lintian.log" 2>&1 || true
if grep -q '^E: ' "$scratch/lintian.log"; then
  fail "lintian reports errors: $(grep '^E: ' "$scratch/lintian.log")"
fi
contents=$(dpkg-deb -c "$package")
for file in usr/share/doc/zombrel/copyright usr/share/doc/zombrel/changelog.gz \
  usr/share/doc/zombrel/SYSOP.md usr/share/doc/zombrel/README.md \
  usr/share/man/man1/zombrel.1.gz usr/share/man/man1/nimbtool.1.gz; do
  grep -q " \./$file$" <<<"$contents" || fail "the package has no /$file"
done
grep -q '\.1$' <<<"$contents" && fail "a manual page is not gzipped"
unpacked=$scratch/unpacked
dpkg-deb -x "$package" "$unpacked"
zcat "$unpacked/usr/share/doc/zombrel/changelog.gz" >"$scratch/changelog"
[ "$(dpkg-parsechangelog -l "$scratch/changelog" -S Version)" = "$version" ] ||
  fail "the changelog's version is not the package's $version"
for program in zombrel nimbtool; do
  if readelf -S "$unpacked/usr/bin/$program" | grep -q '\.symtab'; then
    fail "usr/bin/$program is not stripped"
  fi
done

# ---- installed by dpkg ----
# A root of our own whose package database holds the packages the package depends on, as the
# machine has them, and nothing else: dpkg checks the dependencies and keeps what it installs.
root=$scratch/root
admin=$root/var/lib/dpkg
mkdir -p "$admin/info" "$admin/updates"
touch "$admin/available"
: >"$admin/status"
for dependency in $(tr ',' '\n' <<<"$depends" | sed 's/[(|].*//' | tr -d ' '); do
  dpkg-query -s "$dependency" >>"$admin/status" ||
    fail "the machine lacks $dependency, which the package depends on"
  echo >>"$admin/status"
  touch "$admin/info/$(dpkg-query -W -f '${binary:Package}' "$dependency").list"
done
# Another user installs under fakeroot, which owns the files to root as dpkg asks.
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(fakeroot)
dpkg_root() {
  "${as_root[@]}" dpkg --root="$root" --admindir="$admin" --log="$scratch/dpkg.log" \
    --force-not-root --force-script-chrootless "$@"
}
dpkg_root -i "$package" >"$scratch/install.log" 2>&1 ||
  { cat "$scratch/install.log" >&2; fail "dpkg did not install the package"; }
[ "$(dpkg-query --admindir="$admin" -W -f '${Status}' zombrel)" = "install ok installed" ] ||
  fail "dpkg does not hold the package installed"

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
  warnings=$(MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man $page: $warnings"
done
"$bin/zombrel" --version | grep -q "^zombrel $version " || fail "zombrel --version"
"$bin/nimbtool" --version | grep -q "^nimbtool $version " || fail "nimbtool --version"

# Without NIMB_DOORDIR the installed door's own directory is usr/bin: it stops and says so.
board=$scratch/board
"$bin/nimbtool" mkboard "$board" >/dev/null
[ -s "$board/ENGLISH.RAL" ] || fail "mkboard found no language listing among the templates"
set +e
err=$(cd "$board" && env -u NIMB_DOORDIR NIMB_DRIVE_C="$board" RA='C:\' NIMB_COM1=stdio \
  NIMB_CONSOLE=none NIMB_SPEAKER=off "$bin/zombrel" </dev/null 2>&1 >/dev/null)
code=$?
set -e
[ "$code" -eq 1 ] || fail "without NIMB_DOORDIR the exit code is $code"
case $err in *NIMB_DOORDIR*"nimbtool newdoor"*) ;; *) fail "without NIMB_DOORDIR: $err" ;; esac

# The sysop guide the package ships, every block as written, on the installed programs: the
# door directory, a board and its check, and a page that runs out and is declined.
guide=$root/usr/share/doc/zombrel/SYSOP.md
awk '/^```sh$/ { inside = 1; next } /^```$/ { inside = 0; next } inside' "$guide" \
  >"$scratch/guide.sh"
grep -q 'zombrel" > caller.ans' "$scratch/guide.sh" || fail "the guide has no paging block"
mkdir "$scratch/work"
(cd "$scratch/work" && PREFIX="$root/usr" bash -euo pipefail "$scratch/guide.sh") \
  >"$scratch/guide.log" 2>&1 || { cat "$scratch/guide.log" >&2; fail "a block of the guide failed"; }
grep -q 'Testing' "$scratch/work/door/ZOMB.LOG" || fail "the page left no reason in ZOMB.LOG"
grep -qa 'sYSOP wAS pAGED bUT dID nOT rEPLY' "$scratch/work/door/ZOMB.LOG" ||
  fail "the page did not run out: $(cat "$scratch/work/door/ZOMB.LOG")"
grep -q 's y s o p   p a g e r' "$scratch/work/board/caller.ans" ||
  fail "the caller saw no main screen"

# ---- removed by dpkg ----
dpkg_root -r zombrel >"$scratch/remove.log" 2>&1 ||
  { cat "$scratch/remove.log" >&2; fail "dpkg did not remove the package"; }
[ -z "$(find "$root/usr" -mindepth 1 2>/dev/null)" ] ||
  fail "the removal left $(find "$root/usr" -mindepth 1 | head -5)"
dpkg_root -P zombrel >>"$scratch/remove.log" 2>&1 || fail "dpkg did not purge the package"
dpkg-query --admindir="$admin" -W zombrel >/dev/null 2>&1 && fail "dpkg still knows the package"

echo "package: $(basename "$package"), Depends: $depends; lintian: $(grep -c '^[WI]: ' \
  "$scratch/lintian.log") warnings and notes, no error"
