#!/bin/sh
# compare.sh [BUILD_DIR] [LINES] [ROUNDS]
#
# One activity log of LINES lines (2,000,000 by default, made by generate_log)
# processed three ways, interleaved over ROUNDS rounds (5 by default): `wc -l`
# (the cost of just reading the file), the awk script leech.awk (the same line
# rules in plain awk) and `gleanrol 001 f` headless on the sample board (import
# file, bulletin and hello screen). The awk script's import file must equal
# gleanrol's. Prints the median times, the two ratios and gleanrol's peak
# resident size; exit status 1 when a target is missed:
#   gleanrol <= 10 x wc -l,  gleanrol <= awk / 10,  peak RSS < 8 MiB.
set -eu

build=${1:-build}
lines=${2:-2000000}
rounds=${3:-5}
here=$(cd "$(dirname "$0")" && pwd)
gleanrol=$(cd "$build" && pwd)/bin/gleanrol
generate_log=$(cd "$build" && pwd)/bench/generate_log
for program in "$gleanrol" "$generate_log"; do
  [ -x "$program" ] || { echo "missing $program: build first" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/glean-compare-XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
board=$work/board
mkdir -p "$board/c/WC30/DISP"
sh "$here/../examples/make-record.sh" "$board/GLEANSET.001"
log=$board/c/WC30/ACTIVITY.001
"$generate_log" "$lines" > "$log"

now() { date +%s%N; }
# Appends one run's milliseconds to the named list.
timed() {
  list=$1
  shift
  start=$(now)
  "$@"
  end=$(now)
  eval "$list=\"\${$list:-} $(( (end - start) / 1000000 ))\""
}
median() { echo "$@" | tr ' ' '\n' | sed '/^$/d' | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

run_wc() { wc -l < "$log" > /dev/null; }
run_awk() { awk -f "$here/leech.awk" "$log" > "$work/awk.out"; }
run_gleanrol() {
  GLEAN_DRIVE_C="$board/c" "$gleanrol" 001 f < /dev/null > /dev/null 2>&1
}
# The outputs of the round before go first, outside the time taken: a board's
# run replaces display files written long before, not a moment ago.
clean_outputs() { rm -f "$board/gleanrol.out" "$board"/c/WC30/DISP/*; }

cd "$board"
i=0
while [ "$i" -lt "$rounds" ]; do
  timed wc_ms run_wc
  timed awk_ms run_awk
  clean_outputs
  timed glean_ms run_gleanrol
  i=$((i + 1))
done

if ! cmp -s "$work/awk.out" "$board/gleanrol.out"; then
  echo "the awk script's import file differs from gleanrol's" >&2
  exit 1
fi

rss=n/a
if [ -x /usr/bin/time ]; then
  clean_outputs
  rss=$(GLEAN_DRIVE_C="$board/c" /usr/bin/time -f %M "$gleanrol" 001 f < /dev/null 2>&1 > /dev/null |
        tail -1)
fi

wc_median=$(median $wc_ms)
awk_median=$(median $awk_ms)
glean_median=$(median $glean_ms)
transfers=$(wc -l < "$board/gleanrol.out")
size=$(wc -c < "$log")

awk -v lines="$lines" -v size="$size" -v transfers="$transfers" -v rounds="$rounds" \
    -v wc="$wc_median" -v ak="$awk_median" -v gl="$glean_median" -v rss="$rss" '
BEGIN {
  printf "log: %d lines, %.1f MB, %d transfers; medians of %d interleaved rounds\n", lines, size / 1e6, transfers, rounds
  printf "  wc -l      %6d ms\n", wc
  printf "  awk        %6d ms\n", ak
  printf "  gleanrol   %6d ms\n", gl
  if (wc < 1) wc = 1
  r1 = gl / wc; r2 = gl / ak
  printf "gleanrol / wc -l  = %5.2f   (target <= 10)\n", r1
  printf "gleanrol / awk    = %5.3f   (target <= 0.100)\n", r2
  if (rss != "n/a") printf "gleanrol peak RSS = %d KiB (target < 8192)\n", rss
  else print "gleanrol peak RSS: /usr/bin/time not available"
  missed = r1 > 10 || r2 > 0.1 || (rss != "n/a" && rss >= 8192)
  print missed ? "a target was missed" : "all targets met"
  exit missed
}'
