/*
 * Tests the write guard and the following of links on files in a temporary folder. One test reads
 * a topic list, then builds a guard for each row of a table and compares whether a reason came
 * back with what the row expects. The other compares the path and the message for chained,
 * dangling and plain paths.
 */
#include "topic_tool/writing/write_guard.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "testing/temp_files.h"

namespace topic_tool {
namespace {

// Every verb's write asks the guard; these are the writes it must refuse
// whatever the verb, and the ones it must let through.
TEST(WriteGuard, RefusesTheListListedTopicsAndSources) {
  testing_fakes::TempFolder folder;
  testing_fakes::InFolder in(folder.Path());
  // Topic 1 names A.DAT while the file is a.dat, and topic 2's B.DAT does not exist.
  folder.Write("DATLOC.DAT", "2\r\nA\r\nA.DAT\r\nB\r\nB.DAT\r\n");
  folder.Write("a.dat", "1\r\nx\r\ny\r\n");
  folder.Write("deck.tsv", "x\ty\n");
  // The list does not name LINK.DAT, so its row is refused only when the guard recognises a.dat
  // behind the link.
  std::filesystem::create_symlink("a.dat", folder.Path() + "/LINK.DAT");
  TopicFolder topics;
  Diagnostics diagnostics;
  ASSERT_TRUE(ReadTopicFolder(topics, diagnostics));
  const std::string here = folder.Path() + "/";
  const struct {
    const char* path;
    WriteRole role;
    int replacing;
    bool refused;
  } kCases[] = {
      {"DATLOC.DAT", WriteRole::TopicList, 0, false},
      {"datloc.dat", WriteRole::TopicFile, 0, true},
      {"NEW.DAT", WriteRole::TopicList, 0, true},
      {"NEW.DAT", WriteRole::TopicFile, 0, false},
      {"a.dat", WriteRole::TopicFile, 0, true},
      {"a.dat", WriteRole::TopicFile, 1, false},
      {"LINK.DAT", WriteRole::TopicFile, 0, true},
      {"B.DAT", WriteRole::TopicFile, 0, true},  // listed, not there yet
      {"B.DAT", WriteRole::TopicFile, 2, false},
      {"deck.tsv", WriteRole::TopicFile, 0, true},
  };
  for (const auto& c : kCases) {
    // The source is given by bare name but checked below with the folder in front; both must count
    // as one file.
    WriteGuard guard = GuardFor(topics, c.replacing, {"deck.tsv"});
    EXPECT_EQ(!RefusedWrite(guard, c.role, here + c.path).empty(), c.refused)
        << c.path << " replacing " << c.replacing;
  }
}

TEST(WriteGuard, FollowsLinksToTheirEnd) {
  testing_fakes::TempFolder folder;
  folder.MakeFolder("sub");
  folder.Write("sub/REAL.DAT", "1\r\nx\r\ny\r\n");
  std::filesystem::create_symlink("sub/REAL.DAT", folder.Path() + "/ONE.DAT");
  std::filesystem::create_symlink("ONE.DAT", folder.Path() + "/TWO.DAT");
  std::filesystem::create_symlink("gone/NONE.DAT", folder.Path() + "/BAD.DAT");
  std::string said;
  EXPECT_EQ(FollowLinks(folder.Path() + "/TWO.DAT", &said),
            folder.Path() + "/sub/REAL.DAT");
  EXPECT_EQ(said,
            "a link: its target " + folder.Path() + "/sub/REAL.DAT is written");
  EXPECT_EQ(FollowLinks(folder.Path() + "/BAD.DAT", &said),
            folder.Path() + "/gone/NONE.DAT");
  EXPECT_EQ(said, "a link to " + folder.Path() +
                      "/gone/NONE.DAT, which does not exist; it is made there");
  // A path that is no link leaves `said` untouched, so the previous message would otherwise still
  // stand here.
  said.clear();
  EXPECT_EQ(FollowLinks(folder.Path() + "/sub/REAL.DAT", &said),
            folder.Path() + "/sub/REAL.DAT");
  EXPECT_EQ(said, "");
}

}  // namespace
}  // namespace topic_tool
