#!/bin/sh
# top-bench.sh [BUILD_DIR] [LINES] [ROUNDS] [PARTS]
#
# gleantop's figures, side by side with gleanrol, medians of ROUNDS rounds
# (3 by default). PARTS (default "shapes big") says which:
#
#   shapes  each log shape of LINES lines (2,000,000 by default): the typical
#           and busy ones of compare.sh, and the busy board's log in its
#           long-lived form (years of dates, 30,000 file names, 2,700
#           callers). For each: `gleanrol 001 f`, `gleantop import 001` into
#           an empty store (target: at most 3 times gleanrol), the ratio, the
#           import's peak resident size (at most 64 MiB), the time SQLite
#           takes for the same rows alone (bench/store_floor.cpp: what no
#           import into this store can go below), the store's size, a
#           rerun with nothing new (at most 20 ms), every list
#           (`show LIST --period all`) and a bulletin of three lists (each at
#           most 100 ms).
#   big     the nightly case: a store of about 4,000,000 transfers over ten
#           years (7 nodes, each a long-lived log of 2,560,000 lines); every
#           list over it for all time, this year and this month (at most
#           100 ms each), and the import of one node's log grown by a day
#           (5,000 lines) and of a new log of one day (at most 50 ms each),
#           each on a copy of the store as it was.
#   huge    one long-lived log of 20,000,000 lines into an empty store: the
#           peak resident size (at most 64 MiB whatever the log's size) and
#           the time against gleanrol's.
#
# Exit status 1 when a target is missed. As on a 2-core machine:
#   taskset -c 2,3 sh bench/top-bench.sh build
set -eu

build=${1:-build}
lines=${2:-2000000}
rounds=${3:-3}
parts=${4:-shapes big}
here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "$build" && pwd)/bin
generate_log=$(cd "$build" && pwd)/bench/generate_log
floor_bin=$(cd "$build" && pwd)/bench/store_floor
. "$here/bench-board.sh"
require_programs "$bin/gleanrol" "$bin/gleantop" "$generate_log" "$floor_bin"
[ -x /usr/bin/time ] || { echo "top-bench.sh needs /usr/bin/time (package time)" >&2; exit 2; }
make_bench_board top-bench
export GLEAN_DRIVE_C="$board/c"
cd "$board"

missed=0
median_ms() {  # median_ms COMMAND...: the median of ROUNDS runs
  times=
  i=0
  while [ "$i" -lt "$rounds" ]; do
    times="$times $(ms_of "$@")"
    i=$((i + 1))
  done
  median $times
}
rss_kib() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null < /dev/null | tail -1; }
# check NAME VALUE LIMIT UNIT: prints a figure against its target.
check() {
  over=$(awk -v v="$2" -v l="$3" 'BEGIN { print (v > l) ? 1 : 0 }')
  [ "$over" = 1 ] && missed=1
  printf '  %-34s %10s %-4s (target <= %s)%s\n' "$1" "$2" "$4" "$3" "$([ "$over" = 1 ] && echo '  MISSED')"
}
stored_count() {
  "$bin/gleantop" show nodes --top 1000 --with-sysop --with-local --format csv |
    awk -F, 'NR > 1 { s += $3 } END { print s + 0 }'
}
lists_of() {  # lists_of PERIOD-ARGS...: every list's median time
  for list in leechers uploaders files protocols nodes; do
    check "show $list $*" "$(median_ms "$bin/gleantop" show "$list" "$@")" 100 ms
  done
}

# One log: gleanrol and the import side by side, in interleaved rounds.
one_log() {
  import_rounds
  fresh_store
  rss=$(rss_kib "$bin/gleantop" import 001)
  r=$(median $rol) t=$(median $top)
  echo "  gleanrol 001 f                     $(printf %10s "$r") ms"
  check "gleantop import, empty store" "$t" "$((3 * r))" ms
  check "  ratio to gleanrol" "$(awk -v t="$t" -v r="$r" 'BEGIN { printf "%.2f", t / (r ? r : 1) }')" 3 x
  check "  peak RSS" "$rss" 65536 KiB
  # The rows alone into SQLite, nothing else: what no import can go below.
  floor=$("$floor_bin" --as glean.db "$rounds")
  echo "  SQLite alone, the same rows        $(printf %10s "$floor") ms ($(awk -v f="$floor" -v r="$r" 'BEGIN { printf "%.2f", f / (r ? r : 1) }') x gleanrol)"
  echo "  store size                         $(printf %10s "$(cat glean.db glean.db-wal 2>/dev/null | wc -c)") bytes, $(stored_count) transfers"
  check "rerun with nothing new" "$(median $rerun)" 20 ms
}

