/*
 * Converts a record to an array of strings and back, with one field order shared by both
 * functions, so index i means the same field in each.
 */
#pragma once
// A TransferRecord as its eleven texts, for comparisons in tests.
#include <array>
#include <ostream>
#include <string>

#include "common/log_rules/transfer_record.h"

namespace glean {

using RecordTexts = std::array<std::string, 11>;

// Each view is copied into its own string, so the result does not depend on the record afterwards.
inline RecordTexts texts(const TransferRecord& r) {
  return {std::string(r.first_name.view()), std::string(r.last_name.view()),
          std::string(r.file_name.view()),  std::string(r.signon_tail.view()),
          std::string(r.mnp.view()),        std::string(r.emulation.view()),
          std::string(r.direction.view()),  std::string(r.cps.view()),
          std::string(r.protocol.view()),   std::string(r.connect_speed.view()),
          std::string(r.security.view())};
}

// The inverse of texts(): t[0] is the first name, t[7] the cps, t[10] the security. A new field
// needs the same place in both functions.
inline TransferRecord record_of(const RecordTexts& t) {
  TransferRecord r;
  r.first_name.set(t[0]);
  r.last_name.set(t[1]);
  r.file_name.set(t[2]);
  r.signon_tail.set(t[3]);
  r.mnp.set(t[4]);
  r.emulation.set(t[5]);
  r.direction.set(t[6]);
  r.cps.set(t[7]);
  r.protocol.set(t[8]);
  r.connect_speed.set(t[9]);
  r.security.set(t[10]);
  return r;
}

}  // namespace glean
