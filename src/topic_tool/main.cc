// quillory-topic: brings decks in as topics and takes topics out as decks.
#include <cstdio>

#include "topic_tool/tool.h"

int main(int argc, char** argv) {
  return topic_tool::RunTool(argc, argv, stdout, stderr);
}
