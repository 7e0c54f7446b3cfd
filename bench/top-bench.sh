#!/bin/sh
# top-bench.sh [BUILD_DIR] [LINES] [ROUNDS]
#
# gleantop's figures, side by side with gleanrol on the same generated log of
# LINES lines (2,000,000 by default), medians of ROUNDS rounds (3):
#   - `gleantop import 001` into an empty store against `gleanrol 001 f`
#     (target: at most 3 times), and its peak resident size (at most 64 MiB);
#   - a rerun of the import with nothing new (target: at most 20 ms);
#   - each list over a store of 1,000,000 transfers (target: at most 100 ms).
# Exit status 1 when a target is missed.
set -eu

build=${1:-build}
lines=${2:-2000000}
rounds=${3:-3}
here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "$build" && pwd)/bin
generate_log=$(cd "$build" && pwd)/bench/generate_log
. "$here/bench-board.sh"
require_programs "$bin/gleanrol" "$bin/gleantop" "$generate_log"
make_bench_board top-bench
"$generate_log" "$lines" > "$log"
export GLEAN_DRIVE_C="$board/c"
cd "$board"

ms_of() { start=$(now); "$@" > /dev/null 2>&1 < /dev/null; end=$(now); echo $(( (end - start) / 1000000 )); }
fresh_store() { rm -f glean.db glean.db-wal glean.db-shm; }

rol= top= rerun=
i=0
while [ "$i" -lt "$rounds" ]; do
  rm -f gleanrol.out c/WC30/DISP/*
  rol="$rol $(ms_of "$bin/gleanrol" 001 f)"
  fresh_store
  top="$top $(ms_of "$bin/gleantop" import 001)"
  rerun="$rerun $(ms_of "$bin/gleantop" import 001)"
  i=$((i + 1))
done
# Every transfer stored, through the program's own board of nodes.
stored_count() {
  "$bin/gleantop" show nodes --top 1000 --with-sysop --with-local --format csv |
    awk -F, 'NR > 1 { s += $3 } END { print s + 0 }'
}
transfers=$(stored_count)
rss=n/a
if [ -x /usr/bin/time ]; then
  fresh_store
  rss=$(/usr/bin/time -f %M "$bin/gleantop" import 001 2>&1 >/dev/null | tail -1)
fi

# A store of 1,000,000 transfers: logs of 16 nodes.
big=$work/big
mkdir -p "$big/c/WC30"
# The generated logs hold about 85 transfers in 1,000 lines: 16 nodes of
# 736,000 lines give a little over 1,000,000.
per_node=736000
"$generate_log" "$per_node" > "$big/c/WC30/one.log"
n=1
nodes=
while [ "$n" -le 16 ]; do
  node=$(printf %03d "$n")
  sh "$here/../examples/make-record.sh" "$big/GLEANSET.$node"
  # The record is node 001's; only its log path matters here.
  cp "$big/c/WC30/one.log" "$big/c/WC30/ACTIVITY.$node"
  nodes="$nodes $node"
  n=$((n + 1))
done
cd "$big"
export GLEAN_DRIVE_C="$big/c"
"$bin/gleantop" import $nodes > /dev/null
stored=$(stored_count)
lists=
for list in leechers uploaders files protocols nodes; do
  times=
  i=0
  while [ "$i" -lt "$rounds" ]; do
    times="$times $(ms_of "$bin/gleantop" show "$list" --period all)"
    i=$((i + 1))
  done
  lists="$lists $list=$(median $times)"
done
month=$(ms_of "$bin/gleantop" show leechers --period month --as-of 1996-03-28)

awk -v lines="$lines" -v transfers="$transfers" -v rol="$(median $rol)" -v top="$(median $top)" \
    -v rerun="$(median $rerun)" -v rss="$rss" -v stored="$stored" -v lists="$lists" -v month="$month" '
BEGIN {
  printf "log: %d lines, %s transfers stored\n", lines, transfers
  printf "  gleanrol 001 f          %6d ms\n", rol
  printf "  gleantop import (empty) %6d ms  = %.2f x gleanrol (target <= 3)\n", top, top / (rol ? rol : 1)
  printf "  gleantop import (rerun) %6d ms  (target <= 20)\n", rerun
  if (rss != "n/a") printf "  import peak RSS         %6d KiB (target <= 65536)\n", rss
  printf "store of %s transfers, show --period all:\n", stored
  missed = top > 3 * rol || rerun > 20 || (rss != "n/a" && rss > 65536) || stored < 1000000
  n = split(lists, item, " ")
  for (i = 1; i <= n; i++) {
    split(item[i], kv, "=")
    printf "  %-10s %4d ms (target <= 100)\n", kv[1], kv[2]
    if (kv[2] > 100) missed = 1
  }
  printf "  leechers --period month %d ms\n", month
  print missed ? "a target was missed" : "all targets met"
  exit missed
}'
