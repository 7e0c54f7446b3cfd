# bench-board.sh: sourced by the benchmark scripts (after `set -eu` and with
# $here set to bench/): the sample board they time their programs on, and
# their clock.
#
#   require_programs PROGRAM...   ends with status 2 unless each is built
#   make_bench_board NAME         a temporary board (removed at exit): sets
#                                 $work, $board, $record (GLEANSET.001) and
#                                 $log (its empty activity log's path)
#   now                           the time in nanoseconds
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
sorted() { echo "$@" | tr ' ' '\n' | sed '/^$/d' | sort -n; }
median() { sorted "$@" | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
