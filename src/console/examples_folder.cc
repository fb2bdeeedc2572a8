// The program learns whether it runs installed from where its executable
// is: the build names the folder it installs it in.
#include "console/examples_folder.h"

#include <cstddef>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

// Where the build installs the program and the examples, and where the tree
// it was built from keeps them; CMake says so.
#ifndef QUILLORY_BIN_DIR
#define QUILLORY_BIN_DIR "/usr/local/bin"
#endif
#ifndef QUILLORY_EXAMPLES_DIR
#define QUILLORY_EXAMPLES_DIR "/usr/local/share/quillory/examples"
#endif
#ifndef QUILLORY_TREE_EXAMPLES_DIR
#define QUILLORY_TREE_EXAMPLES_DIR QUILLORY_EXAMPLES_DIR
#endif

namespace console {
namespace {

// The folder of the running executable, or "" when the system does not say.
std::string ExecutableFolder() {
  char path[4096];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path);
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof path) return {};
  std::string folder(path, static_cast<std::size_t>(length));
  return folder.substr(0, folder.rfind('/'));
}

}  // namespace

std::string ExamplesFolder() {
  if (ExecutableFolder() == QUILLORY_BIN_DIR) return QUILLORY_EXAMPLES_DIR;
  struct stat info = {};
  bool tree =
      stat(QUILLORY_TREE_EXAMPLES_DIR, &info) == 0 && S_ISDIR(info.st_mode);
  return tree ? QUILLORY_TREE_EXAMPLES_DIR : QUILLORY_EXAMPLES_DIR;
}

}  // namespace console
