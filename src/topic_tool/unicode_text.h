// Unicode texts as the tool handles them: decoded with glibc's iconv, which
// knows every encoding a deck comes in and rejects malformed UTF-8 exactly
// (overlong forms, surrogates), and written back as UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace topic_tool {

// Decodes `bytes` from the iconv encoding `from` into `text`. Returns true
// when every byte was decoded; otherwise false, with `consumed` the bytes
// decoded before the first that could not be.
bool DecodeWith(const char* from, std::string_view bytes, std::u32string& text,
                std::size_t& consumed);

// Decodes UTF-8, each byte that is not part of a UTF-8 character becoming
// U+FFFD, as the program shows it. Sets `replaced` to the count of those.
std::u32string DecodeUtf8Lossy(std::string_view bytes, int& replaced);

bool IsUtf8(std::string_view bytes);

void AppendUtf8(std::string& out, char32_t c);
std::string Utf8Of(std::u32string_view text);

}  // namespace topic_tool
