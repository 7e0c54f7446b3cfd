#pragma once
// The Atom 1.0 feed (RFC 4287) of the newest uploads: the feed's id and each
// entry's id are urn:uuid ids made from the store's own id (uploads.h), the
// same in every run; an entry's updated time is the upload's date and time in
// local time with its offset; its title is the file and its author the
// uploader, with the node in its text. Links are made from the base URL
// where the site is published, or relative to the feed without one.
#include <string>
#include <vector>

#include "top/civil_date.h"
#include "top/uploads.h"

namespace glean {

struct FeedRequest {
  std::string store_id;
  std::string board;     // CP437, as in the record
  std::string sysop;     // CP437: the feed's author
  std::string base_url;  // "https://bbs.example/" or empty
  Day today = 0;         // for the feed's updated time when it has no entry
};

// Only dated uploads are entries (an entry needs its time).
std::string atom_feed(const FeedRequest& request, const std::vector<Upload>& uploads);

// "2026-03-15T09:40:00-05:00": the local time of that day and minute.
std::string rfc3339_local(Day day, int hhmm);

}  // namespace glean
