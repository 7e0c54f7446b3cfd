/*
 * Checks how a Failure is put into words and how Result and Status hold either success or a
 * Failure. The first test compares message() for failures with different parts left out; half()
 * gives the second one a value for 8 and a failure for 7, and ok() is tested before the content is
 * read.
 */
#include "common/failure/failure.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace glean {
namespace {

TEST(FailureTest, MessageHasEachPartThatIsThere) {
  const std::string no_space = std::strerror(ENOSPC);
  struct Case {
    Failure failure;
    std::string message;
  } const cases[] = {
      {{"glean.db", "cannot write", ENOSPC, ""}, "glean.db: cannot write: " + no_space},
      {{"C:WC30", "is a drive-relative path", 0, "quote the path"},
       "C:WC30: is a drive-relative path (quote the path)"},
      {{"", "no node records here", 0, ""}, "no node records here"},
      {{"", "", ENOSPC, ""}, no_space},
      {{"x", "", 0, "fix it"}, "x (fix it)"},
      {{"", "", 0, "fix it"}, "(fix it)"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.failure.message(), c.message);
}

Result<int> half(int n) {
  if (n % 2) return Failure{"", "odd", 0, ""};
  return n / 2;
}

TEST(FailureTest, ResultHoldsTheValueOrTheFailure) {
  const Result<int> good = half(8);
  ASSERT_TRUE(good.ok());
  EXPECT_EQ(good.value(), 4);
  const Result<int> bad = half(7);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.failure().what, "odd");
  const Status done;
  EXPECT_TRUE(done.ok());
  const Status failed = Failure{"f", "gone", ENOENT, ""};
  EXPECT_FALSE(failed.ok());
  EXPECT_EQ(failed.failure().error, ENOENT);
}

}  // namespace
}  // namespace glean
