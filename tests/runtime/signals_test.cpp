/*
 * Checks that after ignore_sigpipe, which returns false on both calls, a write to a pipe whose
 * read end is closed fails with EPIPE instead of ending the process.
 */
#include "vantory/runtime/signals.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>

namespace vantory::runtime {
namespace {

TEST(IgnoreSigpipe, AWriteToAClosedPipeFailsInsteadOfKillingTheProcess) {
  EXPECT_FALSE(ignore_sigpipe());
  EXPECT_FALSE(ignore_sigpipe());  // harmless the second time
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  close(ends[0]);
  char byte = 'x';
  errno = 0;
  EXPECT_EQ(write(ends[1], &byte, 1), -1);
  EXPECT_EQ(errno, EPIPE);
  close(ends[1]);
}

}  // namespace
}  // namespace vantory::runtime
