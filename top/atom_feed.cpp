/*
 * Builds an Atom feed as one string from a list of uploads. The entries are made first, because
 * the feed's own updated time comes from the first dated upload, and are appended after the
 * header. Text from the records is converted and escaped before it reaches the element helper,
 * which escapes nothing itself.
 */
#include "top/atom_feed.h"

#include <cstdio>
#include <ctime>

#include "common/glyphs/glyphs.h"
#include "top/site_pages.h"

namespace glean {
namespace {

// Text for XML content and attributes: the site's escape, whose five
// character references (&#39; for the apostrophe) XML reads as HTML does. The
// log's CP437 becomes UTF-8 with its control bytes as their glyphs, so no
// character XML forbids is left.
std::string xml_text(std::string_view utf8) { return html_escape(utf8); }

// The conversion comes first, since the escape expects UTF-8.
std::string shown(std::string_view cp437) { return xml_text(cp437_to_utf8(cp437)); }

// The text goes in unchanged, so callers pass it already escaped. The 5 counts the brackets and
// the slash around the two names.
std::string element(std::string_view name, std::string_view text) {
  std::string out;
  out.reserve(2 * name.size() + text.size() + 5);
  out.append("<").append(name).append(">").append(text).append("</").append(name).append(">");
  return out;
}

}  // namespace

std::string rfc3339_local(Day day, int hhmm) {
  const CivilDate d = civil_from_day(day);
  std::tm local{};
  local.tm_year = d.year - 1900;
  local.tm_mon = d.month - 1;
  local.tm_mday = d.day;
  // The time is packed as hours * 100 + minutes: 940 gives 9 and 40. The remainders keep both
  // parts in range, so 2400 becomes hour 0 of the same day.
  local.tm_hour = (hhmm / 100) % 24;
  local.tm_min = hhmm % 100 % 60;
  // A negative value makes mktime work out whether daylight saving time applies on that day.
  local.tm_isdst = -1;
  const std::time_t when = std::mktime(&local);
  std::tm back{};
  long offset = 0;
  // The offset comes from reading the time back, in seconds, and is kept in minutes. If either
  // call fails, the fields stay as given with offset +00:00.
  if (when != static_cast<std::time_t>(-1) && localtime_r(&when, &back)) {
    offset = back.tm_gmtoff / 60;
    local = back;
  }
  char text[64];
  // The sign is printed apart from the digits, because an offset of -30 minutes has 0 whole hours
  // and would lose it.
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:00%c%02ld:%02ld", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                offset < 0 ? '-' : '+', (offset < 0 ? -offset : offset) / 60,
                (offset < 0 ? -offset : offset) % 60);
  return text;
}

std::string atom_feed(const FeedRequest& r, const std::vector<Upload>& uploads) {
  // The base URL is joined as it is, so it must end in a slash. When empty, the link is relative.
  const std::string page = xml_text(r.base_url) + "list-new-uploads.html";
  std::string entries, updated;
  for (const Upload& u : uploads) {
    if (!u.day) continue;
    // An upload without a time counts as midnight here, and its text below leaves the time out.
    const std::string when = rfc3339_local(*u.day, u.time.value_or(0));
    if (updated.empty()) updated = when;  // the newest upload comes first
    const std::string uploader =
        shown(u.first_name) + (u.last_name.empty() ? "" : " ") + shown(u.last_name);
    std::string text = (uploader.empty() ? std::string("An unknown caller") : uploader) +
                       " uploaded " + shown(u.file) + " on node " + shown(u.node) + ", " +
                       iso_date(*u.day);
    if (u.time) text.append(" ").append(upload_time_text(u.time));
    entries += "<entry>\n" + element("id", public_upload_id(r.store_id, u.id)) + "\n" +
               element("title", shown(u.file)) + "\n" + element("updated", when) + "\n<author>" +
               element("name", uploader.empty() ? std::string("unknown") : uploader) +
               "</author>\n" + "<link rel=\"alternate\" type=\"text/html\" href=\"" + page +
               "\"/>\n" + "<content type=\"text\">" + text + "</content>\n</entry>\n";
  }
  // With no dated upload, the feed takes midnight of the request's day.
  if (updated.empty()) updated = rfc3339_local(r.today, 0);
  const std::string board = shown(r.board);
  std::string out =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<feed xmlns=\"http://www.w3.org/2005/Atom\">\n";
  out += element("id", public_store_id(r.store_id)) + "\n";
  out +=
      element("title", (board.empty() ? std::string("The board") : board) + ": new uploads") + "\n";
  out += element("updated", updated) + "\n";
  out += "<author>" + element("name", r.sysop.empty() ? std::string("SysOp") : shown(r.sysop)) +
         "</author>\n";
  if (!r.base_url.empty())
    out += "<link rel=\"self\" type=\"application/atom+xml\" href=\"" + xml_text(r.base_url) +
           "uploads.atom\"/>\n";
  out += "<link rel=\"alternate\" type=\"text/html\" href=\"" + page + "\"/>\n";
  out += "<generator>gleantop</generator>\n";
  return out + entries + "</feed>\n";
}

}  // namespace glean
