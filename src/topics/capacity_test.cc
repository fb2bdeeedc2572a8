// How large a topic may be: every 16-bit count makes its tables, and a topic
// that does not fit in memory ends with the program's own error.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "console/program_end.h"
#include "testing/temp_files.h"
#include "topics/data_file.h"
#include "topics/table.h"
#include "topics/term_table.h"

namespace topics {
namespace {

TEST(Capacity, LargestCountLoads) {
  std::string bytes = std::to_string(kMostRecords) + "\r\n";
  for (int i = 1; i <= kMostRecords; ++i) {
    bytes += "t" + std::to_string(i) + ",d" + std::to_string(i) + "\r\n";
  }
  DataFile file;
  ReadFromBytes(file, bytes);
  std::int16_t termCount = ReadIntegerField(file);
  ASSERT_EQ(termCount, kMostRecords);
  termTable.terms = MakeViewTable(termCount);
  termTable.definitions = MakeViewTable(termCount);
  TermOrder order = MakeTable<std::int16_t>(termCount);
  LoadTerms(file, termCount);
  CloseDataFile(file);
  EXPECT_EQ(termTable.terms[32767], "t32767");
  EXPECT_EQ(termTable.definitions[32767], "d32767");
  EXPECT_EQ(order.Count(), 32767);
  termTable = TermTable{};
}

#ifndef QUILLORY_SANITIZED
// The sanitizers cannot start under a lowered address-space limit, so these
// run in the plain build only.

constexpr int kChunk = 64 * 1024;

// In a forked child: limits the address space, takes all of it in chunks,
// gives back `spareChunks` of them, runs `body` and exits with the error
// number it ended with (0 if it returned, 99 if it threw something else).
int ErrorInTightMemory(int spareChunks, void (*body)()) {
  pid_t child = fork();
  if (child == 0) {
    rlimit limit{.rlim_cur = 0, .rlim_max = RLIM_INFINITY};
    long pages = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr || std::fscanf(statm, "%ld", &pages) != 1) _exit(98);
    std::fclose(statm);
    limit.rlim_cur =
        static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (64 << 20);
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(97);
    std::vector<void*> taken;
    taken.reserve(4096);
    while (taken.size() < taken.capacity()) {
      void* chunk = std::malloc(kChunk);
      if (chunk == nullptr) break;
      taken.push_back(chunk);
    }
    if (taken.size() == taken.capacity()) _exit(96);  // the limit did not hold
    for (int i = 0; i < spareChunks; ++i) {
      std::free(taken.back());
      taken.pop_back();
    }
    try {
      body();
    } catch (const console::ProgramEnd& end) {
      _exit(end.errorNumber);
    } catch (...) {
      _exit(99);
    }
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status)) return -WTERMSIG(status);
  return WEXITSTATUS(status);
}

// A full table of texts needs about 1 MB: four chunks are not enough.
TEST(Capacity, TableThatDoesNotFitIsOutOfMemory) {
  EXPECT_EQ(ErrorInTightMemory(4, [] { MakeTable<std::string>(32767); }),
            console::kOutOfMemory);
  EXPECT_EQ(ErrorInTightMemory(4, [] { MakeTable<std::string>(100); }), 0);
}

// Texts of 32,766 bytes fill what is left long before the topic ends.
TEST(Capacity, TextsThatDoNotFitAreOutOfStringSpace) {
  static std::string bytes;
  bytes = "500\r\n";
  for (int i = 0; i < 500; ++i)
    bytes += "term\r\n" + std::string(kMaxFieldBytes, 'd') + "\r\n";
  EXPECT_EQ(
      ErrorInTightMemory(8,
                         [] {
                           DataFile file;
                           ReadFromBytes(file, bytes);
                           std::int16_t termCount = ReadIntegerField(file);
                           termTable.terms = MakeViewTable(termCount);
                           termTable.definitions = MakeViewTable(termCount);
                           LoadTerms(file, termCount);
                         }),
      console::kOutOfStringSpace);
}

// A file's bytes are held whole while it is read: a topic larger than the
// memory left cannot be, and says so when its count is read.
TEST(Capacity, FileThatDoesNotFitIsOutOfMemory) {
  testing_fakes::TempFolder folder;
  static std::string path;
  path = folder.Path() + "/HUGE.DAT";
  folder.Write("HUGE.DAT", "1\r\n" + std::string(4 << 20, 'x') + "\r\nd\r\n");
  EXPECT_EQ(ErrorInTightMemory(8,
                               [] {
                                 DataFile file;
                                 OpenDataFile(file, path);
                                 ReadIntegerField(file);
                               }),
            console::kOutOfMemory);
}
#endif

}  // namespace
}  // namespace topics