if echo "$parts" | grep -qw shapes; then
  for shape in typical busy longlived; do
    "$generate_log" "$lines" 1 "$shape" > "$log"
    echo "$shape log, $lines lines, $(wc -c < "$log") bytes:"
    one_log
    lists_of --period all
    check "bulletin leechers files protocols" \
      "$(median_ms "$bin/gleantop" bulletin 001 --out c/WC30/DISP/TOP.BBS leechers files protocols)" \
      100 ms
  done
fi

if echo "$parts" | grep -qw big; then
  big=$work/big
  mkdir -p "$big/c/WC30"
  nodes=
  n=1
  while [ "$n" -le 7 ]; do
    node=$(printf %03d "$n")
    sh "$here/../examples/make-record.sh" "$big/GLEANSET.$node"
    "$generate_log" 2560000 "$n" longlived > "$big/c/WC30/ACTIVITY.$node"
    nodes="$nodes $node"
    n=$((n + 1))
  done
  cd "$big"
  export GLEAN_DRIVE_C="$big/c"
  start=$(now)
  "$bin/gleantop" import $nodes > /dev/null 2>&1
  made=$(( ($(now) - start) / 1000000 ))
  cp glean.db "$work/big.db"
  echo "store of $(stored_count) transfers over ten years (7 nodes, made in $made ms), $(wc -c < glean.db) bytes:"
  # The generated logs end in 1989; the periods end on their last day.
  last=$("$bin/gleantop" show nodes --format json --with-sysop --with-local |
         sed -n 's/.*"last_day": "\([0-9-]*\)".*/\1/p' | head -1)
  [ -n "$last" ] || last=1989-12-31
  lists_of --period all
  lists_of --period year --as-of "$last"
  lists_of --period month --as-of "$last"
  check "bulletin leechers files protocols" \
    "$(median_ms "$bin/gleantop" bulletin 001 --out TOP.BBS leechers files protocols --as-of "$last")" \
    100 ms
  check "rerun with nothing new (7 nodes)" "$(median_ms "$bin/gleantop" import $nodes)" 20 ms
  # The nightly import: node 001's log grown by a day, and a new log of a day.
  "$generate_log" 2565000 1 longlived > "$work/grown.log"
  "$generate_log" 5000 99 longlived > "$work/new.log"
  for case in grown new; do
    times=
    i=0
    while [ "$i" -lt "$rounds" ]; do
      cp "$work/big.db" glean.db
      rm -f glean.db-wal glean.db-shm
      cp "$work/$case.log" c/WC30/ACTIVITY.001
      # The copies written out first: the import's syncs would otherwise
      # wait for the file system to write the 300 MB just copied.
      sync
      times="$times $(ms_of "$bin/gleantop" import 001)"
      i=$((i + 1))
    done
    check "import of a $case log of one day" "$(median $times)" 50 ms
  done
  cp "$work/big.db" glean.db
  rm -f glean.db-wal glean.db-shm
  cd "$board"
  export GLEAN_DRIVE_C="$board/c"
fi

if echo "$parts" | grep -qw huge; then
  "$generate_log" 20000000 1 longlived > "$log"
  echo "long-lived log of 20,000,000 lines, $(wc -c < "$log") bytes:"
  rm -f gleanrol.out c/WC30/DISP/*
  r=$(ms_of "$bin/gleanrol" 001 f)
  fresh_store
  start=$(now)
  rss=$(rss_kib "$bin/gleantop" import 001)
  t=$(( ($(now) - start) / 1000000 ))
  echo "  gleanrol 001 f                     $(printf %10s "$r") ms"
  echo "  gleantop import, empty store       $(printf %10s "$t") ms ($(awk -v t="$t" -v r="$r" 'BEGIN { printf "%.2f", t / (r ? r : 1) }') x gleanrol)"
  check "  peak RSS" "$rss" 65536 KiB
fi

[ "$missed" = 0 ] && echo "all targets met" || echo "a target was missed"
exit "$missed"
