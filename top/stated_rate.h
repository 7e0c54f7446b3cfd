#pragma once
// The rate a transfer line states of itself, as gleantop stores it: the
// number between the '=' and the ')' of the rate after the file name
// ("(CPS = 1650)"), for downloads and uploads alike. A line without one
// states none; nothing is carried over from the transfer before, and an
// upload's rate is never the caller's connect speed (the import file keeps
// both, as its format has them). A local transfer ("downloaded locally")
// has no rate: the log rules' "9999" is a mark.
#include <string_view>

namespace glean {

// The rate's text from the first character that is not a blank after the
// '=' ("12345" of "(CPS = 12345)"); empty when the line states none. Only
// what follows the file name's ']' is looked at: the file name is the
// caller's.
std::string_view stated_rate(std::string_view line);

}  // namespace glean
