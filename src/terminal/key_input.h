// The standard streams' bytes for both backends. Keys from standard input:
// a terminal's bytes through the key decoder, or one byte a key (a file, a
// pipe, or a terminal that sends no escape sequences); every wait blocks in
// poll(), so a program waiting for a key uses no processor time. And bytes
// written to the output whole.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "console/backend.h"
#include "console/keys.h"

namespace terminal {

struct KeyInput {
  int fd = -1;
  // Readable when a signal has news: a byte SIGWINCH for a window resize,
  // any other byte for a signal that ends the program. -1 for none.
  int wakeFd = -1;
  bool decode = false;        // through the decoder, else one byte a key
  bool watchResizes = false;  // a resize sets `resized`; else it is ignored
  console::KeyDecoder decoder;
  std::deque<std::string> keys;  // decoded, not yet handed out
  std::int64_t lastBytesMs = 0;  // when the decoder was last fed
  bool ended = false;            // end of input, a read error or a signal
  bool resized = false;          // set on a resize; the owner clears it
};

// Input from `fd`, woken by `wakeFd`; decoded as a terminal's keys (with
// UTF-8 characters when `utf8`) or one byte a key.
KeyInput MakeKeyInput(int fd, int wakeFd, bool decode, bool utf8);

// Writes every byte of `bytes` to `fd`. When the reader has gone away the
// output is lost and the program goes on.
void WriteAll(int fd, std::string_view bytes);

// Milliseconds on the monotonic clock.
std::int64_t MonotonicMs();

// The next key, waiting up to timeoutMs (for ever when negative). Ends with
// EndOfInput once the input or the program is over, and with None early when
// a resize sets `resized`.
console::KeyRead ReadInputKey(KeyInput& input, int timeoutMs);

// Drops the keys read and not handed out, and those still queued in the
// terminal.
void DiscardInput(KeyInput& input);

}  // namespace terminal
