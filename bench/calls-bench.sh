#!/bin/sh
# calls-bench.sh [BUILD_DIR] [LINES] [ROUNDS]
#
# gleantop's calls on the busy benchmark log (generate_log's busy shape),
# medians of ROUNDS rounds (3):
#   - `gleantop import 001` of a log of LINES lines (2,000,000 by default)
#     into an empty store, side by side with `gleanrol 001 f` on the same log
#     (target: at most 3 times), its peak resident size (at most 64 MiB) and
#     a rerun with nothing new (at most 20 ms);
#   - each list of calls over a store of at least 1,000,000 calls (16 nodes
#     of busy logs), for all time and for a month, and with a name hidden and
#     two merged (target: each at most 100 ms).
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
make_bench_board calls-bench
"$generate_log" "$lines" 1 busy > "$log"
export GLEAN_DRIVE_C="$board/c"
cd "$board"

calls_of() {
  "$bin/gleantop" show days --top 100000 --with-sysop --with-local --with-hidden --format csv |
    awk -F, 'NR > 1 { s += $2 } END { print s + 0 }'
}

import_rounds
calls=$(calls_of)
rss=n/a
if [ -x /usr/bin/time ]; then
  fresh_store
  rss=$(/usr/bin/time -f %M "$bin/gleantop" import 001 2>&1 >/dev/null | tail -1)
fi

# A store of at least 1,000,000 calls: busy logs of 16 nodes (about 70
# calls in 1,000 lines).
big=$work/big
mkdir -p "$big/c/WC30"
per_node=900000
"$generate_log" "$per_node" 1 busy > "$big/c/WC30/one.log"
n=1
nodes=
while [ "$n" -le 16 ]; do
  node=$(printf %03d "$n")
  sh "$here/../examples/make-record.sh" "$big/GLEANSET.$node"
  cp "$big/c/WC30/one.log" "$big/c/WC30/ACTIVITY.$node"
  nodes="$nodes $node"
  n=$((n + 1))
done
cd "$big"
export GLEAN_DRIVE_C="$big/c"
"$bin/gleantop" import $nodes > /dev/null 2>&1
stored=$(calls_of)
time_lists() {
  label=$1
  shift
  for list in callers last-callers hours days new-callers; do
    times=
    i=0
    while [ "$i" -lt "$rounds" ]; do
      times="$times $(ms_of "$bin/gleantop" show "$list" "$@")"
      i=$((i + 1))
    done
    echo "$label/$list=$(median $times)"
  done
}
lists="$(time_lists all --period all) $(time_lists month --period month --as-of 1996-03-28)"
"$bin/gleantop" hide "Mike Smith" > /dev/null
"$bin/gleantop" merge "John Smith" "Mary Smith" > /dev/null
"$bin/gleantop" merge "Bob Jones" "Mary Smith" > /dev/null
lists="$lists $(time_lists names --period all)"

awk -v lines="$lines" -v calls="$calls" -v rol="$(median $rol)" -v top="$(median $top)" \
    -v rerun="$(median $rerun)" -v rss="$rss" -v stored="$stored" -v lists="$lists" '
BEGIN {
  printf "busy log: %d lines, %s calls stored\n", lines, calls
  printf "  gleanrol 001 f          %6d ms\n", rol
  printf "  gleantop import (empty) %6d ms  = %.2f x gleanrol (target <= 3)\n", top, top / (rol ? rol : 1)
  printf "  gleantop import (rerun) %6d ms  (target <= 20)\n", rerun
  if (rss != "n/a") printf "  import peak RSS         %6d KiB (target <= 65536)\n", rss
  printf "store of %s calls (16 nodes), each list of calls (target <= 100 ms):\n", stored
  missed = top > 3 * rol || rerun > 20 || (rss != "n/a" && rss > 65536) || stored < 1000000
  n = split(lists, item, " ")
  for (i = 1; i <= n; i++) {
    split(item[i], kv, "=")
    printf "  %-24s %4d ms\n", kv[1], kv[2]
    if (kv[2] > 100) missed = 1
  }
  print missed ? "a target was missed" : "all targets met"
  exit missed
}'
