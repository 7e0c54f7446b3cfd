#pragma once
// A line of the log that may be read kRoom bytes beyond its end: the searches
// of the log rules then load whole vectors at any position of the line instead
// of finishing its last bytes one at a time. The lines DosLineReader hands
// out have that room (its buffer keeps it behind the data), and so do the
// copies of lines that gleanrol hands to its outputs' thread. Making one is
// the promise that the room is there; the bytes past the end are read, never
// taken as part of the line.
#include <cstddef>
#include <string_view>

namespace glean {

class PaddedLine {
 public:
  static constexpr size_t kRoom = 64;

  constexpr explicit PaddedLine(std::string_view text) : text_(text) {}

  constexpr std::string_view text() const { return text_; }
  constexpr const char* data() const { return text_.data(); }
  constexpr size_t size() const { return text_.size(); }
  // A part of the line is a padded line too: what follows it is the line's
  // own bytes, then its room.
  constexpr PaddedLine prefix(size_t n) const { return PaddedLine(text_.substr(0, n)); }

 private:
  std::string_view text_;
};

}  // namespace glean
