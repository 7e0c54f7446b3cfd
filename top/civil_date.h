#pragma once
// Calendar dates as day numbers (days since 1970-01-01), so periods are plain
// ranges. The board writes MM/DD/YY or MM-DD-YY with a two-digit year: 80-99
// are 19xx, 00-79 are 20xx.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace glean {

using Day = int32_t;

struct CivilDate {
  int year, month, day;
};

Day day_from_civil(CivilDate date);
CivilDate civil_from_day(Day day);

// A real calendar date (month 1-12, the day within its month)?
bool valid_date(CivilDate date);

// 1980-2079 from a two-digit year.
int full_year(int two_digit_year);

// Whether `line` holds a '-' or a '/' with the same byte three places on, as
// the two separators of MM?DD?YY are: most log lines hold no such pair (a
// "Zmodem/MobyTurbo" or "Xmodem-1K" has one separator only), and a look at
// every line of a log costs little inline.
inline bool may_hold_board_date(std::string_view line) {
#if defined(__SSE2__)
  if (line.size() >= 16) {
    const __m128i dash = _mm_set1_epi8('-'), slash = _mm_set1_epi8('/');
    // Steps of 13 bytes: each pair lies whole within one of the 16-byte looks.
    for (size_t i = 0;; i += 13) {
      if (i + 16 > line.size()) i = line.size() - 16;
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line.data() + i));
      const unsigned d = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, dash)));
      const unsigned s = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, slash)));
      if ((d & (d >> 3)) | (s & (s >> 3))) return true;
      if (i + 16 == line.size()) return false;
    }
  }
#endif
  for (size_t i = 0; i + 3 < line.size(); ++i)
    if ((line[i] == '-' || line[i] == '/') && line[i + 3] == line[i]) return true;
  return false;
}

// The last board date (MM/DD/YY or MM-DD-YY, the same separator twice, no
// digit right before or after) in `line`; nothing when there is none.
std::optional<Day> find_board_date(std::string_view line);

// A date on a command line: YYYY-MM-DD, or the board's MM/DD/YY or MM-DD-YY.
std::optional<Day> parse_date_argument(std::string_view text);

// "YYYY-MM-DD" and the board's "MM/DD/YY".
std::string iso_date(Day day);
// The same into `out` (room for 10), without printf: the length written.
size_t format_iso_date(Day day, char* out);
std::string board_date(Day day);
// The time now, UTC, YYYY-MM-DDTHH:MM:SSZ (when a run began or ended).
std::string utc_now();

// Today in local time.
Day local_today();
// The local time now as "HH:MM".
std::string local_time_of_day();

}  // namespace glean
