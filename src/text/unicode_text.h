// Unicode texts as the tool handles them: UTF-8 bytes throughout, checked
// by the one decoder (text::DecodeUtf8, which takes the same bytes as
// glibc's iconv: no overlong forms, no surrogates, nothing past U+10FFFF),
// with iconv for the other encodings a deck comes in.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "text/text_encoding.h"

namespace text {

// Converts `bytes` from the iconv encoding `from` into UTF-8 in `text`.
// Returns true when every byte was converted; otherwise false, with
// `consumed` the bytes converted before the first that could not be.
bool ConvertToUtf8(const char* from, std::string_view bytes, std::string& text,
                   std::size_t& consumed);

// The same, into UTF-32.
bool DecodeWith(const char* from, std::string_view bytes, std::u32string& text,
                std::size_t& consumed);

// The length of the well-formed UTF-8 character that starts at `at`, or 0
// when the bytes there are not one. REQUIRES: at < bytes.size().
std::size_t Utf8Length(std::string_view bytes, std::size_t at);

// How many bytes at the start of `bytes` are well-formed UTF-8: all of
// them, or those before the first byte that does not start a character.
std::size_t ValidUtf8Prefix(std::string_view bytes);

bool IsUtf8(std::string_view bytes);

// The character at `at`, and its length in `length`; U+FFFD of length 1
// where the bytes are not well-formed. REQUIRES: at < bytes.size().
char32_t CharacterAt(std::string_view bytes, std::size_t at,
                     std::size_t& length);

// `bytes` with each byte that is not part of a UTF-8 character replaced by
// U+FFFD, as the program shows it. Sets `replaced` to the count of those.
std::string LossyUtf8(std::string_view bytes, int& replaced);
// The same, as characters.
std::u32string DecodeUtf8Lossy(std::string_view bytes, int& replaced);

std::string Utf8Of(std::u32string_view text);

}  // namespace text
