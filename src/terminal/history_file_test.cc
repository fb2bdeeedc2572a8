/*
 * Drives the history writer through its public entry points and compares the files and the
 * standard-error line it leaves. The file is opened only at the first Append after a Start, so
 * what it holds by then decides what is written ahead of that row. Start may run again within a
 * test; it replaces the former history.
 */
#include "terminal/history_file.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "console/answer_log.h"
#include "testing/temp_files.h"

namespace terminal {
namespace {

constexpr const char* kHeader =
    "time\tfolder\ttopic\tterm\ttries\tseconds\tdefinition\n";

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A history at `path` for the rows of this test; the log is taken out again
// when the test ends.
class HistoryTest : public ::testing::Test {
 protected:
  void Start() {
    setenv("QUILLORY_HISTORY", path.c_str(), 1);
    StartHistory();
    ASSERT_NE(console::CurrentAnswerLog(), nullptr);
  }
  void Append(const std::string& row) {
    console::CurrentAnswerLog()->Append(row);
  }
  void TearDown() override {
    console::InstallAnswerLog(nullptr);
    unsetenv("QUILLORY_HISTORY");
  }

  testing_fakes::TempFolder folder;
  // Built from folder, so it must stay declared after it.
  std::string path = folder.Path() + "/history.tsv";
};

TEST_F(HistoryTest, ARowIsNeverGluedOntoALastRowWithoutItsLineEnd) {
  // The open checks size and last byte: an empty file gets the header, a last row "a" gets its
  // line end first, and "a\n" gets nothing ahead of the new row.
  struct {
    std::string before, after;
  } kCases[] = {
      {"", std::string(kHeader) + "r\n"},
      {std::string(kHeader) + "a", std::string(kHeader) + "a\nr\n"},
      {std::string(kHeader) + "a\n", std::string(kHeader) + "a\nr\n"},
  };
  for (const auto& c : kCases) {
    folder.Write("history.tsv", c.before);
    Start();
    Append("r\n");
    EXPECT_EQ(FileText(path), c.after) << c.before;
  }
}

TEST_F(HistoryTest, ANewHistoryHasOneHeaderWhenTwoProgramsStartItAtOnce) {
  for (int round = 0; round < 40; ++round) {
    unlink(path.c_str());
    int gun[2];
    ASSERT_EQ(pipe(gun), 0);
    pid_t children[2];
    for (pid_t& child : children) {
      child = fork();
      if (child == 0) {
        // The read returns 0 only once every write end is closed; a child keeping its own copy
        // would wait forever.
        close(gun[1]);
        char go;
        if (read(gun[0], &go, 1) != 0) _exit(2);
        Start();
        Append("row " + std::to_string(getpid()) + "\n");
        _exit(0);
      }
    }
    close(gun[0]);
    close(gun[1]);  // both start now
    for (pid_t child : children) {
      int status = 0;
      waitpid(child, &status, 0);
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::string text = FileText(path);
    ASSERT_TRUE(text.starts_with(kHeader)) << text;
    EXPECT_EQ(text.find(kHeader, 1), std::string::npos) << text;
    // One line end from the header and one from each child's row: 1 + 2 = 3.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3) << text;
  }
}

TEST_F(HistoryTest, RowsStopWithAWordWhenTheFileIsRemovedOrReplaced) {
  for (bool replaced : {false, true}) {
    unlink(path.c_str());
    Start();
    Append("first\n");
    if (replaced) {
      folder.Write("other.tsv", kHeader);
      // The rename takes the old file's last link just as unlink does, so the open descriptor
      // shows a link count of 0 either way.
      ASSERT_EQ(rename((folder.Path() + "/other.tsv").c_str(), path.c_str()),
                0);
    } else {
      ASSERT_EQ(unlink(path.c_str()), 0);
    }
    Append("second\n");
    // The row before has set the error, so this one is only counted: 2 lost.
    Append("third\n");
    ::testing::internal::CaptureStderr();
    ReportHistory();
    std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("(2 rows lost): it was removed or replaced while the "
                        "program ran"),
              std::string::npos)
        << said;
    if (replaced) {
      EXPECT_EQ(FileText(path), kHeader);
    }
  }
}

}  // namespace
}  // namespace terminal
