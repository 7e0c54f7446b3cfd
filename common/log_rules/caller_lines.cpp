#include "common/log_rules/caller_lines.h"

#include "common/log_rules/text_search.h"

namespace glean {
namespace {

constexpr Needle kSpeedEnd = "00 ";
constexpr Needle kLocally = "locally";
constexpr Needle kMnpOn = "MNP:Y";
constexpr Needle kAnsi = "Detected:ANSI";
constexpr Needle kRip = "Detected:RIP";

// The caller's name begins here; the speed search starts here too, so that the
// minutes of a sign-on at the top of an hour ("14:00 ") are not taken.
constexpr size_t kNameColumn = 6;
constexpr size_t kBracketColumns = 80;
constexpr size_t kSpeedLead = 3;
constexpr size_t kSpeedLength = 5;
constexpr size_t kTailSkip = 2;  // the comma and the character after it
constexpr size_t kTailLength = 8;

constexpr auto npos = std::string_view::npos;

// The text between two positions (from inclusive, to exclusive); empty when a
// position is missing or they are in the wrong order.
std::string_view between(std::string_view line, size_t from, size_t to) {
  if (from == npos || to == npos || from >= to || from > line.size()) return {};
  return line.substr(from, to - from);
}

std::string_view without_line_end(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  return line;
}

}  // namespace

SignOn parse_sign_on(std::string_view line, TransferRecord& r) {
  blank_transfer_record(r);

  if (size_t p = kSpeedEnd.find(line, kNameColumn); p != npos)
    r.connect_speed.set(line.substr(p - kSpeedLead, kSpeedLength));
  else if (kLocally.in(line))
    r.connect_speed.set("local");
  else
    return SignOn::unknown_speed;

  const size_t open = line.substr(0, kBracketColumns).find('[');
  if (open == npos) return SignOn::speed_only;
  r.security.set(between(line, open + 1, line.find(']', open + 1)));

  const size_t first_blank = line.size() > kNameColumn ? line.find(' ', kNameColumn) : npos;
  r.first_name.set(between(line, kNameColumn, first_blank));
  const size_t after = first_blank == npos ? npos : first_blank + 1;
  r.last_name.set(between(line, after, after == npos ? npos : line.find(' ', after)));

  if (const size_t comma = line.rfind(','); comma != npos) {
    const std::string_view text = without_line_end(line);
    const size_t from = comma + kTailSkip;
    r.signon_tail.set(from < text.size() ? text.substr(from, kTailLength) : std::string_view());
  }
  return SignOn::named;
}

std::string_view sign_on_place(std::string_view line) {
  const size_t open = line.substr(0, kBracketColumns).find('[');
  if (open == npos || line.size() <= kNameColumn) return {};
  const size_t first_blank = line.find(' ', kNameColumn);
  if (first_blank == npos || first_blank >= open) return {};
  const size_t last_end = line.find(' ', first_blank + 1);
  std::string_view place = between(line, last_end, open);
  while (!place.empty() && place.front() == ' ') place.remove_prefix(1);
  while (!place.empty() && place.back() == ' ') place.remove_suffix(1);
  return place;
}

void parse_connection(std::string_view line, TransferRecord& r) {
  r.mnp.set(kMnpOn.in(line) ? "Y" : "N");
  r.emulation.set(kAnsi.in(line) ? "A" : kRip.in(line) ? "R" : "?");
}

}  // namespace glean
