#include "topics/file_bytes.h"

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "testing/temp_files.h"

namespace topics {
namespace {

TEST(ReadFileBytes, ReadsAnOrdinaryFileFromWhereItStands) {
  struct {
    std::string bytes;
    off_t from;
  } kCases[] = {{"", 0}, {"abc", 0}, {"abc", 2}, {std::string(200000, 'x'), 7}};
  for (const auto& c : kCases) {
    testing_fakes::TempFolder dir;
    dir.Write("F.DAT", c.bytes);
    std::string path = dir.Path() + "/F.DAT";
    int fd = open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(lseek(fd, c.from, SEEK_SET), c.from);
    FileBytes bytes;
    EXPECT_TRUE(ReadFileBytes(fd, bytes));
    EXPECT_EQ(bytes.View(), std::string_view(c.bytes).substr(c.from));
    EXPECT_FALSE(bytes.changed);
    close(fd);
  }
}

// A file read into the room of one read before: into that same buffer
// where it fits, into one of its own where it does not, its bytes either
// way and none of the first file's after them.
TEST(ReadFileBytes, ReadsIntoTheRoomItHoldsWhereTheFileFits) {
  struct {
    std::size_t first, second;
    bool sameRoom;
  } kCases[] = {{1000, 1000, true}, {5000, 10, true}, {10, 0, true},
                {10, 5000, false},  {0, 1, false},    {0, 2, false},
                {1, 1, true}};
  for (const auto& c : kCases) {
    testing_fakes::TempFolder dir;
    dir.Write("A.DAT", std::string(c.first, 'a'));
    dir.Write("B.DAT", std::string(c.second, 'b'));
    FileBytes bytes;
    for (const char* name : {"/A.DAT", "/B.DAT"}) {
      int fd = open((dir.Path() + name).c_str(), O_RDONLY);
      ASSERT_GE(fd, 0);
      const char* before = bytes.data.get();
      EXPECT_TRUE(ReadFileBytes(fd, bytes));
      close(fd);
      // (A new room may be where the old one was, once that is freed.)
      if (before != nullptr && c.sameRoom) {
        EXPECT_EQ(bytes.data.get(), before) << c.first;
      }
    }
    EXPECT_EQ(bytes.View(), std::string(c.second, 'b')) << c.first;
    EXPECT_FALSE(bytes.changed);
    EXPECT_GE(bytes.room, c.second + 1);
  }
}

TEST(ReadFileBytes, ReadsAPipeOfAnyLength) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  std::string sent(100000, 'p');
  pid_t child = fork();
  if (child == 0) {
    close(ends[0]);
    std::size_t at = 0;
    while (at < sent.size()) {
      ssize_t n = write(ends[1], sent.data() + at, sent.size() - at);
      if (n <= 0) _exit(1);
      at += static_cast<std::size_t>(n);
    }
    _exit(0);
  }
  close(ends[1]);
  FileBytes bytes;
  EXPECT_TRUE(ReadFileBytes(ends[0], bytes));
  EXPECT_EQ(bytes.View(), sent);
  EXPECT_FALSE(bytes.changed);
  close(ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
}

TEST(ReadFileBytes, AFailedReadSaysWhy) {
  testing_fakes::TempFolder dir;
  int fd = open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  FileBytes bytes;
  EXPECT_FALSE(ReadFileBytes(fd, bytes));
  EXPECT_EQ(bytes.systemError, EISDIR);
  close(fd);
}

}  // namespace
}  // namespace topics
