// The key decoder, fed as a terminal would feed it.
#include "console/keys.h"

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace console {
namespace {

using std::string_view_literals::operator""sv;

// Keys as text: an ordinary key as its decimal code, an extended key as "e"
// and its scan code, separated by blanks.
std::string KeysText(const std::vector<std::string>& keys) {
  std::string text;
  for (const std::string& key : keys) {
    if (!text.empty()) text += ' ';
    if (key.size() == 2 && key[0] == '\0') {
      text += "e" + std::to_string(static_cast<unsigned char>(key[1]));
    } else {
      for (char c : key) text += std::to_string(static_cast<unsigned char>(c));
    }
  }
  return text;
}

// Bytes that arrive together, then silence long enough to settle a lone Escape.
std::string Decode(std::string_view bytes, bool utf8 = true) {
  KeyDecoder decoder;
  decoder.utf8 = utf8;
  std::vector<std::string> keys = DecodeKeys(decoder, bytes, 0);
  for (std::string& key : DecodeKeys(decoder, "", kEscapeWaitMs)) {
    keys.push_back(std::move(key));
  }
  EXPECT_FALSE(DecodePending(decoder)) << bytes;
  return KeysText(keys);
}

TEST(DecodeKeys, OrdinaryKeysAreTheirByte) {
  struct {
    std::string_view in;
    std::string_view want;
  } kCases[] = {
      {"aZ1 ", "97 90 49 32"},
      {"\r", "13"},
      {"\t", "9"},
      {"\x01\x1a", "1 26"},
      {"\x03", "3"},   // Ctrl+C is a key
      {"\x7f", "8"},   // Backspace as most terminals send it
      {"\x08", "8"},   // and as the others do
      {"\0"sv, "e3"},  // Ctrl+@
      {"\x1b", "27"},  // a lone Escape, once the wait is over
      {"\x1b\x1b", "27 27"},
      {"\x1b\x1b[A", "27 e72"},
  };
  for (const auto& c : kCases) EXPECT_EQ(Decode(c.in), c.want) << c.in;
}

TEST(DecodeKeys, CursorAndEditingKeysInEveryCommonForm) {
  struct {
    std::string_view in;
    std::string_view want;
  } kCases[] = {
      {"\x1b[A\x1b[B\x1b[C\x1b[D", "e72 e80 e77 e75"},  // xterm
      {"\x1bOA\x1bOB\x1bOC\x1bOD", "e72 e80 e77 e75"},  // keypad-transmit mode
      {"\x1b[H\x1bOH\x1b[1~\x1b[7~", "e71 e71 e71 e71"},    // Home
      {"\x1b[F\x1bOF\x1b[4~\x1b[8~", "e79 e79 e79 e79"},    // End
      {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~", "e82 e83 e73 e81"},  // Ins Del PgUp PgDn
      {"\x1b[1;2A\x1b[1;2H\x1b[3;2~\x1b[a",
       "e72 e71 e83 e72"},  // Shift: the key itself
      {"\x1b[1;5D\x1b[1;5C\x1b[1;5F\x1b[6;5~\x1b[1;5H\x1b[5;5~",
       "e115 e116 e117 e118 e119 e132"},  // Ctrl
      {"\x1b[1;5A\x1b[1;5B\x1b[2;5~\x1b[3;5~\x1bOa",
       "e141 e145 e146 e147 e141"},
      {"\x1b[1;3H\x1b[1;3A\x1b[5;3~\x1b[1;3D\x1b[1;3C",
       "e151 e152 e153 e155 e157"},  // Alt
      {"\x1b[1;3F\x1b[1;3B\x1b[6;3~\x1b[2;3~\x1b[3;3~",
       "e159 e160 e161 e162 e163"},
      {"\x1b[1;7A\x1b[1;6A\x1b[1;4A", "e141 e141 e152"},  // Ctrl wins, then Alt
      {"\x1b[1;9A", "e152"},                              // Meta counts as Alt
      {"\x1b[7^\x1b[7$\x1b[2@", "e119 e71 e146"},  // rxvt's modifier finals
      {"\x1b[Z", "e15"},                           // Shift+Tab
  };
  for (const auto& c : kCases) EXPECT_EQ(Decode(c.in), c.want) << c.in;
}

TEST(DecodeKeys, FunctionKeysWithTheirModifiers) {
  struct {
    std::string_view in;
    std::string_view want;
  } kCases[] = {
      {"\x1bOP\x1bOQ\x1bOR\x1bOS", "e59 e60 e61 e62"},          // xterm
      {"\x1b[11~\x1b[12~\x1b[13~\x1b[14~", "e59 e60 e61 e62"},  // VT220
      {"\x1b[[A\x1b[[E", "e59 e63"},                            // Linux console
      {"\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
       "e63 e64 e65 e66 e67 e68"},
      {"\x1b[23~\x1b[24~", "e133 e134"},
      {"\x1b[1;2P\x1b[21;2~\x1bO2Q", "e84 e93 e85"},  // Shift
      {"\x1b[1;5P\x1b[21;5~", "e94 e103"},            // Ctrl
      {"\x1b[1;3P\x1b[21;3~", "e104 e113"},           // Alt
      {"\x1b[23;2~\x1b[24;2~\x1b[23;5~\x1b[24;5~\x1b[23;3~\x1b[24;3~",
       "e135 e136 e137 e138 e139 e140"},
  };
  for (const auto& c : kCases) EXPECT_EQ(Decode(c.in), c.want) << c.in;
}

TEST(DecodeKeys, AltWithALetterOrDigit) {
  struct {
    std::string_view in;
    std::string_view want;
  } kCases[] = {
      {"\x1bq\x1bw\x1b"
       "e\x1br\x1bt\x1by\x1bu\x1bi\x1bo\x1bp",
       "e16 e17 e18 e19 e20 e21 e22 e23 e24 e25"},
      {"\x1b"
       "a\x1bs\x1b"
       "d\x1b"
       "f\x1bg\x1bh\x1bj\x1bk\x1bl",
       "e30 e31 e32 e33 e34 e35 e36 e37 e38"},
      {"\x1bz\x1bx\x1b"
       "c\x1bv\x1b"
       "b\x1bn\x1bm",
       "e44 e45 e46 e47 e48 e49 e50"},
      {"\x1b"
       "A\x1bQ",
       "e30 e16"},  // Alt+Shift+letter too
      {"\x1b"
       "1\x1b"
       "9\x1b"
       "0",
       "e120 e128 e129"},
      {"\x1bO", "e24"},  // Alt+O, once the wait shows nothing follows
  };
  for (const auto& c : kCases) EXPECT_EQ(Decode(c.in), c.want) << c.in;
}

TEST(DecodeKeys, UnknownSequencesAreDroppedWhole) {
  struct {
    std::string_view in;
    std::string_view want;
  } kCases[] = {
      {"\x1b[99~x", "120"},
      {"\x1b[1;5Xx", "120"},
      {"\x1b[<0;12;5Mx", "120"},  // a mouse report
      {"\x1b[?1;2cx", "120"},     // a device attributes report
      {"\x1b[200~ab", "97 98"},   // a paste start mark
      {"\x1bOzx", "120"},
      {"\x1b[2;99~x", "120"},  // a modifier out of range
      {"\x1bO5zx", "120"},
      {"\x1b,x\x1b\rx", "120 120"},  // Alt with a key that has no code
      {"\x1b[\x1b[A", "e72"},        // a sequence broken off by the next one
      {"\x1b[1;5\rx", "13 120"},     // broken off by a control byte
      {"\x1b[", ""},                 // unfinished when the wait ends
      {"\x1b[1;5", ""},
      {"\x1b[11111111111111111111111111111111;5Ax", "120"},  // too long
  };
  for (const auto& c : kCases) EXPECT_EQ(Decode(c.in), c.want) << c.in;
}

TEST(DecodeKeys, TypedCharactersBecomeTheirCodePageByte) {
  struct {
    std::string_view in;
    bool utf8;
    std::string_view want;
  } kCases[] = {
      {"\xc3\xa9\xc3\xbc\xc2\xa3\xc2\xbd", true, "130 129 156 171"},  // é ü £ ½
      {"\xe2\x94\x80\xce\xb1", true, "196 224"},                      // ─ α
      {"\xc2\xa0", true, "255"},  // no-break space
      {"\xe2\x82\xac"
       "a",
       true, "97"},  // € is not there
      {"\xf0\x9f\x98\x80"
       "a",
       true, "97"},  // nor any emoji
      {"\xe2\x98\xba"
       "a",
       true, "97"},  // a control byte's picture is not its key
      {"\xc3"
       "a\xa9"
       "b",
       true, "97 98"},  // broken characters are dropped
      {"\xe0\x83\xa9"
       "a",
       true, "97"},  // an overlong é
      {"\xc3", true, ""},
      {"\xe9\xfc"
       "a",
       false, "97"},  // no UTF-8: bytes from 128 up mean nothing
  };
  for (const auto& c : kCases) EXPECT_EQ(Decode(c.in, c.utf8), c.want) << c.in;
}

TEST(DecodeKeys, TheWaitSettlesALoneEscapeAndOnlyIt) {
  struct Chunk {
    std::string_view bytes;
    int elapsedMs;
  };
  struct {
    std::string_view in;  // what the case shows
    std::vector<Chunk> chunks;
    std::string_view want;
  } kCases[] = {
      {"Esc, 49 ms", {{"\x1b", 0}, {"", kEscapeWaitMs - 1}}, ""},
      {"Esc, 50 ms", {{"\x1b", 0}, {"", kEscapeWaitMs}}, "27"},
      {"Esc, [A in time", {{"\x1b", 0}, {"[A", kEscapeWaitMs - 1}}, "e72"},
      {"Esc [, A in time", {{"\x1b[", 0}, {"A", 10}}, "e72"},
      {"Esc, [A late", {{"\x1b", 0}, {"[A", kEscapeWaitMs}}, "27 91 65"},
      {"Esc [1, ~ late", {{"\x1b[1", 0}, {"~x", 80}}, "126 120"},
      {"Esc O, P late", {{"\x1bO", 0}, {"P", 80}}, "e24 80"},
      {"é split in time", {{"\xc3", 0}, {"\xa9", 5}}, "130"},
      {"é split late",
       {{"\xc3", 0},
        {"\xa9"
         "a",
         80}},
       "97"},
  };
  for (const auto& c : kCases) {
    KeyDecoder decoder;
    std::vector<std::string> keys;
    for (const Chunk& chunk : c.chunks) {
      for (std::string& key :
           DecodeKeys(decoder, chunk.bytes, chunk.elapsedMs)) {
        keys.push_back(std::move(key));
      }
    }
    EXPECT_EQ(KeysText(keys), c.want) << c.in;
  }
}

}  // namespace
}  // namespace console
