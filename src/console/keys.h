// Turns what a terminal sends into key texts: an ordinary key is its byte,
// a cursor, editing, function or Alt key is 0 and its keyboard scan code.
// Pure: the caller reads the bytes and tells how much time has passed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace console {

// A lone Escape becomes the Escape key once this long has passed without a
// byte following it; the unfinished rest of a sequence is then dropped.
inline constexpr int kEscapeWaitMs = 50;

struct KeyDecoder {
  // Bytes from 128 up are UTF-8 characters, taken as their code page byte;
  // otherwise such bytes are dropped.
  bool utf8 = true;
  // The start of an escape sequence or of a character still to be completed.
  std::string pending;
};

// Feeds `bytes`, which arrived `elapsedMs` after the previous ones (or none,
// when only time has passed), and returns the keys they complete.
std::vector<std::string> DecodeKeys(KeyDecoder& decoder, std::string_view bytes,
                                    int elapsedMs);

// True while the decoder holds an unfinished sequence, which a call with
// elapsedMs of at least kEscapeWaitMs settles.
bool DecodePending(const KeyDecoder& decoder);

}  // namespace console
