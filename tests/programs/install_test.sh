#!/usr/bin/env bash
# Install test: `cmake --install` and `make install PREFIX=...` of a finished
# build into temporary prefixes, then the installed programs run from there.
#
#   tests/install_test.sh BUILD_DIR SOURCE_DIR
#
# Exit 0 passed, 1 failed.
set -uo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/glean-install-XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
check_file() { [ -f "$1" ] || fail "missing $1"; }
check_exec() { [ -x "$1" ] && [ -f "$1" ] || fail "missing or not executable $1"; }

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "cmake --install"; }

share=$prefix/share/glean-roll
check_exec "$prefix/bin/gleanrol"
check_exec "$prefix/bin/gleanset"
check_exec "$prefix/bin/gleantop"
check_exec "$prefix/bin/gleanview"
check_file "$share/GLEANSET.HLP"
cmp -s "$share/GLEANSET.HLP" "$build/bin/GLEANSET.HLP" || fail "installed GLEANSET.HLP differs from the build's"
[ -d "$share/examples" ] || fail "missing $share/examples/"
for page in gleanrol gleanset gleantop gleanview; do
  man_page=$prefix/share/man/man1/$page.1
  check_file "$man_page"
  # The page must format without warnings and carry the usual sections.
  if [ -f "$man_page" ] && command -v groff >/dev/null; then
    warnings=$(groff -man -Tutf8 -ww -z "$man_page" 2>&1)
    [ -z "$warnings" ] || fail "$page.1 formats with warnings: $warnings"
    for section in NAME SYNOPSIS DESCRIPTION FILES ENVIRONMENT "EXIT STATUS" EXAMPLES; do
      grep -q "^\.SH \"\?$section\"\?\$" "$man_page" || fail "$page.1 has no $section section"
    done
  fi
done
# Nothing of the build's own tools or tests is installed (the programs and the
# nightly script only).
extra=$(find "$prefix/bin" -type f ! -name gleanrol ! -name gleanset ! -name gleantop ! -name gleanview ! -name glean-nightly)
[ -z "$extra" ] || fail "unexpected files in bin/: $extra"

# make install PREFIX=... installs the same files.
make_prefix=$work/make-prefix
make -C "$source" install BUILD="$build" PREFIX="$make_prefix" >"$work/make.log" 2>&1 ||
  { tail -20 "$work/make.log"; fail "make install PREFIX=..."; }
diff <(cd "$prefix" && find . | sort) <(cd "$make_prefix" && find . | sort) >/dev/null ||
  fail "make install PREFIX=... installs other files than cmake --install"

# gleanset without a terminal says it needs one and ends with 1.
"$prefix/bin/gleanset" </dev/null >"$work/gleanset.out" 2>&1
status=$?
[ "$status" -eq 1 ] || fail "gleanset without a terminal: status $status, expected 1"
grep -q "terminal" "$work/gleanset.out" || fail "gleanset without a terminal says: $(cat "$work/gleanset.out")"

# The installed gleanrol on a copy of the installed sample board, headless.
check_file "$share/examples/board/GLEANSET.001"
board=$work/board
cp -R "$share/examples" "$board"
board_dir=$board/board
drive_c=$board_dir/c
# The sample record keeps its display files in C:\WC30\DISP, which an empty
# directory in the package cannot carry.
mkdir -p "$drive_c/WC30/DISP"
(cd "$board_dir" && env -u TERM GLEAN_DRIVE_C="$drive_c" "$prefix/bin/gleanrol" 001 f \
  </dev/null >"$work/gleanrol.console" 2>&1)
status=$?
[ "$status" -eq 0 ] || fail "installed gleanrol 001 f: status $status: $(cat "$work/gleanrol.console")"
[ -s "$board_dir/gleanrol.out" ] || fail "installed gleanrol wrote no gleanrol.out"
[ -s "$drive_c/WC30/DISP/BULL99.BBS" ] || fail "installed gleanrol wrote no bulletin"
if [ -s "$board_dir/gleanrol.out" ]; then
  # CR LF lines of ten quoted fields.
  bad=$(tr -d '\r' <"$board_dir/gleanrol.out" | grep -cv '^"[^,]*"\(,"[^,]*"\)\{9\}$')
  [ "$bad" -eq 0 ] || fail "gleanrol.out has $bad lines that are not ten quoted fields"
  [ "$(grep -c $'\r$' "$board_dir/gleanrol.out")" -eq "$(wc -l <"$board_dir/gleanrol.out")" ] ||
    fail "gleanrol.out lines do not end in CR LF"
