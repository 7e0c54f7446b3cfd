// The detail line against its printf format, over records of every length
// (empty fields, full fields, blanked fields) and bytes that must be shown as
// '?' in a display file.
#include "processor/detail_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "common/page_look/line_builder.h"
#include "tests/support/xorshift.h"

namespace glean {
namespace {

struct Random {
  XorShift next{12345};
  // Up to `max` bytes, sometimes exactly `max`, now and then a byte to mask.
  std::string text(size_t max) {
    const size_t n = next() % 4 == 0 ? max : next() % (max + 1);
    std::string t;
    for (size_t i = 0; i < n; ++i) {
      const uint64_t k = next() % 40;
      t += k == 0   ? '@'
           : k == 1 ? '\x1b'
           : k == 2 ? '\x7f'
           : k == 3 ? '\xdb'
           : k < 8  ? ' '
                    : char('A' + k);
    }
    return t;
  }
};

std::string shown(std::string text) {
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == '@') c = '?';
  return text;
}

TEST(DetailLineTest, EqualsItsPrintfFormat) {
  Random random;
  for (int i = 0; i < 20000; ++i) {
    TransferRecord r;
    // Earlier, longer values leave bytes behind the terminator of each slot.
    r.first_name.set("XXXXXXXXXXXXXXXXXXXX");
    r.protocol.set("YYYYYYYYYYYYYYYYYYYY");
    r.first_name.set(random.text(15));
    r.last_name.set(random.text(25));
    r.file_name.set(random.text(12));
    r.direction.set(random.text(1));
    r.cps.set(random.text(5));
    r.protocol.set(random.text(15));
    r.connect_speed.set(random.text(9));
    r.security.set(random.text(24));
    if (random.next() % 10 == 0) blank_transfer_record(r);
    const std::string colour = random.next() % 5 == 0 ? "@0F" : "@0F@";
    const std::string node = random.next() % 5 == 0 ? "7" : "001";

    char expected[600];
    const std::string leech =
        std::string(r.first_name.view()) + " " + std::string(r.last_name.view());
    std::snprintf(
        expected, sizeof expected, "%-4s   %-20s%-12s %1s %5s %-14s %-5s %-10s %-3s@07@",
        colour.c_str(), shown(leech).c_str(), shown(std::string(r.file_name.view())).c_str(),
        shown(std::string(r.direction.view())).c_str(), shown(std::string(r.cps.view())).c_str(),
        shown(std::string(r.protocol.view())).c_str(),
        shown(std::string(r.connect_speed.view())).c_str(),
        shown(std::string(r.security.view())).c_str(), node.c_str());
    char line[kDetailLineRoom];
    const size_t size = format_detail_line(r, colour, node, line);
    ASSERT_EQ(std::string(line, size), expected) << i;
  }
}

// The other display files built from log values (the leader boards) mask the
// same bytes through LineBuilder.
TEST(LineBuilderTest, ShownValuesMaskWhatActsInADisplayFile) {
  LineBuilder line;
  line.add("@0F@").left(std::string("J\x1b[2J@\r\a\x7f\x82\xdbo", 12), 14, /*shown=*/true).add('|');
  EXPECT_EQ(std::string(line.view()), "@0F@J?[2J????\x82\xdbo  |");
}

}  // namespace
}  // namespace glean
