// SPDX-License-Identifier: LGPL-2.1-or-later
// A writer's hold on its just-made temporary file waits for a clean-up that holds the file
// only so long: one that is stopped while it holds it (SIGSTOP, a debugger) does not stall
// the writer, who makes another file.
#include <errno.h>
#include <fcntl.h>

#include "base/atomic_rewrite.h"
#include "base/unique_fd.h"
#include "harness/harness.h"

namespace kovaha::test {
namespace {

class TemporaryHoldTest : public SandboxTest {};

TEST_F(TemporaryHoldTest, ACleanupThatHoldsTheFileAndGoesNoFurtherDoesNotStallTheWriter) {
  WriteFile("/tmp/made.XXXXXX", "", 0600);
  const std::string made = Path("/tmp/made.XXXXXX");
  // The clean-up's hold, through an opening of its own, as RemoveLeftTemporaries takes it.
  UniqueFd cleanup(open(made.c_str(), O_RDWR | O_CLOEXEC));
  ASSERT_TRUE(cleanup.valid());
  struct flock whole = {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  ASSERT_EQ(0, fcntl(cleanup.get(), F_OFD_SETLK, &whole));

  UniqueFd writer(open(made.c_str(), O_RDWR | O_CLOEXEC));
  ASSERT_TRUE(writer.valid());
  errno = 0;
  EXPECT_FALSE(HoldTemporary(writer.get()));
  EXPECT_EQ(ETIMEDOUT, errno);

  cleanup.reset();  // the clean-up went on: the file is the writer's to hold
  EXPECT_TRUE(HoldTemporary(writer.get()));
}

}  // namespace
}  // namespace kovaha::test
