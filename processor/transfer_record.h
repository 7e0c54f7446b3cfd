#pragma once
// What the processor knows of the current caller and transfer: eleven
// fixed-width text fields, each holding at most its width - 1 characters.
#include <string_view>

#include "common/fixed_text.h"

namespace glean {

struct TransferRecord {
  char first_name[16] = {};
  char last_name[26] = {};
  char file_name[13] = {};
  char signon_tail[9] = {};
  char mnp[2] = {};
  char emulation[2] = {};
  char direction[2] = {};
  char cps[6] = {};
  char protocol[16] = {};
  char connect_speed[10] = {};
  char security[25] = {};
};

// Every character of every field becomes a blank; each field keeps its length.
void blank_transfer_record(TransferRecord& record);

}  // namespace glean
