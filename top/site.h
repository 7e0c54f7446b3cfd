#pragma once
// gleantop site DIR: the board's web site as static files, made from the
// store and the node records of the working directory:
//   index.html           the lists of today, the last 7 days, this month and
//                        all time, the new uploads, charts (inline SVG)
//   list-NAME.html       one list with every period
//   bulletin-NNN.html, hello-NNN.html
//                        each node's display files as its callers see them
//                        (the HTML page writer of the display layer)
//   stats.json           every list of every period, in show's JSON form
//   uploads.atom         the Atom feed of the newest uploads
// Written through SiteFiles: all of them whole before any takes its place,
// the index last.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/failure/failure.h"
#include "top/civil_date.h"
#include "top/sqlite_db.h"
#include "top/sysop_set.h"

namespace glean {

struct SiteRequest {
  std::string dir;
  std::string base_url;  // ends in '/', or empty
  int64_t top = 10;      // places on the index; the list pages show ten times as many
  Day today = 0;
  std::string as_of_time;  // "HH:MM" of now, or empty when the day was given
  std::vector<PersonName> sysops;
  bool with_sysop = false, with_local = false;
};

struct SiteResult {
  std::optional<Failure> failure;  // none when the site was written
  size_t files = 0;
  std::vector<std::string> notes;  // display files that could not be read (the site is written)
  bool ok() const { return !failure; }
};

SiteResult write_site(Database& db, const SiteRequest& request);

}  // namespace glean
