/*
 * Overwrites the text in each field of a transfer record with spaces, in place.
 */
#include "processor/transfer_record.h"

#include <cstring>

namespace glean {
namespace {

template <size_t N>
void blank(char (&field)[N]) {
  // Stopping at N - 1 spares a terminator in the last byte; empty fields stay empty.
  std::memset(field, ' ', strnlen(field, N - 1));
}

}  // namespace

void blank_transfer_record(TransferRecord& r) {
  blank(r.first_name);
  blank(r.last_name);
  blank(r.file_name);
  blank(r.signon_tail);
  blank(r.mnp);
  blank(r.emulation);
  blank(r.direction);
  blank(r.cps);
  blank(r.protocol);
  blank(r.connect_speed);
  blank(r.security);
}

}  // namespace glean
