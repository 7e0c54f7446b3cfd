#!/bin/sh
# view-compare.sh [BUILD_DIR] [LINES] [ROUNDS]
#
# The bulletin of an activity log of LINES lines (2,000,000 by default, made
# by generate_log and gleanrol on the sample board) converted by gleanview,
# interleaved over ROUNDS rounds (5 by default) with `wc -l` of the same file:
# --ansi, --utf8 and --html to /dev/null. Prints the median times, the ratios
# and the exports' peak resident size; exit status 1 when a target is missed:
#   --ansi <= 5 x wc -l,  --html <= 10 x wc -l,  peak RSS < 16 MiB.
set -eu

build=${1:-build}
lines=${2:-2000000}
rounds=${3:-5}
here=$(cd "$(dirname "$0")" && pwd)
gleanrol=$(cd "$build" && pwd)/bin/gleanrol
gleanview=$(cd "$build" && pwd)/bin/gleanview
generate_log=$(cd "$build" && pwd)/bench/generate_log
. "$here/bench-board.sh"
require_programs "$gleanrol" "$gleanview" "$generate_log"
make_bench_board view-compare
"$generate_log" "$lines" > "$log"
(cd "$board" && GLEAN_DRIVE_C="$board/c" "$gleanrol" 001 f < /dev/null > /dev/null 2>&1)
bulletin=$board/c/WC30/DISP/BULL99.BBS

# Appends one run's milliseconds (one decimal) to the named list.
timed() {
  list=$1
  shift
  start=$(now)
  "$@" > /dev/null
  end=$(now)
  eval "$list=\"\${$list:-} $(( (end - start) / 100000 ))\""
}
# The median of tenths of milliseconds, in milliseconds.
median_ms() { median "$@" | awk '{ print $1 / 10 }'; }

i=0
while [ "$i" -lt "$rounds" ]; do
  timed wc_ms wc -l "$bulletin"
  timed ansi_ms "$gleanview" --ansi "$bulletin"
  timed utf8_ms "$gleanview" --utf8 "$bulletin"
  timed html_ms "$gleanview" --html "$bulletin"
  i=$((i + 1))
done

rss=0
if [ -x /usr/bin/time ]; then
  for mode in --ansi --utf8 --html; do
    r=$(/usr/bin/time -f %M "$gleanview" "$mode" "$bulletin" 2>&1 > /dev/null | tail -1)
    [ "$r" -gt "$rss" ] && rss=$r
  done
  r=$(/usr/bin/time -f %M "$gleanview" --png "$work/png" "$bulletin" 2>&1 > /dev/null | tail -1)
  png_rss=$r
else
  rss=n/a
  png_rss=n/a
fi

awk -v lines="$lines" -v size="$(wc -c < "$bulletin")" -v rounds="$rounds" \
    -v wc="$(median_ms $wc_ms)" -v ansi="$(median_ms $ansi_ms)" -v utf8="$(median_ms $utf8_ms)" \
    -v html="$(median_ms $html_ms)" -v rss="$rss" -v png_rss="$png_rss" '
BEGIN {
  printf "bulletin of a %d-line log: %.1f MB; medians of %d interleaved rounds\n", lines, size / 1e6, rounds
  printf "  wc -l      %7.1f ms\n", wc
  printf "  --ansi     %7.1f ms\n", ansi
  printf "  --utf8     %7.1f ms\n", utf8
  printf "  --html     %7.1f ms\n", html
  if (wc < 0.1) wc = 0.1
  r1 = ansi / wc; r2 = html / wc
  printf "--ansi / wc -l = %5.2f   (target <= 5)\n", r1
  printf "--utf8 / wc -l = %5.2f\n", utf8 / wc
  printf "--html / wc -l = %5.2f   (target <= 10)\n", r2
  if (rss != "n/a") {
    printf "exports peak RSS = %d KiB (target < 16384); --png: %d KiB\n", rss, png_rss
  } else print "peak RSS: /usr/bin/time not available"
  missed = r1 > 5 || r2 > 10 || (rss != "n/a" && (rss >= 16384 || png_rss >= 16384))
  print missed ? "a target was missed" : "all targets met"
  exit missed
}'
