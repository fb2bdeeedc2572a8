// quillory-topic: brings decks in as topics and takes topics out as decks.
#include <cstdio>
#include <new>

#include <malloc.h>

#include "topic_tool/tool.h"

int main(int argc, char** argv) {
  // A verb's tables of megabytes are made and freed one after another: each
  // in pages of its own, given back when it is freed. Left to itself, the
  // allocator moves every later table under the size of one freed into its
  // heap, whose pages it keeps.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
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
