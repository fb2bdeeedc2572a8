// Temporary files for tests and benchmarks. A failure here is the test
// machine's, so it aborts with the system's message.
#include "testing/temp_files.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <sys/mman.h>
#include <unistd.h>

namespace testing_fakes {
namespace {

[[noreturn]] void Fail(const char* what) {
  std::perror(what);
  std::abort();
}

}  // namespace

int MemoryFileDescriptor(std::string_view bytes) {
  int fd = memfd_create("quillory-test", MFD_CLOEXEC);
  if (fd < 0) Fail("memfd_create");
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote <= 0) Fail("write");
    done += static_cast<std::size_t>(wrote);
  }
  if (lseek(fd, 0, SEEK_SET) != 0) Fail("lseek");
  return fd;
}

TempFolder::TempFolder() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "quillory.XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) Fail("mkdtemp");
  path = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

void TempFolder::Write(std::string_view relative,
                       std::string_view bytes) const {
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
  previous = std::filesystem::current_path().string();
  if (chdir(folder.c_str()) != 0) Fail("chdir");
}

InFolder::~InFolder() {
  if (chdir(previous.c_str()) != 0) Fail("chdir");
}

}  // namespace testing_fakes
