#pragma once
// `gleantop uploads --new --mark NAME`: hands on every upload stored since
// the mark last moved, one at a time, as a JSON line (or a line of text) on
// standard output or to the sysop's command (--exec), and moves the mark in
// the store past each one only once it was delivered: the output flushed, or
// the command ended with status 0. A failure, a kill or a hung command
// leaves the mark at the last upload delivered, so the next run hands on
// the rest and none is skipped (a kill between a delivery and the mark's
// move repeats that one: the stable id lets a receiver drop it). Runs with
// one mark take turns (a lock on the mark), so none hands on an upload that
// another one does. A new mark starts at the newest upload, or before the
// first with from_start.
#include <iosfwd>
#include <string>
#include <vector>

#include "top/sqlite_db.h"
#include "top/sysop_set.h"

namespace glean {

struct NewUploadsRequest {
  std::string mark;
  bool from_start = false;
  bool text = false;    // a line of text for each instead of JSON
  std::string command;  // --exec: empty for standard output
  int timeout_seconds = 60;
  std::vector<std::string> nodes;
  SysopSet sysops;
  bool with_sysop = false, with_local = false;
};

// A mark's name: 1 to 64 of A-Z, a-z, 0-9, '.', '_', '-'.
bool valid_mark_name(std::string_view name);

// 0 done; 1 a delivery failed (named on `err`; the mark stays before it).
int hand_on_new_uploads(Database& db, const NewUploadsRequest& request, std::ostream& out,
                        std::ostream& err);

// The JSON object of an upload (one line, no line end): "id" (public),
// "transfer", "date", "time", "node", "first_name", "last_name", "file".
struct Upload;
std::string upload_json(const Upload& upload, std::string_view store);

}  // namespace glean
