#!/bin/sh
# make-record.sh [FILE]: writes the sample board's node record (GLEANSET.001 by
# default): 323 bytes, every field as gleanset saves it (blank-padded to its
# edit length, then a NUL), everything else zero.
set -eu
record=${1:-$(dirname "$0")/board/GLEANSET.001}

head -c 323 /dev/zero > "$record"
# field OFFSET EDIT_LENGTH TEXT
field() {
  printf "%-$2s" "$3" | dd of="$record" bs=1 seek="$1" conv=notrunc status=none
}
field 0 24 "COPPERPOT BBS"
field 45 15 "Glean"
field 61 25 "Roller"
field 132 43 'C:\WC30'
field 177 43 'C:\WC30\DISP\BULL99.BBS'
field 222 43 'C:\WC30\DISP\HELLO9.BBS'
field 271 1 Y
field 273 1 Y
field 275 4 "@78@"
field 281 4 "@09@"
field 287 4 "@0F@"
field 293 4 "@09@"
field 299 4 "@0B@"
field 305 4 "@0C@"
field 311 3 001
field 315 5 "V 5.0"
field 321 1 O
[ "$(wc -c < "$record")" -eq 323 ]
