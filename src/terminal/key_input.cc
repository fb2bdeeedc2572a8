// Waiting for input bytes and the signal pipe together.
#include "terminal/key_input.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <vector>

#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace terminal {
namespace {

void TakeSignals(KeyInput& input) {
  unsigned char news[64];
  ssize_t got;
  while ((got = read(input.wakeFd, news, sizeof news)) > 0) {
    for (ssize_t i = 0; i < got; ++i) {
      if (news[i] == SIGWINCH) {
        input.resized = input.watchResizes;
      } else {
        input.ended = true;
      }
    }
  }
}

// Reads what is waiting. A decoded terminal is read in blocks; other input
// one byte at a time, so nothing past the keys used is taken from a file
// that others share.
void TakeBytes(KeyInput& input, std::int64_t now) {
  char bytes[256];
  ssize_t got = read(input.fd, bytes, input.decode ? sizeof bytes : 1);
  if (got < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (got <= 0) {
    input.ended = true;
    return;
  }
  if (!input.decode) {
    input.keys.emplace_back(bytes, 1);
    return;
  }
  std::vector<std::string> keys = DecodeKeys(
      input.decoder, std::string_view(bytes, static_cast<std::size_t>(got)),
      static_cast<int>(now - input.lastBytesMs));
  input.lastBytesMs = now;
  input.keys.insert(input.keys.end(), keys.begin(), keys.end());
}

// Lets the decoder settle a lone Escape once its wait is over.
void TakeSilence(KeyInput& input, std::int64_t now) {
  if (!input.decode || !DecodePending(input.decoder)) return;
  std::vector<std::string> keys =
      DecodeKeys(input.decoder, "", static_cast<int>(now - input.lastBytesMs));
  input.keys.insert(input.keys.end(), keys.begin(), keys.end());
}

// How long the next poll may wait: up to the caller's deadline, and no
// longer than the decoder's wait for the rest of a sequence.
int PollWait(const KeyInput& input, std::int64_t now, std::int64_t deadline) {
  std::int64_t wait = deadline < 0 ? -1 : (deadline > now ? deadline - now : 0);
  if (input.decode && DecodePending(input.decoder)) {
    std::int64_t settle = input.lastBytesMs + console::kEscapeWaitMs - now;
    if (settle < 0) settle = 0;
    if (wait < 0 || settle < wait) wait = settle;
  }
  return static_cast<int>(wait);
}

}  // namespace

KeyInput MakeKeyInput(int fd, int wakeFd, bool decode, bool utf8) {
  KeyInput input;
  input.fd = fd;
  input.wakeFd = wakeFd;
  input.decode = decode;
  input.decoder.utf8 = utf8;
  return input;
}

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t wrote = write(fd, bytes.data(), bytes.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
}

std::int64_t MonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

console::KeyRead ReadInputKey(KeyInput& input, int timeoutMs) {
  std::int64_t now = MonotonicMs();
  std::int64_t deadline = timeoutMs < 0 ? -1 : now + timeoutMs;
  for (;;) {
    if (!input.keys.empty()) {
      console::KeyRead read{.status = console::KeyStatus::Key,
                            .key = std::move(input.keys.front())};
      input.keys.pop_front();
      return read;
    }
    if (input.ended)
      return {.status = console::KeyStatus::EndOfInput, .key = {}};
    if (input.resized) return {};
    pollfd ready[2] = {{.fd = input.fd, .events = POLLIN, .revents = 0},
                       {.fd = input.wakeFd, .events = POLLIN, .revents = 0}};
    int n =
        poll(ready, input.wakeFd >= 0 ? 2 : 1, PollWait(input, now, deadline));
    if (n < 0 && errno != EINTR) input.ended = true;
    now = MonotonicMs();
    if (n > 0 && ready[1].revents != 0) TakeSignals(input);
    if (n > 0 && ready[0].revents != 0) {
      TakeBytes(input, now);
    } else {
      TakeSilence(input, now);
    }
    if (input.keys.empty() && deadline >= 0 && now >= deadline) {
      return input.ended
                 ? console::KeyRead{.status = console::KeyStatus::EndOfInput,
                                    .key = {}}
                 : console::KeyRead{};
    }
  }
}

void DiscardInput(KeyInput& input) {
  if (isatty(input.fd)) tcflush(input.fd, TCIFLUSH);
  input.keys.clear();
  input.decoder.pending.clear();
}

}  // namespace terminal
