#!/bin/sh
# terminal-bench.sh [BUILD_DIR] [LINES] [RUNS]
#
# The same activity log (LINES lines, 2,000,000 by default) processed by
# gleanrol in no-wait mode twice over: headless (standard output not a
# terminal) and with the terminal display inside an 80x25 tmux pane. Prints the
# best of RUNS runs of each and their ratio; the target is at most 1.2 times the
# headless time (exit status 1 when it is missed).
set -eu

build=${1:-build}
lines=${2:-2000000}
runs=${3:-3}
target=1.2

gleanrol=$(cd "$build" && pwd)/bin/gleanrol
generate_log=$(cd "$build" && pwd)/bench/generate_log
for program in "$gleanrol" "$generate_log"; do
  [ -x "$program" ] || { echo "missing $program: build first" >&2; exit 2; }
done
if ! command -v tmux >/dev/null 2>&1; then
  echo "tmux is not installed: terminal benchmark skipped"
  exit 0
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/glean-terminal-bench-XXXXXX")
socket=$work/tmux.sock
cleanup() {
  tmux -S "$socket" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

# The board: drive C: and node 001 with the usual settings (import file,
# bulletin and hello screen on), written field by field into its 323 bytes.
board=$work/board
mkdir -p "$board/c/WC30/DISP"
record=$board/GLEANSET.001
head -c 323 /dev/zero > "$record"
field() {  # offset text
  printf '%s' "$2" | dd of="$record" bs=1 seek="$1" conv=notrunc status=none
}
field 0 "BENCH BBS"
field 45 "Glean"
field 61 "Roller"
field 132 'C:\WC30'
field 177 'C:\WC30\DISP\BULL99.BBS'
field 222 'C:\WC30\DISP\HELLO9.BBS'
field 267 Y
field 269 N
field 271 Y
field 273 Y
field 275 "@78@"
field 281 "@09@"
field 287 "@0F@"
field 293 "@09@"
field 299 "@0B@"
field 305 "@0C@"
field 311 001
field 315 "V 5.0"
field 321 O
"$generate_log" "$lines" > "$board/c/WC30/ACTIVITY.001"

# Each run starts from the same files: the import file is appended to.
fresh_outputs() {
  rm -f "$board/gleanrol.out" "$board/c/WC30/DISP/BULL99.BBS" "$board/c/WC30/DISP/HELLO9.BBS"
}

now_ns() { date +%s%N; }

headless_run() {
  fresh_outputs
  start=$(now_ns)
  rc=0
  (cd "$board" && GLEAN_DRIVE_C="$board/c" "$gleanrol" 001 f > /dev/null 2>&1 < /dev/null) || rc=$?
  end=$(now_ns)
  [ "$rc" = 0 ] || { echo "gleanrol headless ended with status $rc" >&2; exit 2; }
  echo $(( (end - start) / 1000000 ))
}

# In a detached 80x25 tmux pane; the pane's shell times the run and writes
# "status milliseconds" to a file.
terminal_run() {
  fresh_outputs
  rm -f "$work/timing"
  printf 'set -g status off\nset -g escape-time 0\nset -g default-terminal tmux-256color\n' > "$work/tmux.conf"
  tmux -S "$socket" -f "$work/tmux.conf" new-session -d -s bench -x 80 -y 25 -c "$board" \
    -e LANG=C.UTF-8 -e "GLEAN_DRIVE_C=$board/c" \
    /bin/sh -c 'start=$(date +%s%N); "$0" 001 f; rc=$?; end=$(date +%s%N);
                echo "$rc $(( (end - start) / 1000000 ))" > "$1.tmp"; mv "$1.tmp" "$1"' \
    "$gleanrol" "$work/timing" > /dev/null 2>&1
  while [ ! -f "$work/timing" ]; do sleep 0.05; done
  tmux -S "$socket" kill-server 2>/dev/null || true
  read -r rc ms < "$work/timing"
  [ "$rc" = 0 ] || { echo "gleanrol in tmux ended with status $rc" >&2; exit 2; }
  echo "$ms"
}

best() {  # command: the smallest of $runs timings
  min=
  i=0
  while [ $i -lt "$runs" ]; do
    ms=$("$1")
    if [ -z "$min" ] || [ "$ms" -lt "$min" ]; then min=$ms; fi
    i=$((i + 1))
  done
  echo "$min"
}

headless=$(best headless_run)
terminal=$(best terminal_run)
ratio=$(awk -v t="$terminal" -v h="$headless" 'BEGIN { printf "%.2f", (h > 0 ? t / h : 0) }')
echo "log lines:          $lines"
echo "headless:           ${headless} ms (best of $runs)"
echo "terminal in tmux:   ${terminal} ms (best of $runs)"
echo "ratio:              ${ratio} (target at most $target)"
if awk -v r="$ratio" -v t="$target" 'BEGIN { exit !(r <= t) }'; then
  echo "PASS"
else
  echo "FAIL"
  exit 1
fi
