#!/usr/bin/env bash
# The systemd units and the nightly script as installed: each unit, as an
# instance for a board directory, passes `systemd-analyze verify` (which must
# be there: its absence is a failure); the installed glean-nightly runs the
# nightly pass on a copy of the sample board, and moves the log aside only
# when all of it went well.
#
#   tests/programs/units_test.sh BUILD_DIR SOURCE_DIR
#
# Exit 0 passed, 1 failed.
set -uo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/glean-units-XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

command -v systemd-analyze >/dev/null || { echo "FAIL: systemd-analyze is not installed"; exit 1; }

prefix=$work/usr
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; exit 1; }
units=$prefix/lib/systemd/system
[ -x "$prefix/bin/glean-nightly" ] || fail "glean-nightly is not installed"

# The units as instances for a board directory, as systemctl would name them.
board=$work/board
mkdir -p "$board"
instance=$(systemd-escape --path "$board")
mkdir -p "$work/units"
for unit in glean-watch@.service glean-nightly@.service glean-nightly@.timer; do
  [ -f "$units/$unit" ] || { fail "$unit is not installed"; continue; }
  cp "$units/$unit" "$work/units/${unit/@./@$instance.}"
done
for unit in "$work"/units/*; do
  out=$(MANPATH=$prefix/share/man systemd-analyze verify "$unit" 2>&1) ||
    fail "systemd-analyze verify $(basename "$unit"): $out"
  [ -z "$out" ] || fail "systemd-analyze verify $(basename "$unit") says: $out"
done
grep -q "^ExecStart=$prefix/bin/gleantop watch\$" "$units/glean-watch@.service" ||
  fail "glean-watch@.service does not start the installed gleantop"
grep -q "^Type=notify\$" "$units/glean-watch@.service" || fail "glean-watch@.service is not Type=notify"
for unit in glean-watch@.service glean-nightly@.service; do
  for setting in "ProtectSystem=strict" "ReadWritePaths=%f" "WorkingDirectory=%f" "NoNewPrivileges=yes"; do
    grep -qx "$setting" "$units/$unit" || fail "$unit lacks $setting"
  done
done

# The nightly pass on the sample board.
night() {
  rm -rf "$board"
  cp -r "$source/examples/board" "$board"
  mkdir -p "$board/c/WC30/DISP"
  printf '%s\n' "$@" >"$board/glean.toml"
  (cd "$board" && GLEAN_DRIVE_C=$board/c "$prefix/bin/glean-nightly" "$board") >"$work/night.out" 2>&1
}
stamp=$(date +%Y%m%d)
night '[[bulletin]]' 'node = "1"' "path = 'C:\\WC30\\DISP\\BULL98.BBS'" 'lists = ["leechers", "files"]'
status=$?
[ "$status" -eq 0 ] || fail "glean-nightly: status $status, expected 0: $(cat "$work/night.out")"
[ -f "$board/c/WC30/ACTIVITY.001.$stamp" ] || fail "the log was not moved aside: $(ls "$board/c/WC30")"
[ ! -e "$board/c/WC30/ACTIVITY.001" ] || fail "the log is still there"
[ -s "$board/c/WC30/DISP/BULL99.BBS" ] || fail "gleanrol's bulletin was not written"
[ -s "$board/c/WC30/DISP/BULL98.BBS" ] || fail "the bulletin of glean.toml was not written"
imported=$(cd "$board" && GLEAN_DRIVE_C=$board/c "$prefix/bin/gleantop" show files --format csv | wc -l)
[ "$imported" -gt 1 ] || fail "nothing was imported into the store"

# The next night, no call since: the node has no log, which is no failure.
aside=$(cat "$board/c/WC30/ACTIVITY.001.$stamp")
(cd "$board" && GLEAN_DRIVE_C=$board/c "$prefix/bin/glean-nightly" "$board") >"$work/night.out" 2>&1
status=$?
[ "$status" -eq 0 ] || fail "glean-nightly without a log: status $status, expected 0: $(cat "$work/night.out")"
grep -q "node 001: no log since the last pass" "$work/night.out" || fail "the missing log was not said: $(cat "$work/night.out")"
[ "$(cat "$board/c/WC30/ACTIVITY.001.$stamp")" = "$aside" ] || fail "the log moved aside was changed"
[ ! -e "$board/c/WC30/ACTIVITY.001" ] || fail "a log was made"

# An output that fails: every log stays for the sysop to look at.
night '[[bulletin]]' 'node = "1"' "path = 'C:\\NOWHERE\\BULL98.BBS'"
status=$?
[ "$status" -eq 1 ] || fail "glean-nightly with a failing bulletin: status $status, expected 1"
[ -f "$board/c/WC30/ACTIVITY.001" ] || fail "the log was moved aside though the bulletin failed"
grep -q "every log stays" "$work/night.out" || fail "the failure was not said: $(cat "$work/night.out")"

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
echo "units and nightly pass: all checks passed"
