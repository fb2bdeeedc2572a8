// The key decoder: an escape table for cursor, editing and function keys in
// the forms common terminals send, Alt as a leading Escape, UTF-8 characters
// taken back to their code page byte.
#include "console/keys.h"

#include <cstdint>
#include <optional>

#include "text/code_page.h"
#include "text/text_encoding.h"

namespace console {
namespace {

constexpr unsigned char kEscape = 0x1b;
// Beyond this a sequence is junk; it is still read to its end and dropped.
// It is then kept as kJunk, which no key has (0x7f never enters a sequence).
constexpr std::size_t kLongestSequence = 16;
constexpr std::string_view kJunk = "\x1b[\x7f";

// The scan codes of one key alone and with each modifier.
struct ScanCodes {
  std::uint8_t plain;
  std::uint8_t shift;
  std::uint8_t ctrl;
  std::uint8_t alt;
};

constexpr ScanCodes FunctionKey(int n) {  // F1 to F10
  return {.plain = static_cast<std::uint8_t>(58 + n),
          .shift = static_cast<std::uint8_t>(83 + n),
          .ctrl = static_cast<std::uint8_t>(93 + n),
          .alt = static_cast<std::uint8_t>(103 + n)};
}

// Shift with a cursor or editing key is the key itself.
constexpr ScanCodes EditingKey(std::uint8_t plain, std::uint8_t ctrl,
                               std::uint8_t alt) {
  return {.plain = plain, .shift = plain, .ctrl = ctrl, .alt = alt};
}

constexpr ScanCodes Only(std::uint8_t code) {
  return {.plain = code, .shift = code, .ctrl = code, .alt = code};
}

constexpr ScanCodes kF11{.plain = 133, .shift = 135, .ctrl = 137, .alt = 139};
constexpr ScanCodes kF12{.plain = 134, .shift = 136, .ctrl = 138, .alt = 140};
constexpr ScanCodes kHome = EditingKey(71, 119, 151);
constexpr ScanCodes kUp = EditingKey(72, 141, 152);
constexpr ScanCodes kPageUp = EditingKey(73, 132, 153);
constexpr ScanCodes kLeft = EditingKey(75, 115, 155);
constexpr ScanCodes kRight = EditingKey(77, 116, 157);
constexpr ScanCodes kEnd = EditingKey(79, 117, 159);
constexpr ScanCodes kDown = EditingKey(80, 145, 160);
constexpr ScanCodes kPageDown = EditingKey(81, 118, 161);
constexpr ScanCodes kInsert = EditingKey(82, 146, 162);
constexpr ScanCodes kDelete = EditingKey(83, 147, 163);

struct EscapeKey {
  // The bytes after the Escape, with any modifier parameter taken out:
  // CSI 1;5A is looked up as "[A", CSI 5;3~ as "[5~", SS3 2P as "OP".
  std::string_view sequence;
  ScanCodes codes;
};

constexpr EscapeKey kEscapeKeys[] = {
    {.sequence = "[A", .codes = kUp},  // xterm, VT100
    {.sequence = "[B", .codes = kDown},
    {.sequence = "[C", .codes = kRight},
    {.sequence = "[D", .codes = kLeft},
    {.sequence = "[H", .codes = kHome},
    {.sequence = "[F", .codes = kEnd},
    {.sequence = "OA", .codes = kUp},  // keypad-transmit mode
    {.sequence = "OB", .codes = kDown},
    {.sequence = "OC", .codes = kRight},
    {.sequence = "OD", .codes = kLeft},
    {.sequence = "OH", .codes = kHome},
    {.sequence = "OF", .codes = kEnd},
    {.sequence = "[a", .codes = Only(kUp.plain)},  // rxvt Shift+arrow
    {.sequence = "[b", .codes = Only(kDown.plain)},
    {.sequence = "[c", .codes = Only(kRight.plain)},
    {.sequence = "[d", .codes = Only(kLeft.plain)},
    {.sequence = "Oa", .codes = Only(kUp.ctrl)},  // rxvt Ctrl+arrow
    {.sequence = "Ob", .codes = Only(kDown.ctrl)},
    {.sequence = "Oc", .codes = Only(kRight.ctrl)},
    {.sequence = "Od", .codes = Only(kLeft.ctrl)},
    {.sequence = "[1~", .codes = kHome},  // VT220 editing keypad
    {.sequence = "[2~", .codes = kInsert},
    {.sequence = "[3~", .codes = kDelete},
    {.sequence = "[4~", .codes = kEnd},
    {.sequence = "[5~", .codes = kPageUp},
    {.sequence = "[6~", .codes = kPageDown},
    {.sequence = "[7~", .codes = kHome},  // rxvt
    {.sequence = "[8~", .codes = kEnd},
    {.sequence = "OP", .codes = FunctionKey(1)},  // xterm F1 to F4
    {.sequence = "OQ", .codes = FunctionKey(2)},
    {.sequence = "OR", .codes = FunctionKey(3)},
    {.sequence = "OS", .codes = FunctionKey(4)},
    {.sequence = "[P",
     .codes = FunctionKey(1)},  // xterm F1 to F4 with a modifier
    {.sequence = "[Q", .codes = FunctionKey(2)},
    {.sequence = "[R", .codes = FunctionKey(3)},
    {.sequence = "[S", .codes = FunctionKey(4)},
    {.sequence = "[11~", .codes = FunctionKey(1)},  // VT220, rxvt
    {.sequence = "[12~", .codes = FunctionKey(2)},
    {.sequence = "[13~", .codes = FunctionKey(3)},
    {.sequence = "[14~", .codes = FunctionKey(4)},
    {.sequence = "[15~", .codes = FunctionKey(5)},
    {.sequence = "[17~", .codes = FunctionKey(6)},
    {.sequence = "[18~", .codes = FunctionKey(7)},
    {.sequence = "[19~", .codes = FunctionKey(8)},
    {.sequence = "[20~", .codes = FunctionKey(9)},
    {.sequence = "[21~", .codes = FunctionKey(10)},
    {.sequence = "[23~", .codes = kF11},
    {.sequence = "[24~", .codes = kF12},
    {.sequence = "[[A", .codes = FunctionKey(1)},  // Linux console
    {.sequence = "[[B", .codes = FunctionKey(2)},
    {.sequence = "[[C", .codes = FunctionKey(3)},
    {.sequence = "[[D", .codes = FunctionKey(4)},
    {.sequence = "[[E", .codes = FunctionKey(5)},
    {.sequence = "[Z", .codes = Only(15)},  // Shift+Tab
};

// Alt with a letter gives the letter key's scan code, a to z.
constexpr std::uint8_t kLetterScanCodes[26] = {
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // A to M
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // N to Z
};

std::string ExtendedKey(std::uint8_t scanCode) {
  return std::string{'\0', static_cast<char>(scanCode)};
}

std::optional<std::string> AltKey(unsigned char byte) {
  if (byte >= 'a' && byte <= 'z')
    return ExtendedKey(kLetterScanCodes[byte - 'a']);
  if (byte >= 'A' && byte <= 'Z')
    return ExtendedKey(kLetterScanCodes[byte - 'A']);
  if (byte == '0') return ExtendedKey(129);
  if (byte >= '1' && byte <= '9')
    return ExtendedKey(static_cast<std::uint8_t>(120 + byte - '1'));
  return std::nullopt;
}

std::string OrdinaryKey(unsigned char byte) {
  if (byte == 0x7f) return "\x08";       // the terminal's Backspace
  if (byte == 0) return ExtendedKey(3);  // Ctrl+@
  return std::string(1, static_cast<char>(byte));
}

// A modifier parameter m is 1 plus 1 for Shift, 2 for Alt, 4 for Ctrl (and 8
// for Meta, taken as Alt). Ctrl wins over Alt, Alt over Shift.
std::uint8_t PickCode(const ScanCodes& codes, int modifier) {
  int bits = modifier - 1;
  if (bits & 4) return codes.ctrl;
  if (bits & 10) return codes.alt;
  if (bits & 1) return codes.shift;
  return codes.plain;
}

struct Lookup {
  std::string sequence;
  int modifier = 1;  // 0: not a form any key has
};

int ModifierNumber(std::string_view digits) {
  if (digits.empty() || digits.size() > 2) return 0;
  int value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
  }
  return value >= 1 && value <= 16 ? value : 0;
}

// Separates the modifier from a complete sequence (the Escape left out).
Lookup SplitModifier(std::string_view sequence) {
  char final = sequence.back();
  if (sequence[0] == 'O') {
    if (sequence.size() == 3) {  // old xterm: SS3 m P
      return {.sequence = std::string{'O', final},
              .modifier = ModifierNumber(sequence.substr(1, 1))};
    }
    return {.sequence = std::string(sequence)};
  }
  std::string_view params = sequence.substr(1, sequence.size() - 2);
  // rxvt marks the modifier with the final byte of CSI n ~.
  int rxvt = final == '$' ? 2 : final == '^' ? 5 : final == '@' ? 6 : 0;
  if (rxvt != 0)
    return {.sequence = "[" + std::string(params) + "~", .modifier = rxvt};
  std::size_t semicolon = params.find(';');
  if (semicolon == std::string_view::npos)
    return {.sequence = std::string(sequence)};
  std::string_view first = params.substr(0, semicolon);
  int modifier = ModifierNumber(params.substr(semicolon + 1));
  if (final == '~')
    return {.sequence = "[" + std::string(first) + "~", .modifier = modifier};
  if (first == "1")
    return {.sequence = std::string{'[', final}, .modifier = modifier};
  return {.sequence = {}, .modifier = 0};
}

std::optional<std::string> SequenceKey(std::string_view sequence) {
  Lookup lookup = SplitModifier(sequence.substr(1));
  if (lookup.modifier == 0) return std::nullopt;
  for (const EscapeKey& key : kEscapeKeys) {
    if (key.sequence == lookup.sequence)
      return ExtendedKey(PickCode(key.codes, lookup.modifier));
  }
  return std::nullopt;
}

bool AllDigits(std::string_view text) {
  return text.find_first_not_of("0123456789") == std::string_view::npos;
}

// Whether `sequence` (Escape, '[' or 'O', and more) has reached its end.
bool SequenceComplete(std::string_view sequence) {
  std::string_view body = sequence.substr(2);
  if (body.empty()) return false;
  unsigned char last = body.back();
  if (sequence[1] == 'O')
    return !(body.size() == 1 && last >= '0' && last <= '9');
  if (body[0] == '[') return body.size() == 2;  // Linux console: CSI [ letter
  // rxvt's CSI n $ (Shift) ends in a byte that elsewhere is intermediate.
  if (last == '$') return AllDigits(body.substr(0, body.size() - 1));
  return last >= 0x40 && last <= 0x7e;
}

void Feed(KeyDecoder& decoder, unsigned char byte,
          std::vector<std::string>& keys);

void Start(KeyDecoder& decoder, unsigned char byte,
           std::vector<std::string>& keys) {
  if (byte == kEscape || (decoder.utf8 && text::Utf8LeadLength(byte) > 0)) {
    decoder.pending = static_cast<char>(byte);
  } else if (byte < 0x80) {
    keys.push_back(OrdinaryKey(byte));
  }
  // Any other byte from 128 up begins no character: dropped.
}

void FeedEscape(KeyDecoder& decoder, unsigned char byte,
                std::vector<std::string>& keys) {
  std::string& sequence = decoder.pending;
  if (sequence.size() == 1) {
    if (byte == kEscape) {
      keys.push_back("\x1b");  // the first Escape stood alone
      return;
    }
    sequence.clear();
    if (byte == '[' || byte == 'O') {
      sequence = {static_cast<char>(kEscape), static_cast<char>(byte)};
    } else if (std::optional<std::string> key = AltKey(byte)) {
      keys.push_back(*key);
    }
    return;
  }
  if (byte < 0x20 || byte >= 0x7f) {
    // No sequence holds this byte: the broken one is dropped, the byte is read
    // afresh.
    sequence.clear();
    Feed(decoder, byte, keys);
    return;
  }
  if (sequence.size() >= kLongestSequence) sequence = kJunk;
  sequence += static_cast<char>(byte);
  if (!SequenceComplete(sequence)) return;
  if (std::optional<std::string> key = SequenceKey(sequence))
    keys.push_back(*key);
  sequence.clear();
}

void FeedUtf8(KeyDecoder& decoder, unsigned char byte,
              std::vector<std::string>& keys) {
  std::string& character = decoder.pending;
  if ((byte & 0xc0) != 0x80) {
    character.clear();
    Feed(decoder, byte, keys);
    return;
  }
  character += static_cast<char>(byte);
  if (static_cast<int>(character.size()) <
      text::Utf8LeadLength(static_cast<unsigned char>(character[0])))
    return;
  text::Utf8Character c = text::DecodeUtf8(character, 0);
  if (c.length == character.size()) {
    if (std::optional<std::uint8_t> typed = text::TypedByte(c.code)) {
      keys.push_back(std::string(1, static_cast<char>(*typed)));
    }
  }
  character.clear();
}

void Feed(KeyDecoder& decoder, unsigned char byte,
          std::vector<std::string>& keys) {
  if (decoder.pending.empty()) {
    Start(decoder, byte, keys);
  } else if (static_cast<unsigned char>(decoder.pending[0]) == kEscape) {
    FeedEscape(decoder, byte, keys);
  } else {
    FeedUtf8(decoder, byte, keys);
  }
}

// After the wait: a lone Escape is the key, Escape O is Alt+O, the rest of
// anything unfinished is dropped.
void Settle(KeyDecoder& decoder, std::vector<std::string>& keys) {
  if (decoder.pending == "\x1b") keys.push_back("\x1b");
  if (decoder.pending == "\x1bO") keys.push_back(*AltKey('O'));
  decoder.pending.clear();
}

}  // namespace

std::vector<std::string> DecodeKeys(KeyDecoder& decoder, std::string_view bytes,
                                    int elapsedMs) {
  std::vector<std::string> keys;
  if (!decoder.pending.empty() && elapsedMs >= kEscapeWaitMs)
    Settle(decoder, keys);
  for (char c : bytes) Feed(decoder, static_cast<unsigned char>(c), keys);
  return keys;
}

bool DecodePending(const KeyDecoder& decoder) {
  return !decoder.pending.empty();
}

}  // namespace console
