#include "common/log_rules/transfers.h"

#include <cstring>

#include "common/dos/dos_text.h"
#include "common/log_rules/text_search.h"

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

// Searches of a line that may or may not be read beyond its end.
// With kPadded, `line` is (a part of) the PaddedLine the parse was given.
template <bool kPadded>
size_t find(std::string_view line, const Needle& needle) {
  if constexpr (kPadded)
    return needle.find(PaddedLine(line));
  else
    return needle.find(line);
}
template <bool kPadded>
bool contains(std::string_view line, const Needle& needle) {
  return find<kPadded>(line, needle) != npos;
}
template <bool kPadded>
size_t find(std::string_view line, char c) {
  if constexpr (kPadded)
    return find_char(PaddedLine(line), c);
  else
    return line.find(c);
}

// The text between the first '[' and the first ']' of the line.
template <bool kPadded>
void take_file_name(std::string_view line, TransferRecord& r) {
  r.file_name.set(between(line, after(find<kPadded>(line, '['), 1), find<kPadded>(line, ']')));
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

namespace {

// A download line: its head (direction and file name) and its rate (protocol
// and cps). A canceled download is neither.
template <bool kPadded>
bool canceled(std::string_view line) {
  return contains<kPadded>(line, kCanceled);
}

template <bool kPadded>
void download_head(std::string_view line, TransferRecord& r) {
  r.direction.set("D");
  take_file_name<kPadded>(line, r);
}

// The protocols the lines name, whole. The character in front of "(CPS"
// is never part of a download's protocol.
template <bool kPadded>
std::string_view download_protocol(std::string_view line) {
  const size_t mark = find<kPadded>(line, kCpsMark);
  return between(line, after(find<kPadded>(line, kVia), kVia.size()),
                 mark == npos || mark == 0 ? npos : mark - 1);
}

template <bool kPadded>
std::string_view upload_protocol(std::string_view line) {
  return between(line, after(find<kPadded>(line, kVia), kVia.size()), find<kPadded>(line, kIn));
}

// True when the line gives the rate (cps); without a ')' it keeps the one
// the record had.
template <bool kPadded>
bool download_rate(std::string_view line, TransferRecord& r) {
  if (contains<kPadded>(line, kLocalDown)) {
    set_local(r);
    return true;
  }
  r.protocol.set(download_protocol<kPadded>(line));
  const size_t close = line.rfind(')');
  if (close == npos) return false;
  // From two after the last '=' (the '=' and one character skipped).
  const size_t eq = line.rfind('=');
  r.cps.set(between(line, eq == npos || eq > close ? npos : eq + 2, close));
  return true;
}

template <bool kPadded>
bool download(std::string_view line, TransferRecord& r) {
  if (canceled<kPadded>(line)) return false;
  download_head<kPadded>(line, r);
  download_rate<kPadded>(line, r);
  return true;
}

// An upload line: the same two parts; a remote upload's rate is the
// caller's connect speed.
template <bool kPadded>
void upload_head(std::string_view line, TransferRecord& r) {
  r.direction.set("U");
  take_file_name<kPadded>(line, r);
}

template <bool kPadded>
void upload_rate(std::string_view line, TransferRecord& r) {
  if (contains<kPadded>(line, kLocalUp)) {
    set_local(r);
    return;
  }
  r.cps.set(r.connect_speed.view());
  r.protocol.set(upload_protocol<kPadded>(line));
}

template <bool kPadded>
void upload(std::string_view line, TransferRecord& r) {
  upload_head<kPadded>(line, r);
  upload_rate<kPadded>(line, r);
}

}  // namespace

bool parse_download(std::string_view line, TransferRecord& r) { return download<false>(line, r); }
std::string_view line_protocol(std::string_view line, bool upload) {
  return upload ? upload_protocol<false>(line) : download_protocol<false>(line);
}
void parse_upload(std::string_view line, TransferRecord& r) { upload<false>(line, r); }

// The padded forms: the searches may read past the line's end.
static_assert(PaddedLine::kRoom >= 32 && kScanPadding <= 32);
bool parse_download(PaddedLine line, TransferRecord& r) { return download<true>(line.text(), r); }
void parse_upload(PaddedLine line, TransferRecord& r) { upload<true>(line.text(), r); }
bool download_canceled(PaddedLine line) { return canceled<true>(line.text()); }
void take_download_head(PaddedLine line, TransferRecord& r) { download_head<true>(line.text(), r); }
bool take_download_rate(PaddedLine line, TransferRecord& r) {
  return download_rate<true>(line.text(), r);
}
void take_upload_head(PaddedLine line, TransferRecord& r) { upload_head<true>(line.text(), r); }
void take_upload_rate(PaddedLine line, TransferRecord& r) { upload_rate<true>(line.text(), r); }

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
