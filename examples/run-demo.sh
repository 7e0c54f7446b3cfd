#!/bin/sh
# run-demo.sh BUILD_DIR: runs gleanrol on the sample board in a scratch folder
# ./demo, then shows the import file and the bulletin; imports the log into
# gleantop's store and shows leader boards; ends by writing the bulletin as a
# web page and as pictures with gleanview.
set -eu
build=${1:-build}
gleanrol=$(cd "$build" && pwd)/bin/gleanrol
gleantop=$(cd "$build" && pwd)/bin/gleantop
gleanview=$(cd "$build" && pwd)/bin/gleanview
for program in "$gleanrol" "$gleantop" "$gleanview"; do
  [ -x "$program" ] || { echo "missing $program: build first" >&2; exit 2; }
done
examples=$(cd "$(dirname "$0")" && pwd)

# The board: the node record in the working folder, drive C: in demo/c with
# the activity log in C:\WC30 and the display files in C:\WC30\DISP.
rm -rf demo
mkdir -p demo
cp -R "$examples/board/." demo/
mkdir -p demo/c/WC30/DISP
cd demo
export GLEAN_DRIVE_C="$PWD/c"

echo "== gleanrol 001 f (in ./demo, GLEAN_DRIVE_C=$GLEAN_DRIVE_C)"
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
