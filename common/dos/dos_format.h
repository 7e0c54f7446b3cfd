#pragma once
// The DOS text file: lines end in CR LF, and the byte 0x1A (Ctrl-Z) ends the
// file wherever it stands; a DOS program in text mode read a line into a
// 500-byte buffer, so a line arrives in pieces of at most 499 characters.
#include <cstddef>

namespace glean {

constexpr char kDosEndOfFile = 0x1A;
constexpr size_t kDosMaxLine = 499;

}  // namespace glean
