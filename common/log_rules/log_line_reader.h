#pragma once
// An activity log read line by line with each line's kind. It reads through a
// DosLineReader that watches the classification pairs (classify.h) in the
// pass that maps its blocks, so a line without any of them is known to be of
// no interest without a look at it, and a line with some is classified by
// looking only where they stand. Lines are handed out as padded lines, cut
// at a NUL byte (a line is a C string to the rules).
#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/dos/dos_line_reader.h"
#include "common/log_rules/classify.h"
#include "common/log_rules/padded_line.h"

namespace glean {

struct LogLine {
  PaddedLine text{std::string_view()};
  LineKind kind = LineKind::other;
  bool ends_line = false;  // the piece ended in its line end (before any NUL cut)
};

class LogLineReader {
 public:
  // Reads through `reader` (not owned), from where it stands.
  explicit LogLineReader(DosLineReader& reader);

  // Every line (piece of at most 499 characters) in turn; false at the end
  // of the file, a read error or a stop (the reader tells which).
  bool next(LogLine& line);
  // The next line that may be of a kind other than `other`, passing over the
  // rest; `passed` counts the lines (pieces) passed over, also when the file
  // ends (false).
  bool next_of_interest(LogLine& line, uint64_t& passed);

  DosLineReader& reader() { return reader_; }

 private:
  // A line with more pairs than this is classified by a look at all of it.
  static constexpr size_t kPairLooks = 8;

  std::string_view without_nul(std::string_view text) const {
    return reader_.seen_nul() ? text.substr(0, strnlen(text.data(), text.size())) : text;
  }

  DosLineReader& reader_;
};

// Inline: gleanrol's run calls it for every line of interest.
inline bool LogLineReader::next_of_interest(LogLine& line, uint64_t& passed) {
  std::string_view text;
  if (!reader_.next_watched(text, passed)) return false;
  line.ends_line = !text.empty() && text.back() == '\n';
  line.text = PaddedLine(without_nul(text));
  // Where the reader saw the pairs: the first look checks only there.
  uint16_t starts[kPairLooks];
  const size_t count = reader_.pair_starts(line.text.text(), starts, kPairLooks);
  line.kind = count == DosLineReader::kManyPairs ? classify_line(line.text)
                                                 : classify_line(line.text, starts, count);
  return true;
}

}  // namespace glean
