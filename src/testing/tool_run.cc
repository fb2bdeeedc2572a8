// The tool's top level on temporary files instead of the standard streams.
#include "testing/tool_run.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "topic_tool/tool.h"

namespace testing_fakes {
namespace {

std::string TakeAll(std::FILE* file) {
  std::string text;
  // Writing left the position at the end, and a stream needs repositioning between writing and
  // reading.
  std::rewind(file);
  char block[4096];
  std::size_t got = 0;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0)
    text.append(block, got);
  // Closing a tmpfile deletes it, so each file can be taken only once.
  std::fclose(file);
  return text;
}

}  // namespace

ToolRun RunTopicTool(const std::vector<std::string>& words) {
  std::vector<std::string> line = {"quillory-topic"};
  line.insert(line.end(), words.begin(), words.end());
  std::vector<char*> argv;
  // The pointers lead into the strings of `line`, so they are taken once all words are in; a later
  // insertion could move them.
  for (std::string& word : line) argv.push_back(word.data());
  // The closing null is not counted: two words give a count of 3, with argv[3] null.
  argv.push_back(nullptr);
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  ToolRun run;
  run.status =
      topic_tool::RunTool(static_cast<int>(line.size()), argv.data(), out, err);
  run.out = TakeAll(out);
  run.err = TakeAll(err);
  return run;
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)),
                     std::istreambuf_iterator<char>());
}

}  // namespace testing_fakes
