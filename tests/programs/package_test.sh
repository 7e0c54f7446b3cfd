#!/usr/bin/env bash
# The Debian package: built with CPack from a finished build, listed with
# dpkg-deb (the programs, the nightly script, the help file, the man pages,
# the units, the sample board; dependencies from the linked libraries), then
# unpacked into a scratch root and its programs run from there on the sample
# board it carries. dpkg-deb and dpkg-shlibdeps must be there: their absence
# is a failure.
#
#   tests/programs/package_test.sh BUILD_DIR
#
# Exit 0 passed, 1 failed.
set -uo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/glean-package-XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

for tool in cpack dpkg-deb dpkg-shlibdeps; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed"; exit 1; }
done
(cd "$build" && cpack -G DEB -B "$work/out") >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/out/glean-roll_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || { echo "FAIL: no glean-roll_*.deb made: $(cat "$work/cpack.log")"; exit 1; }

dpkg-deb -c "$deb" | awk '{print $6}' >"$work/list"
for file in usr/bin/gleanrol usr/bin/gleanset usr/bin/gleantop usr/bin/gleanview usr/bin/glean-nightly \
  usr/share/glean-roll/GLEANSET.HLP usr/share/man/man1/gleanrol.1 usr/share/man/man1/gleanset.1 \
  usr/share/man/man1/gleantop.1 usr/share/man/man1/gleanview.1 \
  usr/lib/systemd/system/glean-watch@.service usr/lib/systemd/system/glean-nightly@.service \
  usr/lib/systemd/system/glean-nightly@.timer usr/share/glean-roll/examples/board/GLEANSET.001 \
  usr/share/glean-roll/examples/board/c/WC30/ACTIVITY.001; do
  grep -qx "./$file" "$work/list" || fail "the package lacks /$file"
done
grep -q "test\|bench" <(grep "^./usr/bin/" "$work/list") && fail "a test or benchmark is in the package"

depends=$(dpkg-deb -f "$deb" Depends)
for library in libsqlite3 libtomlplusplus libsystemd0 libncursesw libstdc++; do
  case "$depends" in *"$library"*) ;; *) fail "Depends lacks $library: $depends" ;; esac
done
[ "$(dpkg-deb -f "$deb" Package)" = glean-roll ] || fail "the package is not named glean-roll"

root=$work/root
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x"
bin=$root/usr/bin
grep -qx "ExecStart=/usr/bin/gleantop watch" "$root/usr/lib/systemd/system/glean-watch@.service" ||
  fail "glean-watch@.service does not start /usr/bin/gleantop"
"$bin/gleantop" --version | grep -q "Glean Roll" || fail "gleantop --version"

# The sample board the package carries, run with the programs it carries.
board=$work/board
cp -r "$root/usr/share/glean-roll/examples/board" "$board"
mkdir -p "$board/c/WC30/DISP"
export GLEAN_DRIVE_C=$board/c
(cd "$board" && "$bin/gleanrol" 001 f) >"$work/gleanrol.out" 2>&1 || fail "gleanrol 001 f: $(cat "$work/gleanrol.out")"
[ -s "$board/c/WC30/DISP/BULL99.BBS" ] || fail "gleanrol wrote no bulletin"
(cd "$board" && "$bin/gleantop" import 001) >/dev/null 2>&1 || fail "gleantop import 001"
leechers=$(cd "$board" && "$bin/gleantop" show leechers --format csv 2>&1)
[ "$(printf '%s\n' "$leechers" | wc -l)" -gt 1 ] || fail "gleantop show leechers: $leechers"
(cd "$board" && "$bin/gleantop" status) >"$work/status.out" 2>&1 || fail "gleantop status: $(cat "$work/status.out")"
(cd "$board" && "$bin/gleanview" --ansi 'C:\WC30\DISP\BULL99.BBS') >/dev/null 2>&1 || fail "gleanview --ansi"
(cd "$board" && "$bin/gleanset" --version) >/dev/null 2>&1 || fail "gleanset --version"
printf '[[bulletin]]\nnode = "1"\npath = %s\n' "'C:\\WC30\\DISP\\BULL98.BBS'" >"$board/glean.toml"
(cd "$board" && "$bin/glean-nightly") >"$work/night.out" 2>&1 || fail "glean-nightly: $(cat "$work/night.out")"
[ -s "$board/c/WC30/DISP/BULL98.BBS" ] || fail "the nightly pass wrote no bulletin"

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
echo "package: all checks passed"
