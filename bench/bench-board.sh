# bench-board.sh: sourced by the benchmark scripts (after `set -eu` and with
# $here set to bench/): the sample board they time their programs on, and
# their clock.
#
#   require_programs PROGRAM...   ends with status 2 unless each is built
#   make_bench_board NAME         a temporary board (removed at exit): sets
#                                 $work, $board, $record (GLEANSET.001) and
#                                 $log (its empty activity log's path)
#   now                           the time in nanoseconds
#   ms_of COMMAND...              how long COMMAND ran, in milliseconds
#   fresh_store                   removes the board's store
#   import_rounds                 $rounds interleaved rounds, on the board's
#                                 node 001: `gleanrol 001 f`, `gleantop import
#                                 001` into an empty store and a rerun with
#                                 nothing new; their times in $rol, $top and
#                                 $rerun (needs $bin and $rounds)
#   sorted N...                   the numbers one a line, smallest first
#   median N...                   the middle one of them

require_programs() {
  for program in "$@"; do
    [ -x "$program" ] || { echo "missing $program: build first" >&2; exit 2; }
  done
}

make_bench_board() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/glean-$1-XXXXXX")
  trap 'rm -rf "$work"' EXIT INT TERM
  board=$work/board
  mkdir -p "$board/c/WC30/DISP"
  record=$board/GLEANSET.001
  sh "$here/../examples/make-record.sh" "$record"
  log=$board/c/WC30/ACTIVITY.001
}

now() { date +%s%N; }
ms_of() { start=$(now); "$@" > /dev/null 2>&1 < /dev/null; end=$(now); echo $(( (end - start) / 1000000 )); }
fresh_store() { rm -f glean.db glean.db-wal glean.db-shm; }
import_rounds() {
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
}
sorted() { echo "$@" | tr ' ' '\n' | sed '/^$/d' | sort -n; }
median() { sorted "$@" | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
