// Running quillory-topic's command line inside a test, with what it prints.
#pragma once

#include <string>
#include <vector>

namespace testing_fakes {

struct ToolRun {
  int status = 0;
  std::string out;
  std::string err;
};

// Runs `quillory-topic WORDS...` in the current directory.
ToolRun RunTopicTool(const std::vector<std::string>& words);

// The whole file at `path` ("" when it does not exist).
std::string FileBytes(const std::string& path);

}  // namespace testing_fakes
