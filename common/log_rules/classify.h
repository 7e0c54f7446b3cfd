#pragma once
// The kind of an activity log line.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/log_rules/padded_line.h"

namespace glean {

enum class LineKind { other = 0, sign_on = 1, connection = 2, download = 3, upload = 4 };

// Judges one line (as read: at most 499 characters, with its "\n" when it
// fitted) on its own, by two fixed columns and case-sensitive texts.
LineKind classify_line(std::string_view line);

// The same, for a padded line (padded_line.h): no copy is made.
LineKind classify_line(PaddedLine line);

// Pairs of neighbouring characters, one after the other, of which every line
// not of kind `other` holds at least one: a line without any of them needs no
// classification.
std::string_view classification_pairs();

// As classify_line, for a line whose classification pairs are known to start
// at `starts` (offsets into the line, all of them, `count` of them, as
// LogLineReader finds them): the first look for the texts that hold the pairs
// checks only there.
LineKind classify_line(PaddedLine line, const uint16_t* starts, size_t count);

}  // namespace glean
