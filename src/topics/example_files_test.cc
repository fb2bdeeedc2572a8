// The example data files hold exactly the records their counts announce, so
// no comma in an unquoted field has split it in two.
#include <string>

#include <gtest/gtest.h>

#include "testing/fake_console.h"
#include "testing/temp_files.h"
#include "topics/data_file.h"

namespace topics {
namespace {

// Reads the count and that many pairs of text fields; then the file must
// be at its end.
int ReadWhole(const std::string& name) {
  DataFile file;
  OpenDataFile(file, name);
  int count = ReadIntegerField(file);
  for (int i = 0; i < 2 * count; ++i) {
    EXPECT_FALSE(ReadTextField(file).empty()) << name << " field " << i + 1;
  }
  console::ProgramEnd end =
      testing_fakes::RunUntilEnd([&] { ReadTextField(file); });
  EXPECT_EQ(end.errorNumber, console::kInputPastEndOfFile) << name;
  CloseDataFile(file);
  return count;
}

TEST(ExampleFiles, HoldExactlyTheirRecords) {
  testing_fakes::InFolder in(QUILLORY_SOURCE_DIR "/examples");
  int topicCount = ReadWhole(".\\DATLOC.DAT");
  EXPECT_GE(topicCount, 4);
  DataFile list;
  OpenDataFile(list, ".\\DATLOC.DAT");
  ReadIntegerField(list);
  for (int i = 1; i <= topicCount; ++i) {
    ReadTextField(list);
    EXPECT_GE(ReadWhole(".\\" + ReadTextField(list)), 4) << "topic " << i;
  }
  CloseDataFile(list);
}

}  // namespace
}  // namespace topics
