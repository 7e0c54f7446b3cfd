#pragma once
// Sign-on and connection lines: they start and feed the current record.
#include <string_view>

#include "common/log_rules/echo_format.h"
#include "common/log_rules/transfer_record.h"

namespace glean {

// The echo of a sign-on, with the caller's first and last name.
constexpr EchoFormat kSignOnEcho{"", " ", " Signed on\n"};

enum class SignOn {
  named,          // caller fields set: echo "%s %s Signed on\n"
  speed_only,     // no '[' in columns 0-79: only the connect speed was set
  unknown_speed,  // neither "00 " nor "locally": the run must end
};

// A `sign_on` line: blanks the record, then takes the connect speed, the
// security text, the caller's names and the sign-on tail. Values are cut to
// their fields; a marker that is missing gives an empty value.
SignOn parse_sign_on(std::string_view line, TransferRecord& record);

// The text of a `sign_on` line between the caller's last name and the '['
// of the security text (the caller's place, as "from Tampa, FL"), without
// blanks at either end; empty when the line has no such text or no '[' in
// columns 0-79. The record is not touched: gleanrol keeps no place.
std::string_view sign_on_place(std::string_view line);

// A `connection` line: sets `mnp` and `emulation` only.
void parse_connection(std::string_view line, TransferRecord& record);

}  // namespace glean
