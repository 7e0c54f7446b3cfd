# The list processor's line rules in plain awk: what a sysop might write
# instead of gleanrol. Reads a Wildcat activity log and writes the import
# lines (ten double-quoted fields, CR LF) to standard output, with the same
# classification, blanking, field widths and markers as gleanrol, so the two
# import files must be equal. (Lines longer than 499 characters and NUL bytes
# are not handled here; the generated logs have neither.)
#
#   awk -f leech.awk ACTIVITY.001 > gleanrol.out

function blank(s) { return sprintf("%" length(s) "s", "") }
function cut(s, width) { return substr(s, 1, width) }
function last_pos(s, re) { return match(s, re) ? RSTART : 0 }
function blank_record() {
  first = blank(first); last = blank(last); file = blank(file); tail = blank(tail)
  mnp = blank(mnp); emu = blank(emu); dir = blank(dir); cps = blank(cps)
  proto = blank(proto); speed = blank(speed); sec = blank(sec)
}

function sign_on(   p, o, rest, c, b, rest2, b2, comma) {
  blank_record()
  p = index(substr($0, 7), "00 ")
  if (p) speed = substr($0, p + 3, 5)
  else if (index($0, "locally")) speed = "local"
  else { printf "Could not figure out %s\n\n", $0 > "/dev/stderr"; exit 1 }
  o = index(substr($0, 1, 80), "[")
  if (!o) return
  rest = substr($0, o + 1); c = index(rest, "]")
  sec = c ? cut(substr(rest, 1, c - 1), 24) : ""
  rest = substr($0, 7); b = index(rest, " ")
  first = b ? cut(substr(rest, 1, b - 1), 15) : ""
  last = ""
  if (b) { rest2 = substr(rest, b + 1); b2 = index(rest2, " "); if (b2) last = cut(substr(rest2, 1, b2 - 1), 25) }
  comma = last_pos($0, ",[^,]*$")
  if (comma) tail = cut(substr($0, comma + 2), 8)
}

function connection() {
  mnp = index($0, "MNP:Y") ? "Y" : "N"
  emu = index($0, "Detected:ANSI") ? "A" : index($0, "Detected:RIP") ? "R" : "?"
}

function file_name(   o, c) {
  o = index($0, "["); c = index($0, "]")
  file = (o && c > o) ? cut(substr($0, o + 1, c - o - 1), 12) : ""
}

function download(   v, k, rp, eq) {
  if (index($0, "canceled")) return
  dir = "D"; file_name()
  if (index($0, " locally")) { proto = "local"; cps = "9999" }
  else {
    v = index($0, "via "); k = index($0, "(CPS")
    proto = (v && k && k - 1 > v + 4) ? cut(substr($0, v + 4, k - 1 - (v + 4)), 15) : ""
    rp = last_pos($0, "[)][^)]*$")
    if (rp) {
      eq = last_pos($0, "=[^=]*$")
      cps = (eq && eq < rp && eq + 2 < rp) ? cut(substr($0, eq + 2, rp - (eq + 2)), 5) : ""
    }
  }
  import()
}

function upload(   v, n) {
  dir = "U"; file_name()
  if (index($0, " LOCALLY")) { proto = "local"; cps = "9999" }
  else {
    cps = cut(speed, 5)
    v = index($0, "via "); n = index($0, " in ")
    proto = (v && n && n > v + 4) ? cut(substr($0, v + 4, n - (v + 4)), 15) : ""
  }
  import()
}

function import() {
  printf "\"%s\",\"%s\",\"%s\",\"%s\",\"%s\",\"%s\",\"%s\",\"%s\",\"%s\",\"%s\"\r\n",
    first, last, file, tail, mnp, emu, dir, cps, proto, speed
}

{ sub(/\r$/, "") }
substr($0, 3, 1) == ":" && (index($0, " on locally") || (index($0, " at ") && index($0, " bps on "))) { sign_on(); next }
substr($0, 7, 1) != "*" { next }
index($0, "Databits") && (index($0, "Detected:") || index($0, "ANSI:")) && index($0, "MNP") && index($0, "CONF") { connection(); next }
index($0, "File") && index($0, "downloaded") { download(); next }
index($0, "File") && index($0, "UPLOADED") { upload(); next }
