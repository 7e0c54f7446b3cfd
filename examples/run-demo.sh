#!/bin/sh
# run-demo.sh [DIR [BIN]]: runs gleanrol on the sample board in the folder DIR
# (made here; it must not exist yet or be empty; default: a new folder under
# /tmp), then shows the import file and the bulletin; imports the log into
# gleantop's store and shows leader boards; ends by writing the bulletin as a
# web page and as pictures with gleanview.
#
# The programs are taken from BIN, else from the bin/ of the installation
# this script belongs to (share/glean-roll/examples/../../../bin), else from
# PATH. Nothing outside DIR is written or removed.
set -eu
examples=$(cd "$(dirname "$0")" && pwd)
demo=${1:-}
if [ -z "$demo" ]; then
  demo=$(mktemp -d "${TMPDIR:-/tmp}/glean-demo-XXXXXX")
elif [ -e "$demo" ] && [ -n "$(ls -A "$demo")" ]; then
  echo "run-demo.sh: $demo: not empty; name a new folder (nothing in it is removed)" >&2
  exit 2
fi
if [ -n "${2:-}" ]; then
  bin=$(cd "$2" && pwd)
elif [ -x "$examples/../../../bin/gleanrol" ]; then
  bin=$(cd "$examples/../../../bin" && pwd)
else
  bin=$(dirname "$(command -v gleanrol || echo /missing/gleanrol)")
fi
gleanrol=$bin/gleanrol
gleantop=$bin/gleantop
gleanview=$bin/gleanview
for program in "$gleanrol" "$gleantop" "$gleanview"; do
  [ -x "$program" ] || { echo "run-demo.sh: missing $program: build or install first" >&2; exit 2; }
done

# The board: the node record in the demo folder, drive C: in its c/ with the
# activity log in C:\WC30 and the display files in C:\WC30\DISP.
mkdir -p "$demo"
cp -R "$examples/board/." "$demo/"
mkdir -p "$demo/c/WC30/DISP"
cd "$demo"
export GLEAN_DRIVE_C="$PWD/c"

echo "== gleanrol 001 f (in $PWD, GLEAN_DRIVE_C=$GLEAN_DRIVE_C)"
status=0
"$gleanrol" 001 f || status=$?
echo "== exit status $status"
echo
echo "== gleanrol.out (the import file)"
cat gleanrol.out
echo
echo "== C:\\WC30\\DISP\\BULL99.BBS (the bulletin; CP437 box characters shown as UTF-8)"
if command -v iconv >/dev/null 2>&1; then
  iconv -f CP437 -t UTF-8 c/WC30/DISP/BULL99.BBS | tr -d '\r'
else
  tr -d '\r' < c/WC30/DISP/BULL99.BBS
fi
echo
echo "== gleantop import 001 (the transfer store glean.db), then once more"
"$gleantop" import 001 || status=$?
"$gleantop" import 001 || status=$?
echo
echo "== gleantop show leechers (the sample board's leader board; the SysOp and local calls left out)"
"$gleantop" show leechers || status=$?
echo
echo "== gleantop show files"
"$gleantop" show files || status=$?
echo
echo "== gleanview: the bulletin for the board's web page"
"$gleanview" --html c/WC30/DISP/BULL99.BBS > bulletin.html || status=$?
"$gleanview" --png pages c/WC30/DISP/BULL99.BBS || status=$?
echo "wrote $PWD/bulletin.html (open it in a browser)"
echo "wrote $(ls pages | sed "s|^|$PWD/pages/|" | tr '\n' ' ')"
echo "view it in the terminal: $gleanview $PWD/c/WC30/DISP/BULL99.BBS"
exit "$status"
