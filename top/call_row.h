#pragma once
// A call as the store holds it: one sign-on line of a node's log, with the
// transfers that follow it on that node up to the next sign-on counted in.
#include <cstdint>
#include <optional>
#include <string_view>

#include "common/dos/fixed_text.h"
#include "common/log_rules/transfer_record.h"
#include "top/caller_state.h"
#include "top/civil_date.h"

namespace glean {

struct CallRow {
  int64_t line = 0, byte_offset = 0;
  std::optional<Day> date;     // the sign-on's date, or the last one before it
  int32_t time = -1;           // HH * 100 + MM of the line; -1: none, or one past 23:59
  bool time_past_day = false;  // the line's time was past 23:59 (it is stored as none)
  // The record as the sign-on line left it: names, security, connect speed.
  TransferRecord record;
  FieldText<49> place;  // the text between the name and '[', without outer blanks
  bool local = false;
  int64_t downloads = 0, uploads = 0;
  // Set before it is stored (TransferNumbers::take_call): the run's numbers
  // of the caller and of the texts, and whether the caller is a SysOp.
  uint32_t caller_ref = 0, place_ref = 0, security_ref = 0, speed_ref = 0;
  bool sysop = false;

  std::string_view first_name() const { return strip_trailing_blanks(record.first_name.view()); }
  std::string_view last_name() const { return strip_trailing_blanks(record.last_name.view()); }
  std::string_view security() const { return strip_trailing_blanks(record.security.view()); }
  std::string_view connect_speed() const;
};

// Fills `row` with the call whose sign-on line `line` the record in `state`
// has just taken.
void fill_call_row(CallRow& row, const CallerState& state, std::string_view line);

// A call's key in the store's order: day and time (-1 for none).
int64_t call_day(const CallRow& row);

}  // namespace glean
