// Reading keys from real descriptors: a pipe gives one byte a key and its end;
// a pseudo-terminal gives decoded keys, a lone Escape after its wait, and
// type-ahead that can be dropped; the signal pipe wakes a wait.
#include "terminal/key_input.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

namespace terminal {
namespace {

struct Pipe {
  int fds[2] = {-1, -1};
  explicit Pipe(int flags = 0) { EXPECT_EQ(pipe2(fds, flags), 0); }
  ~Pipe() {
    for (int fd : fds) {
      if (fd >= 0) close(fd);
    }
  }
  void Write(std::string_view bytes) const {
    ASSERT_EQ(write(fds[1], bytes.data(), bytes.size()),
              static_cast<ssize_t>(bytes.size()));
  }
  void CloseWriter() {
    close(fds[1]);
    fds[1] = -1;
  }
};

// A read from a terminal that gets no key fails after this long, rather than
// waiting for ever.
constexpr int kKeyWaitMs = 10000;

// A pseudo-terminal in raw mode. Without one (no /dev/pts in a build root)
// the test fails at once, saying so: reading from a terminal that never
// opened would wait for ever.
struct Terminal {
  int master = -1;
  int slave = -1;
  Terminal() {
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
      ADD_FAILURE() << "no pseudo-terminal could be opened: "
                    << std::strerror(errno) << " (is /dev/pts mounted?)";
      return;
    }
    termios modes{};
    tcgetattr(slave, &modes);
    cfmakeraw(&modes);
    tcsetattr(slave, TCSANOW, &modes);
  }
  ~Terminal() {
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
  }
  bool Opened() const { return slave >= 0; }
  // Types `bytes` and waits until the terminal holds them for its reader.
  void Type(std::string_view bytes) const {
    ASSERT_EQ(write(master, bytes.data(), bytes.size()),
              static_cast<ssize_t>(bytes.size()));
    tcdrain(master);
  }
};

std::string Key(console::KeyRead read) {
  EXPECT_EQ(read.status, console::KeyStatus::Key);
  return read.key;
}

// The next key from a terminal, or a failure once kKeyWaitMs has passed.
std::string TerminalKey(KeyInput& input) {
  console::KeyRead read = ReadInputKey(input, kKeyWaitMs);
  EXPECT_EQ(read.status, console::KeyStatus::Key)
      << "no key from the pseudo-terminal within " << kKeyWaitMs << " ms";
  return read.key;
}

TEST(KeyInput, APipeGivesOneByteAKeyThenItsEnd) {
  Pipe keys;
  KeyInput input = MakeKeyInput(keys.fds[0], -1, false, true);
  EXPECT_EQ(ReadInputKey(input, 0).status, console::KeyStatus::None);
  keys.Write("y\x1b[A");
  EXPECT_EQ(Key(ReadInputKey(input, -1)), "y");
  EXPECT_EQ(Key(ReadInputKey(input, -1)), "\x1b");
  EXPECT_EQ(Key(ReadInputKey(input, -1)), "[");
  EXPECT_EQ(Key(ReadInputKey(input, -1)), "A");
  keys.CloseWriter();
  EXPECT_EQ(ReadInputKey(input, -1).status, console::KeyStatus::EndOfInput);
  EXPECT_EQ(ReadInputKey(input, 0).status, console::KeyStatus::EndOfInput);
}

TEST(KeyInput, ATerminalGivesDecodedKeysAndALoneEscapeAfterItsWait) {
  Terminal terminal;
  ASSERT_TRUE(terminal.Opened());
  KeyInput input = MakeKeyInput(terminal.slave, -1, true, true);
  terminal.Type("\x1b[Aq\xc3\xa9");
  EXPECT_EQ(TerminalKey(input), std::string("\0H", 2));
  EXPECT_EQ(TerminalKey(input), "q");
  EXPECT_EQ(TerminalKey(input), "\x82");  // e acute in code page 437
  terminal.Type("\x1b");
  EXPECT_EQ(TerminalKey(input), "\x1b");
}

TEST(KeyInput, TypeAheadCanBeDropped) {
  Terminal terminal;
  ASSERT_TRUE(terminal.Opened());
  KeyInput input = MakeKeyInput(terminal.slave, -1, true, true);
  terminal.Type("ab");
  EXPECT_EQ(TerminalKey(input), "a");  // "b" waits, decoded
  terminal.Type("cd");
  DiscardInput(input);
  EXPECT_EQ(ReadInputKey(input, 0).status, console::KeyStatus::None);
  terminal.Type("e");
  EXPECT_EQ(TerminalKey(input), "e");
}

TEST(KeyInput, TheSignalPipeWakesTheWait) {
  Pipe keys;
  Pipe wake(O_NONBLOCK);  // as the signal handlers' pipe is
  KeyInput input = MakeKeyInput(keys.fds[0], wake.fds[0], false, true);
  input.watchResizes = true;
  wake.Write(std::string(1, static_cast<char>(SIGWINCH)));
  EXPECT_EQ(ReadInputKey(input, -1).status, console::KeyStatus::None);
  EXPECT_TRUE(input.resized);
  input.resized = false;
  wake.Write(std::string(1, static_cast<char>(SIGTERM)));
  EXPECT_EQ(ReadInputKey(input, -1).status, console::KeyStatus::EndOfInput);
}

}  // namespace
}  // namespace terminal
