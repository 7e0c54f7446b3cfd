/*
 * Gathers values in order and gives each a numbered placeholder, so SQL can be put together in
 * pieces before bind fills the same numbers in from the list.
 */
#include "top/sql_params.h"

namespace glean {

namespace {

std::string placeholder(size_t n) {
  std::string text(1, '?');
  text += std::to_string(n);
  return text;
}

}  // namespace

std::string SqlParams::add(int64_t value) {
  values_.emplace_back(value);
  return placeholder(values_.size());
}

std::string SqlParams::add(std::string value) {
  values_.emplace_back(std::move(value));
  return placeholder(values_.size());
}

std::string SqlParams::add_all(const std::vector<std::string>& values) {
  std::string out;
  // An empty list takes no number and gives empty text; two values after one earlier add give "?2,
  // ?3".
  for (const std::string& v : values) {
    if (!out.empty()) out += ", ";
    out += add(v);
  }
  return out;
}

std::string SqlParams::add_all(const std::vector<int64_t>& values) {
  std::string out;
  for (int64_t v : values) {
    if (!out.empty()) out += ", ";
    out += add(v);
  }
  return out;
}

void SqlParams::bind(Statement& statement) const {
  for (size_t i = 0; i < values_.size(); ++i) {
    // Slot 0 went out as ?1, since SQLite counts parameters from 1.
    const int at = static_cast<int>(i) + 1;
    if (const auto* n = std::get_if<int64_t>(&values_[i]))
      statement.bind(at, *n);
    else
      statement.bind(at, std::string_view(std::get<std::string>(values_[i])));
  }
}

}  // namespace glean
