// The stream form of the console.
#include "console/stream_backend.h"

#include <cerrno>

#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace console {
namespace {

// Carries the console over two file descriptors: Show sends the bytes gathered in the screen's
// stream and then empties it, so that none go out twice, and ReadKey turns each input byte into
// one key. The descriptors are used but not closed here.
class StreamBackend : public Backend {
 public:
  StreamBackend(int inputFd, int outputFd) : inputFd(inputFd), outputFd(outputFd) {}

  void Show(Screen& screen) override {
    WriteAll(screen.stream);
    screen.stream.clear();
  }

  KeyRead ReadKey(int timeoutMs) override {
    pollfd ready{.fd = inputFd, .events = POLLIN, .revents = 0};
    int n = poll(&ready, 1, timeoutMs);
    // A signal ends the wait with the same empty result as a timeout, so the caller regains
    // control.
    if (n < 0 && errno == EINTR) return {};
    if (n == 0) return {};
    unsigned char byte;
    ssize_t got;
    do {
      got = read(inputFd, &byte, 1);
    } while (got < 0 && errno == EINTR);
    // A read error counts as end of input, like a read of 0 bytes.
    if (got <= 0) return {.status = KeyStatus::EndOfInput, .key = {}};
    return {.status = KeyStatus::Key, .key = std::string(1, static_cast<char>(byte))};
  }

  bool BothTerminal() override { return isatty(inputFd) && isatty(outputFd); }

  void DiscardTypeAhead() override {
    if (isatty(inputFd)) tcflush(inputFd, TCIFLUSH);
  }

  void Bell() override { WriteAll("\a"); }

  void Restore() override {}

 private:
  // A reader that went away loses the output; the program goes on.
  void WriteAll(std::string_view bytes) {
    while (!bytes.empty()) {
      ssize_t wrote = write(outputFd, bytes.data(), bytes.size());
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) return;
      // write may take only part of the bytes; the loop goes on with the rest.
      bytes.remove_prefix(static_cast<std::size_t>(wrote));
    }
  }

  int inputFd;
  int outputFd;
};

}  // namespace

std::unique_ptr<Backend> MakeStreamBackend(int inputFd, int outputFd) {
  return std::make_unique<StreamBackend>(inputFd, outputFd);
}

}  // namespace console
