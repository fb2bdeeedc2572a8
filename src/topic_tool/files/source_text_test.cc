// A deck of megabytes is looked at in parts at once, and a fault is found
// where a look from the start finds it, wherever the parts are cut.
#include "topic_tool/files/source_text.h"

#include <string>

#include <gtest/gtest.h>

#include "text/unicode_text.h"

namespace topic_tool {
namespace {

TEST(DecodeSource, ALargeDeckStopsAtItsFirstFaultWhereverThatIs) {
  // Characters of one to four bytes, over more than two parts, shifted so
  // that a part's first byte falls on each byte of a character.
  for (std::size_t shift = 0; shift < 10; ++shift) {
    std::string good(shift, 'x');
    while (good.size() < (std::size_t{5} << 19))
      good += "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    std::size_t middle = good.size() / 2;
    std::string lone = "\x80", cut = "\xF0\x9F", high = "\xFF";
    for (std::size_t at : {std::size_t{0}, middle - 3, middle - 2, middle - 1,
                           middle, middle + 1, middle + 2, good.size() - 1}) {
      for (const std::string& bad : {lone, cut, high}) {
        std::string bytes = good;
        bytes.replace(at, bad.size(), bad);
        SCOPED_TRACE(std::to_string(shift) + " " + std::to_string(at) + " " +
                     std::to_string(bad.size()));
        SourceText source;
        Diagnostics diagnostics;
        bool fine = DecodeSource(bytes, source, diagnostics);
        std::size_t want = text::ValidUtf8Prefix(bytes);
        EXPECT_EQ(fine, want == bytes.size());
        EXPECT_EQ(source.text.size(), want);
      }
    }
    SourceText source;
    Diagnostics diagnostics;
    EXPECT_TRUE(DecodeSource(good, source, diagnostics));
    EXPECT_EQ(source.text.size(), good.size());
  }
}

}  // namespace
}  // namespace topic_tool
