#pragma once
// The uploads of the store, one by one: the list of new uploads (newest
// first, for a period), the feed of the site, and `uploads --new`, which
// hands on the uploads stored after a mark. Each upload's id is its transfer
// id in the store, and its public id (public_upload_id) adds the store's own
// random id, so a receiver can tell one upload from any other of any board.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "top/civil_date.h"
#include "top/lists.h"
#include "top/name_rules.h"
#include "top/sqlite_db.h"
#include "top/sysop_set.h"

namespace glean {

struct Upload {
  int64_t id = 0;                                 // the transfer id
  std::optional<Day> day;                         // none when the log gave no date
  std::optional<int> time;                        // HH * 100 + MM, none when the line had no time
  std::string node, first_name, last_name, file;  // as the log spells them (CP437)
};

// Which uploads count, as for the leader boards: the SysOps' and local ones
// are left out unless asked for.
struct UploadFilter {
  std::optional<Day> from, to;     // no bounds: every upload, undated ones too
  std::vector<std::string> nodes;  // empty: every node
  SysopSet sysops;                 // left out unless with_sysop
  bool with_sysop = false;
  bool with_local = false;
  NameRules names;  // hidden callers left out (unless with_hidden), merged ones renamed
  bool with_hidden = false;
};

// The newest `limit` uploads of the filter: by date and time, newest first,
// then by id (the later stored first); undated ones last.
std::vector<Upload> newest_uploads(Database& db, const UploadFilter& filter, int64_t limit);

// Up to `limit` uploads of the filter stored after transfer `after` (its
// period bounds are not used), in the order they were stored.
std::vector<Upload> uploads_after(Database& db, const UploadFilter& filter, int64_t after,
                                  int64_t limit);

// The rows of the list new-uploads: the newest uploads of the query's
// period and nodes, without the SysOps' and local ones unless asked for:
// date, time, node, first and last name, file (no rank: the order is the
// uploads' own).
std::vector<ListRow> new_upload_rows(Database& db, const ListInfo& list, const BoardQuery& query);

// The id of the newest stored upload, 0 when there is none.
int64_t last_upload_id(Database& db);

// The store's own id (32 hex digits), made when the store was.
std::string store_id(Database& db);
// "urn:uuid:" with the store's id and the upload's: the same for one upload
// in every run, different for every upload of every store.
std::string public_upload_id(std::string_view store, int64_t upload);
std::string public_store_id(std::string_view store);

// "HH:MM", or empty.
std::string upload_time_text(std::optional<int> time);

}  // namespace glean
