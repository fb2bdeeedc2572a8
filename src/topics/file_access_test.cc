// Finding data files on a real folder, and the system's errors as the
// program's.
#include "topics/file_access.h"

#include <cerrno>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "console/program_end.h"
#include "testing/fake_console.h"
#include "testing/temp_files.h"
#include "topics/data_file.h"

namespace topics {
namespace {

namespace fs = std::filesystem;

// Lets a real path such as /tmp/x be given as the program name \tmp\x. The path is taken by value,
// so the caller's copy keeps its "/" for comparing with results.
std::string Backslashed(std::string path) {
  for (char& c : path) c = c == '/' ? '\\' : c;
  return path;
}

// Needs a file system that tells case apart: Mixed.dat and mixed.DAT, and the three spellings of
// exact.dat, have to exist side by side for the choice between them to be tested.
TEST(FileAccess, ResolvesNamesOnAFolder) {
  testing_fakes::TempFolder folder;
  // capitalcities.dat stands beside CAPITALC.DAT to show that the cut form is not tried once the
  // full name matches; vocabula.dat and longdire have no longer namesake, so only the cut form can
  // reach them.
  for (const char* file :
       {"animals.dat", "PLANTS.DAT", "Mixed.dat", "mixed.DAT", "exact.dat",
        "EXACT.DAT", "Exact.dat", "capitalcities.dat", "CAPITALC.DAT",
        "vocabula.dat", "Sub/inner.dat", "longdire/x.dat",
        "subjectsfolder/y.dat", "caf\xe9.dat"}) {
    folder.Write(file, "1\r\n");
  }
  fs::path base = folder.Path();
  fs::create_symlink("animals.dat", base / "link.dat");
  // The target is not created, so the search finds the link's own entry and fails only when stat()
  // follows it.
  fs::create_symlink("nowhere.dat", base / "dangling.dat");
  fs::create_symlink("/dev/null", base / "devnull.dat");
  fs::create_directory_symlink("Sub", base / "sublink");
  // Resolving only looks at the entry with stat() and does not open it, so a FIFO without a writer
  // cannot block this test.
  ASSERT_EQ(mkfifo((base / "fifo.dat").c_str(), 0600), 0);
  testing_fakes::InFolder in(folder.Path());
  // Read after entering the folder and from the system, as the resolver does with getcwd(), so
  // that both start from the same spelling of the path even if the temporary folder is reached
  // through a link.
  std::string here = fs::current_path().string();
  // In a folder /tmp/abc this is "..\abc\PLANTS.DAT": ".." cuts the start to /tmp, and the
  // folder's own name then has to be found again by the search.
  std::string up = "..\\" + fs::path(here).filename().string() + "\\PLANTS.DAT";

  const struct {
    std::string in;
    std::string want;  // "./" and the file found in the folder, or the error
  } kCases[] = {
      {".\\ANIMALS.DAT", "./animals.dat"},
      {"animals.dat", "./animals.dat"},
      {".\\plants.dat", "./PLANTS.DAT"},
      // An exact spelling wins; otherwise the first match in byte order.
      {".\\MIXED.DAT", "./Mixed.dat"},
      {".\\exact.dat", "./EXACT.DAT"},
      // The full name first, then the eight-plus-three form.
      {".\\CAPITALCITIES.DAT", "./capitalcities.dat"},
      {".\\VOCABULARYLIST.DATA", "./vocabula.dat"},
      {".\\LONGDIRECTORY\\X.DAT", "./longdire/x.dat"},
      {".\\SUBJECTSFOLDER\\Y.DAT", "./subjectsfolder/y.dat"},
      // Both separators, "." and "..", from here, from the root, a drive.
      {".\\SUB\\INNER.DAT", "./Sub/inner.dat"},
      {"./sub/inner.dat", "./Sub/inner.dat"},
      {".\\SUB\\.\\..\\SUB\\INNER.DAT", "./Sub/inner.dat"},
      {".\\SUB\\..\\PLANTS.DAT", "./PLANTS.DAT"},
      {up, "./PLANTS.DAT"},
      {Backslashed(here) + "\\PLANTS.DAT", "./PLANTS.DAT"},
      {"C:PLANTS.DAT", "./PLANTS.DAT"},
      // Links count as what they point to.
      {".\\LINK.DAT", "./link.dat"},
      {".\\SUBLINK\\INNER.DAT", "./sublink/inner.dat"},
      {".\\DANGLING.DAT", "File not found"},
      // Bytes from 80h on are matched as they are.
      {".\\CAF\xe9.DAT", "./caf\xe9.dat"},
      {".\\CAF\xc9.DAT", "File not found"},
      {".\\MISSING.DAT", "File not found"},
      {".\\SUB\\MISSING.DAT", "File not found"},
      {".\\NODIR\\X.DAT", "Path not found"},
      {".\\PLANTS.DAT\\X.DAT", "Path not found"},
      // Only regular files open.
      {".\\SUB", "Path/File access error"},
      {".\\", "Path/File access error"},
      {".\\SUB\\..", "Path/File access error"},
      {".\\FIFO.DAT", "Path/File access error"},
      {".\\DEVNULL.DAT", "Path/File access error"},
      {"..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\DEV\\NULL",
       "Path/File access error"},
      {".\\BAD+NAME", "Bad file name"},
      {"", "Bad file name or number"},
  };
  for (const auto& c : kCases) {
    NameResolution found;
    int error = ResolveDataFileName(c.in, found);
    // A failure is compared by its message, so one column of the table can hold either a path or
    // an error.
    std::string got = error ? console::ErrorMessage(error) : found.path;
    std::string want = c.want;
    // Only the "." is dropped: with `here` as /tmp/t, "./Sub/inner.dat" becomes
    // /tmp/t/Sub/inner.dat. Error messages do not start with "./" and stay as they are.
    if (want.starts_with("./")) want = here + want.substr(1);
    EXPECT_EQ(got, want) << c.in;
  }
}

// Names from a UTF-8 file are matched as bytes too: only a to z have a
// case, and the eight-plus-three form counts characters.
TEST(FileAccess, ResolvesUtf8Names) {
  testing_fakes::TempFolder folder;
  // The second name has eight letters before the dot, which is what the ten letters of the name
  // asked for are cut to in UTF-8. Each letter is two bytes, so under code page 437 the same cut
  // counts bytes, keeps only four letters and matches nothing.
  for (const char* file : {"слова.dat", "длинноеи.dat"}) {
    folder.Write(file, "1\r\n");
  }
  testing_fakes::InFolder in(folder.Path());
  std::string here = fs::current_path().string();
  const struct {
    std::string in;
    text::TextEncoding encoding;
    std::string want;
  } kCases[] = {
      {".\\слова.DAT", text::TextEncoding::Utf8, "./слова.dat"},
      {".\\СЛОВА.DAT", text::TextEncoding::Utf8, "File not found"},
      {".\\длинноеимя.dat", text::TextEncoding::Utf8, "./длинноеи.dat"},
      {".\\длинноеимя.dat", text::TextEncoding::CodePage437, "File not found"},
  };
  for (const auto& c : kCases) {
    NameResolution found;
    int error = ResolveDataFileName(c.in, found, c.encoding);
    std::string got = error ? console::ErrorMessage(error) : found.path;
    std::string want = c.want;
    if (want.starts_with("./")) want = here + want.substr(1);
    EXPECT_EQ(got, want) << c.in;
  }
}

// A name that leads to no file says where the search stopped.
TEST(FileAccess, SaysWhereTheSearchStopped) {
  testing_fakes::TempFolder folder;
  folder.Write("Sub/inner.dat", "1\r\n");
  folder.Write("plain.dat", "1\r\n");
  fs::path base = folder.Path();
  fs::create_symlink("nowhere.dat", base / "dangling.dat");
  ASSERT_EQ(mkfifo((base / "fifo.dat").c_str(), 0600), 0);
  testing_fakes::InFolder in(folder.Path());
  std::string here = fs::current_path().string();

  // An empty `path`, `folder` or `part` is an expectation too: NoEntry fills `folder` and `part`
  // and leaves `path` empty, while the other stops leave those two empty.
  const struct {
    std::string in;
    NameStop stop;
    std::string path;    // with "." for the current folder
    std::string folder;  // the same
    std::string part;
    bool lastPart;
  } kCases[] = {
      {".\\SUB\\MISSING.DAT", NameStop::NoEntry, "", "./Sub", "MISSING.DAT",
       true},
      {".\\NODIR\\X.DAT", NameStop::NoEntry, "", ".", "NODIR", false},
      {".\\PLAIN.DAT\\X.DAT", NameStop::NotAFolder, "./plain.dat", "", "",
       false},
      {".\\SUB", NameStop::IsAFolder, "./Sub", "", "", false},
      {".\\FIFO.DAT", NameStop::NotAFile, "./fifo.dat", "", "", false},
      {".\\DANGLING.DAT", NameStop::Refused, "./dangling.dat", "", "", false},
      {".\\", NameStop::NoFile, ".", "", "", false},
      {".\\A*B", NameStop::BadName, "", "", "", false},
  };
  // "." becomes the current folder and "./Sub" the folder below it; an empty string stays empty,
  // so fields that must not be set are still checked as such.
  auto fromHere = [&](std::string path) {
    return path.starts_with(".") ? here + path.substr(1) : path;
  };
  for (const auto& c : kCases) {
    NameResolution found;
    EXPECT_NE(ResolveDataFileName(c.in, found), 0) << c.in;
    EXPECT_EQ(found.stop, c.stop) << c.in;
    EXPECT_EQ(found.path, fromHere(c.path)) << c.in;
    EXPECT_EQ(found.folder, fromHere(c.folder)) << c.in;
    EXPECT_EQ(found.part, c.part) << c.in;
    // Set only for NoEntry, so it is false for ".\SUB" although the search stopped at the last
    // part there.
    EXPECT_EQ(found.lastPart, c.lastPart) << c.in;
  }
  NameResolution found;
  ASSERT_EQ(ResolveDataFileName("sub/INNER.DAT", found), 0);
  EXPECT_EQ(PathFromHere(found.path), "Sub/inner.dat");
  // This path need not exist: PathFromHere only compares the text with the current folder and
  // returns what lies outside it unchanged.
  EXPECT_EQ(PathFromHere("/elsewhere/x.dat"), "/elsewhere/x.dat");
}

// The last two rows, ELOOP and EBADF, are not in the table of system errors and so check the
// defaults for opening and reading. A changed row there needs the same change here.
TEST(FileAccess, SystemErrors) {
  const struct {
    int in;
    int onOpen;
    int onRead;
  } kCases[] = {
      {ENOENT, console::kFileNotFound, console::kPathFileAccessError},
      {ENOTDIR, console::kPathNotFound, console::kPathFileAccessError},
      {EBUSY, console::kPermissionDenied, console::kPermissionDenied},
      {ETXTBSY, console::kPermissionDenied, console::kPermissionDenied},
      {EAGAIN, console::kPermissionDenied, console::kPermissionDenied},
      {EACCES, console::kPathFileAccessError, console::kPathFileAccessError},
      {EPERM, console::kPathFileAccessError, console::kPathFileAccessError},
      {EISDIR, console::kPathFileAccessError, console::kPathFileAccessError},
      {EIO, console::kDeviceIoError, console::kDeviceIoError},
      {ENXIO, console::kDeviceUnavailable, console::kDeviceUnavailable},
      {ENODEV, console::kDeviceUnavailable, console::kDeviceUnavailable},
      {ENOMEDIUM, console::kDiskNotReady, console::kDiskNotReady},
      {EMEDIUMTYPE, console::kDiskMediaError, console::kDiskMediaError},
      {EMFILE, console::kFileNotFound, console::kPathFileAccessError},
      {ENFILE, console::kFileNotFound, console::kPathFileAccessError},
      {ENOMEM, console::kFileNotFound, console::kOutOfMemory},
      {ELOOP, console::kFileNotFound, console::kPathFileAccessError},
      {EBADF, console::kFileNotFound, console::kPathFileAccessError},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(OpenErrorNumber(c.in), c.onOpen) << c.in;
    EXPECT_EQ(ReadErrorNumber(c.in), c.onRead) << c.in;
  }
}

// A read error: the bytes before it are kept, and the reader fails with
// the error once it has passed them.
TEST(FileAccess, ReadErrors) {
  DataFile file;
  ReadFromBytes(file, "2\r\nfirst\r\n");
  // Set by hand after the bytes are in place, as if the system had failed right behind them; the
  // two reads below must still succeed.
  file.source.readError = console::kDeviceIoError;
  EXPECT_EQ(ReadIntegerField(file), 2);
  EXPECT_EQ(ReadTextField(file), "first");
  std::string text;
  FileFailure failure = ReadText(file, {}, text);
  EXPECT_EQ(failure.errorNumber, console::kDeviceIoError);
  // "2\r\n" is 3 bytes and "first\r\n" is 7, so the failure lies at offset 10, just past the last
  // byte kept.
  EXPECT_EQ(failure.offset, 10);
  CloseDataFile(file);
}

// Counts the entries Linux lists for this process. The listing itself holds a descriptor open
// while it runs, so the number is only good for comparing with another call.
int OpenDescriptors() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry :
       std::filesystem::directory_iterator("/proc/self/fd"))
    ++count;
  return count;
}

