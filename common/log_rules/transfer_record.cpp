/*
 * Overwrites a record's values with blanks in place: a five-character cps becomes five blanks, not
 * an empty text.
 */
#include "common/log_rules/transfer_record.h"

namespace glean {

void blank_transfer_record(TransferRecord& r) {
  r.first_name.blank();
  r.last_name.blank();
  r.file_name.blank();
  r.signon_tail.blank();
  r.mnp.blank();
  r.emulation.blank();
  r.direction.blank();
  r.cps.blank();
  r.protocol.blank();
  r.connect_speed.blank();
  r.security.blank();
}

}  // namespace glean
