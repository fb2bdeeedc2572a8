// Temporary files for tests and benchmarks. A failure here is the test
// machine's, so it aborts with the system's message.
#include "testing/temp_files.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace testing_fakes {
namespace {

// perror reads errno, so call this right after the failing call, before anything else can change
// it.
[[noreturn]] void Fail(const char* what) {
  std::perror(what);
  std::abort();
}

}  // namespace

TempFolder::TempFolder() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "quillory.XXXXXX").string();
  // mkdtemp replaces the X's in place, so `pattern` then holds the real folder's name.
  if (mkdtemp(pattern.data()) == nullptr) Fail("mkdtemp");
  path = pattern;
}

TempFolder::~TempFolder() {
  // With an error code remove_all reports failure without throwing, which a destructor must not
  // do.
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

void TempFolder::Write(std::string_view relative,
                       std::string_view bytes) const {
  // `relative` must not start with "/": an absolute right-hand path would replace the folder's.
  std::filesystem::path file = std::filesystem::path(path) / relative;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) Fail(file.c_str());
}

void TempFolder::MakeFolder(std::string_view relative) const {
  std::filesystem::create_directories(std::filesystem::path(path) / relative);
}

InFolder::InFolder(const std::string& folder) {
  // The absolute path is saved before the move, so the way back works even when `folder` is
  // relative. Nested objects must end in reverse order.
  previous = std::filesystem::current_path().string();
  if (chdir(folder.c_str()) != 0) Fail("chdir");
}

InFolder::~InFolder() {
  if (chdir(previous.c_str()) != 0) Fail("chdir");
}

}  // namespace testing_fakes