// Opening again starts at the first byte; the file's bytes are taken at the
// open, which keeps no descriptor, and held whole.
TEST(FileAccess, OpenReadCloseReopen) {
  testing_fakes::TempFolder folder;
  folder.Write("topic.dat", "2\r\nfirst,second\r\n");
  // At three bytes a line this makes a file of 3,600,000 bytes.
  constexpr int kLines = 1'200'000;
  std::string big;
  for (int i = 0; i < kLines; ++i) big += "x\r\n";
  folder.Write("big.dat", big);
  testing_fakes::InFolder in(folder.Path());
  DataFile file;
  int before = OpenDescriptors();
  // The first pass leaves "second" unread, so the second pass gets 2 and "first" again only if
  // reopening the same object starts afresh.
  for (int pass = 0; pass < 2; ++pass) {
    OpenDataFile(file, ".\\TOPIC.DAT");
    // Checked before the close, since the descriptor must be gone as soon as the open returns.
    EXPECT_EQ(OpenDescriptors(), before) << "pass " << pass;
    EXPECT_EQ(ReadIntegerField(file), 2);
    EXPECT_EQ(ReadTextField(file), "first");
    CloseDataFile(file);
    // Once closed, even offset 0 is no valid position.
    EXPECT_FALSE(PositionAt(file, 0));
  }
  OpenDataFile(file, ".\\BIG.DAT");
  EXPECT_EQ(file.source.bytes.View(), big);
  // ASSERT stops at the first wrong line; EXPECT could report more than a million failures.
  for (int i = 0; i < kLines; ++i) ASSERT_EQ(ReadTextField(file), "x");
  // Reading past the end ends the program rather than returning an error, so the call runs inside
  // a helper that hands back how it ended.
  console::ProgramEnd end =
      testing_fakes::RunUntilEnd([&] { ReadTextField(file); });
  EXPECT_EQ(end.errorNumber, console::kInputPastEndOfFile);
  EXPECT_EQ(end.detail.place, "big.dat:" + std::to_string(kLines + 1) + ":1");
  CloseDataFile(file);
}

}  // namespace
}  // namespace topics
