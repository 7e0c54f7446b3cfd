#!/bin/sh
# compare.sh [BUILD_DIR] [LINES] [ROUNDS] [SHAPES]
#
# Two activity logs of LINES lines each (2,000,000 by default, made by
# generate_log): the typical shape (about 8.5% of the lines are transfers) and
# the busy shape (more than 20%), or only those named in SHAPES ("typical
# busy" by default). Each is processed with both report files switched on and
# with the bulletin alone, over ROUNDS interleaved rounds (5 by default) of:
#   wc -l      the cost of just reading the log;
#   cat        writing as many bytes as gleanrol writes (its import file and
#              report files, gathered into one file beforehand) to a new file;
#   awk        the script leech.awk (the same line rules in plain awk);
#   gleanrol   `gleanrol 001 f`, headless, on the sample board.
# The floor is wc -l plus cat: reading the log and writing the outputs. The
# awk script's import file must equal gleanrol's. Prints the best (lowest) time
# of each, since other work on the machine only ever adds to a time, the
# median beside it, the ratios and gleanrol's peak resident size; exit status
# 1 when a target is missed:
#   gleanrol <= 6 x wc -l,  <= 3 x the floor,  <= 0.06 x awk,  peak RSS < 8 MiB.
# To mimic a 2-core machine: taskset -c 0,1 sh bench/compare.sh build
set -eu

build=${1:-build}
lines=${2:-2000000}
rounds=${3:-5}
shapes=${4:-typical busy}
here=$(cd "$(dirname "$0")" && pwd)
gleanrol=$(cd "$build" && pwd)/bin/gleanrol
generate_log=$(cd "$build" && pwd)/bench/generate_log
. "$here/bench-board.sh"
require_programs "$gleanrol" "$generate_log"
make_bench_board compare
# The record's create_hello flag (offset 273): Y for both files, N for the
# bulletin alone.
set_hello() { printf %s "$1" | dd of="$record" bs=1 seek=273 conv=notrunc status=none; }

# Appends one run's milliseconds to the named list.
timed() {
  list=$1
  shift
  start=$(now)
  "$@"
  end=$(now)
  eval "$list=\"\${$list:-} $(( (end - start) / 1000000 ))\""
}
best() { sorted "$@" | head -1; }

run_wc() { wc -l < "$log" > /dev/null; }
run_cat() { cat "$work/outputs" > "$work/floor.out"; }
run_awk() { awk -f "$here/leech.awk" "$log" > "$work/awk.out"; }
run_gleanrol() {
  GLEAN_DRIVE_C="$board/c" "$gleanrol" 001 f < /dev/null > /dev/null 2>&1
}
# The outputs of the round before go first, outside the time taken: a board's
# run replaces display files written long before, not a moment ago.
clean_outputs() { rm -f "$board/gleanrol.out" "$board"/c/WC30/DISP/* "$work/floor.out"; }

missed=0
cd "$board"
for shape in $shapes; do
  "$generate_log" "$lines" 1 "$shape" > "$log"
  for hello in Y N; do
    set_hello "$hello"
    # One run first, for the outputs' size and the awk cross-check.
    clean_outputs
    run_gleanrol
    cat "$board/gleanrol.out" "$board"/c/WC30/DISP/* > "$work/outputs"
    transfers=$(wc -l < "$board/gleanrol.out")
    wc_ms= cat_ms= awk_ms= glean_ms=
    i=0
    while [ "$i" -lt "$rounds" ]; do
      timed wc_ms run_wc
      rm -f "$work/floor.out"
      timed cat_ms run_cat
      timed awk_ms run_awk
      clean_outputs
      timed glean_ms run_gleanrol
      i=$((i + 1))
    done
    if ! cmp -s "$work/awk.out" "$board/gleanrol.out"; then
      echo "$shape log: the awk script's import file differs from gleanrol's" >&2
      exit 1
    fi
    rss=n/a
    if [ -x /usr/bin/time ]; then
      clean_outputs
      rss=$(GLEAN_DRIVE_C="$board/c" /usr/bin/time -f %M "$gleanrol" 001 f < /dev/null 2>&1 > /dev/null |
            tail -1)
    fi
    files="bulletin and hello screen"
    [ "$hello" = N ] && files="bulletin only"
    awk -v shape="$shape" -v files="$files" -v lines="$lines" -v size="$(wc -c < "$log")" \
        -v out="$(wc -c < "$work/outputs")" -v transfers="$transfers" -v rounds="$rounds" \
        -v wc="$(best $wc_ms)" -v wcm="$(median $wc_ms)" \
        -v ct="$(best $cat_ms)" -v ctm="$(median $cat_ms)" \
        -v ak="$(best $awk_ms)" -v akm="$(median $awk_ms)" \
        -v gl="$(best $glean_ms)" -v glm="$(median $glean_ms)" -v rss="$rss" '
    BEGIN {
      printf "%s log, %s: %d lines, %.1f MB, %d transfers (%.1f%%), %.1f MB written\n",
             shape, files, lines, size / 1e6, transfers, 100 * transfers / lines, out / 1e6
      printf "  best (median) of %d interleaved rounds:\n", rounds
      printf "  wc -l      %6d ms (%d)\n", wc, wcm
      printf "  floor      %6d ms (%d)   wc -l + cat of the output bytes (%d)\n", wc + ct, wcm + ctm, ct
      printf "  awk        %6d ms (%d)\n", ak, akm
      printf "  gleanrol   %6d ms (%d)\n", gl, glm
      if (wc < 1) wc = 1
      r1 = gl / wc; r2 = gl / (wc + ct); r3 = gl / ak
      printf "  gleanrol / wc -l  = %5.2f   (target <= 6)\n", r1
      printf "  gleanrol / floor  = %5.2f   (target <= 3)\n", r2
      printf "  gleanrol / awk    = %5.3f   (target <= 0.060)\n", r3
      if (rss != "n/a") printf "  gleanrol peak RSS = %d KiB (target < 8192)\n", rss
      else print "  gleanrol peak RSS: /usr/bin/time not available"
      missed = r1 > 6 || r2 > 3 || r3 > 0.06 || (rss != "n/a" && rss >= 8192)
      print missed ? "  a target was missed" : "  all targets met"
      exit missed
    }' || missed=1
  done
done
exit "$missed"
