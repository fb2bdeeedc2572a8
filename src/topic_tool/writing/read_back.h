// Reading a topic file just made back with the program's own field reader,
// before it is trusted: what the drill will read must be the cards.
#pragma once

#include <string>
#include <string_view>

#include "topic_tool/files/topic_files.h"
#include "topic_tool/writing/card_encoding.h"

namespace topic_tool {

// Whether `bytes`, the topic file as written (the bytes made, or the file
// read back once it was found to hold them), read with the program's own
// reader give exactly the cards of `encoded`, each text the bytes at its
// place.
bool ReadsBackAs(std::string_view bytes, const std::string& shownName,
                 const EncodedDeck& encoded);
// The same for the file as read already, which its rules then need not
// read again.
bool ReadsBackAs(const DataFileText& read, const EncodedDeck& encoded);

}  // namespace topic_tool
