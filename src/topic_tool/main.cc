// quillory-topic: brings decks in as topics and takes topics out as decks.
#include <cstdio>
#include <new>

#include "topic_tool/tool.h"

int main(int argc, char** argv) {
  // Memory runs out in one place for every verb: unwinding to here removes
  // the temporaries of whatever was being written.
  try {
    return topic_tool::RunTool(argc, argv, stdout, stderr);
  } catch (const std::bad_alloc&) {
    std::fflush(stdout);
    std::fputs("quillory-topic: error: out of memory\n", stderr);
    return topic_tool::kExitError;
  }
}
