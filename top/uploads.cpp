#include "top/uploads.h"

#include <cstdio>

namespace glean {
namespace {

constexpr const char* kColumns =
    "SELECT t.id, t.day, t.time, l.node, c.first_name, c.last_name, f.name "
    "FROM transfer_rows AS t JOIN logs AS l ON l.id = t.log_id "
    "JOIN callers AS c ON c.id = t.caller_id JOIN files AS f ON f.id = t.file_id "
    "WHERE t.direction = 'U'";

// The callers that the filter leaves out as SysOps when its names are not
// the ones the store marked.
// The callers left out by their ids: the SysOps when the filter's names are
// not the ones the store marked, and the hidden callers.
struct LeftOut {
  bool by_marks = false;  // the SysOps by the store's marks
  std::vector<int64_t> ids;
};
LeftOut left_out(Database& db, const UploadFilter& f) {
  LeftOut out;
  std::vector<int64_t>& ids = out.ids;
  out.by_marks = !f.with_sysop && stored_sysop_set(db) == f.sysops;
  if (!f.with_sysop && !out.by_marks) {
    Statement callers(db, "SELECT id, first_name, last_name FROM callers");
    while (callers.step())
      if (in_sysop_set(f.sysops, callers.text(1), callers.text(2)))
        ids.push_back(callers.integer(0));
  }
  if (!f.with_hidden)
    for (const int64_t id : hidden_callers(db, f.names)) ids.push_back(id);
  return out;
}

// A merged caller is shown under the name it is merged into.
std::vector<Upload> merged(const UploadFilter& f, std::vector<Upload> uploads) {
  if (f.names.merged.empty()) return uploads;
  for (Upload& u : uploads)
    if (const CountedAs as = counted_as(f.names, u.first_name, u.last_name); as.merged_as) {
      u.first_name = as.merged_as->first;
      u.last_name = as.merged_as->last;
    }
  return uploads;
}

// The filter's conditions, with numbered placeholders from `next` on; the
// values are bound by bind_filter in the same order.
std::string filter_text(const UploadFilter& f, bool period, const LeftOut& left, int& next) {
  std::string text;
  if (!f.with_local) text += " AND t.local = 0";
  if (period && f.from) {
    text += " AND t.day BETWEEN ?" + std::to_string(next) + " AND ?" + std::to_string(next + 1);
    next += 2;
  }
  if (!f.nodes.empty()) {
    text += " AND l.node IN (";
    for (size_t i = 0; i < f.nodes.size(); ++i) text += (i ? ", ?" : "?") + std::to_string(next++);
    text += ")";
  }
  // The store marks the callers of the SysOp names it was imported with;
  // other names are left out by their callers' ids.
  if (left.by_marks) text += " AND c.sysop = 0";
  if (!left.ids.empty()) {
    text += " AND t.caller_id NOT IN (";
    for (size_t i = 0; i < left.ids.size(); ++i) text += (i ? ", ?" : "?") + std::to_string(next++);
    text += ")";
  }
  return text;
}

int bind_filter(Statement& s, const UploadFilter& f, bool period, const LeftOut& left, int next) {
  if (period && f.from) {
    s.bind(next, int64_t{*f.from}).bind(next + 1, int64_t{f.to.value_or(*f.from)});
    next += 2;
  }
  for (const std::string& node : f.nodes) s.bind(next++, node);
  for (const int64_t id : left.ids) s.bind(next++, id);
  return next;
}

std::vector<Upload> read_uploads(Statement& s) {
  std::vector<Upload> out;
  while (s.step()) {
    Upload u;
    u.id = s.integer(0);
    if (!s.is_null(1)) u.day = static_cast<Day>(s.integer(1));
    if (!s.is_null(2)) u.time = static_cast<int>(s.integer(2));
    u.node = s.text(3);
    u.first_name = s.text(4);
    u.last_name = s.text(5);
    u.file = s.text(6);
    out.push_back(std::move(u));
  }
  return out;
}

}  // namespace

std::vector<Upload> newest_uploads(Database& db, const UploadFilter& filter, int64_t limit) {
  const LeftOut left = left_out(db, filter);
  int next = 1;
  const std::string where = filter_text(filter, /*period=*/true, left, next);
  // The order of the partial index uploads_by_date, read backwards.
  const std::string sql = std::string(kColumns) + where +
                          " ORDER BY t.day DESC, t.time DESC, t.id DESC LIMIT ?" +
                          std::to_string(next);
  Statement s(db, sql.c_str());
  s.bind(bind_filter(s, filter, true, left, 1), limit);
  return merged(filter, read_uploads(s));
}

std::vector<Upload> uploads_after(Database& db, const UploadFilter& filter, int64_t after,
                                  int64_t limit) {
  const LeftOut left = left_out(db, filter);
  int next = 3;
  const std::string where = filter_text(filter, /*period=*/false, left, next);
  const std::string sql =
      std::string(kColumns) + " AND t.id > ?1" + where + " ORDER BY t.id LIMIT ?2";
  Statement s(db, sql.c_str());
  s.bind(1, after).bind(2, limit);
  bind_filter(s, filter, false, left, 3);
  return merged(filter, read_uploads(s));
}

std::vector<ListRow> new_upload_rows(Database& db, const ListInfo&, const BoardQuery& query) {
  UploadFilter filter;
  filter.from = query.period.from;
  filter.to = query.period.to;
  filter.nodes = query.nodes;
  filter.sysops = make_sysop_set(query.sysops);
  filter.with_sysop = query.with_sysop;
  filter.with_local = query.with_local;
  filter.names = query.names;
  filter.with_hidden = query.with_hidden;
  std::vector<ListRow> rows;
  for (Upload& u : newest_uploads(db, filter, query.top)) {
    ListRow& row = rows.emplace_back();
    if (u.day)
      row.emplace_back(std::in_place_type<std::string>, iso_date(*u.day));
    else
      row.emplace_back();
    if (u.time)
      row.emplace_back(std::in_place_type<std::string>, upload_time_text(u.time));
    else
      row.emplace_back();
    for (std::string* text : {&u.node, &u.first_name, &u.last_name, &u.file})
      row.emplace_back(std::in_place_type<std::string>, std::move(*text));
  }
  return rows;
}

int64_t last_upload_id(Database& db) {
  Statement s(db, "SELECT max(id) FROM transfer_rows WHERE direction = 'U'");
  return s.step() && !s.is_null(0) ? s.integer(0) : 0;
}

std::string store_id(Database& db) {
  Statement s(db, "SELECT value FROM store_facts WHERE name = 'id'");
  if (!s.step()) db.fail("the store has no id");
  return std::string(s.text(0));
}

namespace {

// A UUID of version 8 (its bits chosen here): the store's random id, with the
// low 48 bits replaced by `number` (0 for the store itself).
std::string uuid_of(std::string_view store, int64_t number) {
  std::string hex(store.substr(0, 20));
  hex.resize(20, '0');
  hex[12] = '8';                                                                // the version
  hex[16] = "89ab"[(hex[16] >= 'a' ? hex[16] - 'a' + 10 : hex[16] - '0') & 3];  // the variant
  char low[13];
  std::snprintf(low, sizeof low, "%012llx",
                static_cast<unsigned long long>(number) & 0xFFFFFFFFFFFFull);
  hex += low;
  return "urn:uuid:" + hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" +
         hex.substr(16, 4) + "-" + hex.substr(20);
}

}  // namespace

std::string public_upload_id(std::string_view store, int64_t upload) {
  return uuid_of(store, upload);
}
std::string public_store_id(std::string_view store) { return uuid_of(store, 0); }

std::string upload_time_text(std::optional<int> time) {
  if (!time) return {};
  char text[8];
  std::snprintf(text, sizeof text, "%02d:%02d", (*time / 100) % 100, *time % 100);
  return text;
}

}  // namespace glean
