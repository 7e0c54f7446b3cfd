#include "processor/transfers.h"

#include <cstring>

#include "processor/text_search.h"

namespace glean {
namespace {

constexpr Needle kCanceled = "canceled";
constexpr Needle kLocalDown = " locally";
constexpr Needle kLocalUp = " LOCALLY";
constexpr Needle kVia = "via ";
constexpr Needle kCpsMark = "(CPS";
constexpr Needle kIn = " in ";

constexpr auto npos = std::string_view::npos;

std::string_view between(std::string_view line, size_t from, size_t to) {
  if (from == npos || to == npos || from >= to || from > line.size()) return {};
  return line.substr(from, to - from);
}

size_t after(size_t pos, size_t n) { return pos == npos ? npos : pos + n; }

// The text between the first '[' and the first ']' of the line.
void take_file_name(std::string_view line, TransferRecord& r) {
  set_field(r.file_name, between(line, after(line.find('['), 1), line.find(']')));
}

void set_local(TransferRecord& r) {
  set_field(r.protocol, "local");
  set_field(r.cps, "9999");
}

char* put(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

}  // namespace

bool parse_download(std::string_view line, TransferRecord& r) {
  if (kCanceled.in(line)) return false;
  set_field(r.direction, "D");
  take_file_name(line, r);
  if (kLocalDown.in(line)) {
    set_local(r);
    return true;
  }
  // The character in front of "(CPS" is never part of the protocol.
  const size_t mark = kCpsMark.find(line);
  set_field(r.protocol, between(line, after(kVia.find(line), kVia.size()),
                                mark == npos || mark == 0 ? npos : mark - 1));
  if (const size_t close = line.rfind(')'); close != npos) {
    // From two after the last '=' (the '=' and one character skipped).
    const size_t eq = line.rfind('=');
    set_field(r.cps, between(line, eq == npos || eq > close ? npos : eq + 2, close));
  }
  return true;
}

void parse_upload(std::string_view line, TransferRecord& r) {
  set_field(r.direction, "U");
  take_file_name(line, r);
  if (kLocalUp.in(line)) {
    set_local(r);
    return;
  }
  set_field(r.cps, field_text(r.connect_speed));
  set_field(r.protocol, between(line, after(kVia.find(line), kVia.size()), kIn.find(line)));
}

size_t build_import_line(const TransferRecord& r, char* out) {
  const std::string_view fields[] = {
      field_text(r.first_name), field_text(r.last_name), field_text(r.file_name),
      field_text(r.signon_tail), field_text(r.mnp),      field_text(r.emulation),
      field_text(r.direction),  field_text(r.cps),       field_text(r.protocol),
      field_text(r.connect_speed),
  };
  char* o = out;
  for (size_t i = 0; i < std::size(fields); ++i) {
    if (i) *o++ = ',';
    *o++ = '"';
    o = put(o, fields[i]);
    *o++ = '"';
  }
  *o++ = '\n';
  return o - out;
}

}  // namespace glean

