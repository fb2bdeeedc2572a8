// A file given up after a failed write says why once, and no later step on
// it says anything else.
#include "topic_tool/writing/atomic_file.h"

#include <string>

#include <gtest/gtest.h>

#include "testing/temp_files.h"

namespace topic_tool {
namespace {

TEST(PendingFile, ARestartAfterTheFileWasGivenUpKeepsTheReason) {
  testing_fakes::TempFolder folder;
  PendingFile pending;
  std::string error;
  ASSERT_TRUE(StartPending(WriteGuard{}, WriteRole::TopicFile,
                           folder.Path() + "/T.DAT", pending, &error))
      << error;
  ASSERT_TRUE(AppendPending(pending, "4\r\n", &error)) << error;
  // As a write that failed leaves it.
  error = "T.DAT: No space left on device";
  DiscardPending(pending);
  EXPECT_FALSE(RestartPending(pending, &error));
  EXPECT_EQ(error, "T.DAT: No space left on device");
}

}  // namespace
}  // namespace topic_tool
