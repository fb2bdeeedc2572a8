// The quillory-topic command: its verbs, their options, and its top level.
#pragma once

#include <cstdio>

namespace topic_tool {

// Runs the command line `argv` (argv[0] the program). Returns the exit
// status: 0 done, 1 failed, 2 a usage error.
int RunTool(int argc, char** argv, std::FILE* out, std::FILE* err);

}  // namespace topic_tool
