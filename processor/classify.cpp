#include "processor/classify.h"

#include "processor/text_search.h"

namespace glean {
namespace {

constexpr Needle kOnLocally = " on locally";
constexpr Needle kAt = " at ";
constexpr Needle kBpsOn = " bps on ";
constexpr Needle kDatabits = "Databits";
constexpr Needle kDetected = "Detected:";
constexpr Needle kAnsi = "ANSI:";
constexpr Needle kMnp = "MNP";
constexpr Needle kConf = "CONF";
constexpr Needle kFile = "File";
constexpr Needle kDownloaded = "downloaded";
constexpr Needle kUploaded = "UPLOADED";

bool column_is(std::string_view line, size_t column, char c) {
  return column < line.size() && line[column] == c;
}

bool is_sign_on(std::string_view line) {
  // Both sign-on rules give the same kind, so their order does not matter.
  return column_is(line, 2, ':') &&
         (kOnLocally.in(line) || (kBpsOn.in(line) && kAt.in(line)));
}

bool is_connection(std::string_view line) {
  return kDatabits.in(line) && (kDetected.in(line) || kAnsi.in(line)) && kMnp.in(line) &&
         kConf.in(line);
}

}  // namespace

LineKind classify_line(std::string_view line) {
  if (is_sign_on(line)) return LineKind::sign_on;
  if (!column_is(line, 6, '*')) return LineKind::other;
  if (is_connection(line)) return LineKind::connection;
  // "File" is shared by the two transfer rules: look for it once.
  if (!kFile.in(line)) return LineKind::other;
  if (kDownloaded.in(line)) return LineKind::download;
  if (kUploaded.in(line)) return LineKind::upload;
  return LineKind::other;
}

}  // namespace glean
