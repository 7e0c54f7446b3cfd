/*
 * Hands out log lines with their kind, running the classification only where the reader saw a
 * watched pair.
 */
#include "common/log_rules/log_line_reader.h"

#include <cstring>

namespace glean {
static_assert(DosLineReader::kReadablePastLine >= PaddedLine::kRoom,
              "the reader's lines are padded lines");

LogLineReader::LogLineReader(DosLineReader& reader) : reader_(reader) {
  reader_.watch_pairs(classification_pairs());
}

bool LogLineReader::next(LogLine& line) {
  std::string_view text;
  if (!reader_.next(text)) return false;
  // Asked before the NUL cut: a pair behind the NUL only costs a classification of the cut text.
  const bool has_pair = reader_.has_pair(text);
  line.ends_line = !text.empty() && text.back() == '\n';
  line.text = PaddedLine(without_nul(text));
  line.kind = has_pair ? classify_line(line.text) : LineKind::other;
  return true;
}

}  // namespace glean
