#!/bin/sh
# site-bench.sh [BUILD_DIR] [LINES_PER_NODE] [ROUNDS]
#
# gleantop's publishing figures on a store of 16 nodes' generated logs of the
# busy shape (1,200,000 lines a node by default: a little over 4,000,000
# transfers and 1,700,000 calls), medians of ROUNDS rounds (5), on two cores
# (taskset 0,1 where taskset is there):
#   - `gleantop site DIR` (target: at most 1 s) and the size of its
#     index.html (target: at most 200 KB);
#   - `gleantop uploads --new --mark M` with nothing new (target: at most
#     20 ms).
# Exit status 1 when a target is missed.
set -eu

build=${1:-build}
per_node=${2:-1200000}
rounds=${3:-5}
here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "$build" && pwd)/bin
generate_log=$(cd "$build" && pwd)/bench/generate_log
. "$here/bench-board.sh"
require_programs "$bin/gleantop" "$generate_log"
make_bench_board site-bench
export GLEAN_DRIVE_C="$board/c"
cd "$board"

cores=
if command -v taskset > /dev/null 2>&1; then cores="taskset -c 0,1"; fi
ms_of() { start=$(now); $cores "$@" > /dev/null 2>&1 < /dev/null; end=$(now); echo $(( (end - start) / 1000000 )); }

# 16 nodes with one generated log each (copies: the store tells them apart
# by their paths and nodes).
"$generate_log" "$per_node" 1 busy > "$board/c/WC30/one.log"
nodes=
n=1
while [ "$n" -le 16 ]; do
  node=$(printf %03d "$n")
  sh "$here/../examples/make-record.sh" "$board/GLEANSET.$node"
  cp "$board/c/WC30/one.log" "$board/c/WC30/ACTIVITY.$node"
  nodes="$nodes $node"
  n=$((n + 1))
done
rm "$board/c/WC30/one.log"
"$bin/gleantop" import $nodes > /dev/null 2>&1
# KEEP=DIR keeps a copy of the store and records there (to time single lists).
if [ -n "${KEEP:-}" ]; then mkdir -p "$KEEP" && cp glean.db GLEANSET.* "$KEEP"/; fi
transfers=$("$bin/gleantop" show nodes --top 1000 --with-sysop --with-local --format csv |
  awk -F, 'NR > 1 { s += $3 } END { print s + 0 }')
calls=$(sqlite3 glean.db 'SELECT count(*) FROM call_rows' 2>/dev/null || echo n/a)
# The logs' last day, so the periods of today, the week and the month hold transfers.
as_of=$("$bin/gleantop" show new-uploads --top 1 --format csv | awk -F, 'NR == 2 { print $1 }')

site= uploads=
"$bin/gleantop" uploads --new --mark bench > /dev/null
i=0
while [ "$i" -lt "$rounds" ]; do
  site="$site $(ms_of "$bin/gleantop" site "$work/www" --as-of "$as_of")"
  uploads="$uploads $(ms_of "$bin/gleantop" uploads --new --mark bench)"
  i=$((i + 1))
done
index=$(wc -c < "$work/www/index.html")

awk -v transfers="$transfers" -v calls="$calls" -v site="$(median $site)" -v index_bytes="$index" \
    -v uploads="$(median $uploads)" -v cores="${cores:-all cores}" '
BEGIN {
  printf "store: %s transfers, %s calls (%s)\n", transfers, calls, cores
  printf "  gleantop site            %6d ms  (target <= 1000)\n", site
  printf "  index.html               %6d bytes (target <= 204800)\n", index_bytes
  printf "  uploads --new, none new  %6d ms  (target <= 20)\n", uploads
  missed = site > 1000 || index_bytes > 204800 || uploads > 20 || transfers < 4000000
  print missed ? "a target was missed" : "all targets met"
  exit missed
}'