fi

# The installed gleantop stores the installed board's transfers once and
# shows them.
if [ -s "$board_dir/gleanrol.out" ]; then
  (cd "$board_dir" && GLEAN_DRIVE_C="$drive_c" "$prefix/bin/gleantop" import 001 >"$work/top.out" 2>&1 &&
    GLEAN_DRIVE_C="$drive_c" "$prefix/bin/gleantop" import 001 >>"$work/top.out" 2>&1 &&
    "$prefix/bin/gleantop" show files --format csv >"$work/top.csv" 2>>"$work/top.out") ||
    fail "installed gleantop: $(cat "$work/top.out")"
  grep -q "nothing new" "$work/top.out" || fail "installed gleantop imported twice: $(cat "$work/top.out")"
  head -1 "$work/top.csv" | grep -q '^rank,file,transfers' || fail "installed gleantop show: $(cat "$work/top.csv")"
fi

# The installed gleanview on that bulletin: a web page and a picture of each page.
bulletin=$drive_c/WC30/DISP/BULL99.BBS
if [ -s "$bulletin" ]; then
  "$prefix/bin/gleanview" --html "$bulletin" >"$work/bulletin.html" 2>"$work/gleanview.err" ||
    fail "installed gleanview --html: $(cat "$work/gleanview.err")"
  grep -q "The List of Leechings" "$work/bulletin.html" || fail "the bulletin's web page lacks its title line"
  "$prefix/bin/gleanview" --png "$work/pages" "$bulletin" 2>"$work/gleanview.err" ||
    fail "installed gleanview --png: $(cat "$work/gleanview.err")"
  [ -s "$work/pages/page-01.png" ] || fail "installed gleanview --png wrote no page-01.png"
fi

# The installed demo script runs where it is installed, from any folder, into
# a folder of its own, and removes nothing where it is started.
elsewhere=$work/elsewhere
mkdir -p "$elsewhere/demo"
echo keep >"$elsewhere/demo/mine"
(cd "$elsewhere" && sh "$share/examples/run-demo.sh" "$work/demo-run" >"$work/demo.out" 2>&1) ||
  fail "installed run-demo.sh: $(tail -5 "$work/demo.out")"
[ -s "$work/demo-run/bulletin.html" ] || fail "installed run-demo.sh wrote no bulletin.html"
[ "$(cat "$elsewhere/demo/mine" 2>/dev/null)" = keep ] || fail "installed run-demo.sh touched ./demo"
(cd "$elsewhere" && sh "$share/examples/run-demo.sh" demo >"$work/demo2.out" 2>&1)
status=$?
[ "$status" -eq 2 ] || fail "run-demo.sh into a folder with files: status $status, expected 2"
[ "$(cat "$elsewhere/demo/mine" 2>/dev/null)" = keep ] || fail "run-demo.sh into a folder with files removed them"

# The installed gleanset finds its installed help file from a folder that has
# none (F1 in a real terminal).
command -v tmux >/dev/null || fail "tmux is not installed: the help check runs gleanset in it"
if command -v tmux >/dev/null; then
  socket=$work/tmux.sock
  mkdir -p "$work/no-help"
  tmux -S "$socket" -f /dev/null new-session -d -x 80 -y 25 -c "$work/no-help" \
    "TERM=xterm-256color '$prefix/bin/gleanset' 7; sleep 30"
  screen=""
  for _ in $(seq 50); do
    screen=$(tmux -S "$socket" capture-pane -p 2>/dev/null)
    case "$screen" in *"B.B.S. Name"*) break ;; esac
    sleep 0.1
  done
  tmux -S "$socket" send-keys F1
  for _ in $(seq 50); do
    screen=$(tmux -S "$socket" capture-pane -p 2>/dev/null)
    case "$screen" in *"[ Help ]"*) break ;; esac
    sleep 0.1
  done
  case "$screen" in
    *"[ Help ]"*) case "$screen" in *"not found"*) fail "installed gleanset: F1 found no help file: $screen" ;; esac ;;
    *) fail "installed gleanset: F1 showed no help window: $screen" ;;
  esac
  tmux -S "$socket" kill-server 2>/dev/null
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures install check(s) failed"
  exit 1
fi
echo "install test passed"
