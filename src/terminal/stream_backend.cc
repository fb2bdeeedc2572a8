// The stream form of the console.
#include "terminal/stream_backend.h"

#include <cerrno>
#include <cstring>

#include <termios.h>
#include <unistd.h>

#include "terminal/key_input.h"

namespace terminal {
namespace {

class StreamBackend : public console::Backend {
 public:
  StreamBackend(const StreamOptions& options, const termios* saved)
      : input(MakeKeyInput(options.inputFd, options.wakeFd, options.decodeKeys,
                           options.utf8)),
        outputFd(options.outputFd),
        bellToTerminal(isatty(options.outputFd)),
        rawInput(saved != nullptr) {
    if (saved != nullptr) savedModes = *saved;
  }

  void Show(const console::Screen&, std::string_view streamBytes) override {
    WriteAll(outputFd, streamBytes);
  }

  console::KeyRead ReadKey(int timeoutMs) override {
    return ReadInputKey(input, timeoutMs);
  }

  bool BothTerminal() override { return isatty(input.fd) && isatty(outputFd); }

  void DiscardTypeAhead() override { DiscardInput(input); }

  // Byte 7 writes nothing into the stream: a bell reaches a terminal, but a
  // pipe or a file keeps exactly the bytes the screens print.
  void Bell() override {
    if (bellToTerminal) WriteAll(outputFd, "\a");
  }

  void Restore() override {
    if (!rawInput) return;
    rawInput = false;
    tcsetattr(input.fd, TCSADRAIN, &savedModes);
  }

 private:
  KeyInput input;
  int outputFd;
  bool bellToTerminal;
  bool rawInput;
  termios savedModes{};
};

// Keys one at a time as typed: no line editing, no echo, no signals from the
// keyboard, Enter as CR. Output processing stays as it was.
bool SetRawInput(int fd, const termios& saved, std::string* error) {
  termios raw = saved;
  raw.c_lflag &= ~tcflag_t{ICANON};  // Bytes at once, not lines.
  raw.c_lflag &= ~tcflag_t{ECHO};    // Not echoed.
  raw.c_lflag &= ~tcflag_t{ISIG};    // Ctrl+C and Ctrl+\ are keys.
  raw.c_lflag &= ~tcflag_t{IEXTEN};  // Ctrl+V is a key.
  raw.c_iflag &= ~tcflag_t{IXON};    // Ctrl+S and Ctrl+Q are keys.
  raw.c_iflag &= ~tcflag_t{ICRNL | INLCR | IGNCR};  // Enter stays CR.
  raw.c_iflag &= ~tcflag_t{ISTRIP};                 // All eight bits.
  raw.c_iflag &= ~tcflag_t{BRKINT};                 // A break sends no signal.
  raw.c_cc[VMIN] = 1;   // A read returns with one byte.
  raw.c_cc[VTIME] = 0;  // No inter-byte timer.
  if (tcsetattr(fd, TCSANOW, &raw) == 0) return true;
  *error = std::string("tcsetattr: ") + std::strerror(errno);
  return false;
}

}  // namespace

std::unique_ptr<console::Backend> MakeStreamBackend(
    const StreamOptions& options, std::string* error) {
  if (!options.rawInput) {
    return std::make_unique<StreamBackend>(options, nullptr);
  }
  termios saved{};
  if (tcgetattr(options.inputFd, &saved) != 0) {
    *error = std::string("tcgetattr: ") + std::strerror(errno);
    return nullptr;
  }
  if (!SetRawInput(options.inputFd, saved, error)) return nullptr;
  return std::make_unique<StreamBackend>(options, &saved);
}

}  // namespace terminal
