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

// A `connection` line: sets `mnp` and `emulation` only.
void parse_connection(std::string_view line, TransferRecord& record);

}  // namespace glean
