/*
 * Builds a Failure's text piece by piece, adding a separator only when text already stands before
 * it, so an absent part leaves no stray colon.
 */
#include "common/failure/failure.h"

#include <cstring>

namespace glean {

std::string Failure::message() const {
  std::string text = file;
  auto part = [&text](std::string_view piece) {
    if (piece.empty()) return;
    if (!text.empty()) text += ": ";
    text += piece;
  };
  part(what);
  if (error != 0) part(std::strerror(error));
  if (!fix.empty()) {
    if (!text.empty()) text += ' ';
    text += '(';
    text += fix;
    text += ')';
  }
  return text;
}

}  // namespace glean
