// Lines and columns of a data file, worked out from byte offsets only when
// someone asks: the field reader counts no lines. The rule is the text
// room's (text/text_position.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "text/text_encoding.h"
#include "text/text_position.h"

namespace topics {

using TextPosition = text::TextPosition;

// How far a scan of a file's lines has got, so that look-ups in ascending
// order read each byte once.
using LineCursor = text::LineScan;

// The position of the byte at `offset` of a file's `bytes`, in `encoding`
// (a UTF-8 file starts with its byte-order mark), scanning on from `cursor`
// (from the first byte again when `offset` lies before it). None when
// `offset` lies past the bytes.
std::optional<TextPosition> AdvanceLineCursor(LineCursor& cursor,
                                              std::string_view bytes,
                                              std::int64_t offset,
                                              text::TextEncoding encoding);

}  // namespace topics
