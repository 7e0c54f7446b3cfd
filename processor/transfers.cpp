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
  r.file_name.set(between(line, after(line.find('['), 1), line.find(']')));
}

void set_local(TransferRecord& r) {
  r.protocol.set("local");
  r.cps.set("9999");
}

char* put(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

}  // namespace

bool parse_download(std::string_view line, TransferRecord& r) {
  if (kCanceled.in(line)) return false;
  r.direction.set("D");
  take_file_name(line, r);
  if (kLocalDown.in(line)) {
    set_local(r);
    return true;
  }
  // The character in front of "(CPS" is never part of the protocol.
  const size_t mark = kCpsMark.find(line);
  r.protocol.set(between(line, after(kVia.find(line), kVia.size()),
                                mark == npos || mark == 0 ? npos : mark - 1));
  if (const size_t close = line.rfind(')'); close != npos) {
    // From two after the last '=' (the '=' and one character skipped).
    const size_t eq = line.rfind('=');
    r.cps.set(between(line, eq == npos || eq > close ? npos : eq + 2, close));
  }
  return true;
}

void parse_upload(std::string_view line, TransferRecord& r) {
  r.direction.set("U");
  take_file_name(line, r);
  if (kLocalUp.in(line)) {
    set_local(r);
    return;
  }
  r.cps.set(r.connect_speed.view());
  r.protocol.set(between(line, after(kVia.find(line), kVia.size()), kIn.find(line)));
}

namespace {

// A field and the quote behind it. The whole slot is copied (a fixed-size
// move; `out` has the room) and only the text counted.
template <class Field>
char* put_field(char* out, const Field& f) {
  std::memcpy(out, f.data(), Field::kMax);
  out += f.size();
  *out++ = '"';
  return out;
}

}  // namespace

size_t build_import_line(const TransferRecord& r, char* out) {
  char* o = out;
  *o++ = '"';
  o = put_field(o, r.first_name);
  o = put(o, ",\"");
  o = put_field(o, r.last_name);
  o = put(o, ",\"");
  o = put_field(o, r.file_name);
  o = put(o, ",\"");
  o = put_field(o, r.signon_tail);
  o = put(o, ",\"");
  o = put_field(o, r.mnp);
  o = put(o, ",\"");
  o = put_field(o, r.emulation);
  o = put(o, ",\"");
  o = put_field(o, r.direction);
  o = put(o, ",\"");
  o = put_field(o, r.cps);
  o = put(o, ",\"");
  o = put_field(o, r.protocol);
  o = put(o, ",\"");
  o = put_field(o, r.connect_speed);
  *o++ = '\n';
  return o - out;
}

}  // namespace glean

