// A vocabulary file's XML read in one streaming pass into plain tables: its
// identifiers, entries with their texts, and lessons. No tree is built.
#pragma once

#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "topic_tool/files/diagnostics.h"
#include "topic_tool/files/source_text.h"

namespace topic_tool {

struct KvtmlIdentifier {
  std::string id{};
  std::string name{};
  std::string locale{};
};

// An element's text content, a stretch of KvtmlFile::texts, and the line
// its element starts on. A file is at most 2 GiB, so the stretch's bounds
// and the line take four bytes each: a translation holds two of these.
struct KvtmlContent {
  bool found = false;
  std::uint32_t start = 0;
  std::uint32_t size = 0;
  std::int32_t line = 0;
};

struct KvtmlTranslation {
  std::string
      id;  // the first version's: "o" the original, "t" the first translation
  KvtmlContent text{};
  KvtmlContent comment{};
};

// Its translations stand together in KvtmlFile::translations.
struct KvtmlEntry {
  std::string id{};
  long line = 0;
  std::size_t firstTranslation = 0;
  std::size_t translationCount = 0;
};

struct KvtmlLesson {
  std::string name{};
  int parent = -1;  // the lesson it is inside, or -1
  std::vector<std::string> entries{};
};

struct KvtmlFile {
  std::string rootName{};  // of the outermost element
  long rootLine = 0;
  std::string version{};
  std::string title{};
  std::string generator{};
  bool declaresEntities = false;
  std::vector<KvtmlIdentifier> identifiers{};
  // Of either version; a deque, so that adding one never moves the others.
  std::deque<KvtmlEntry> entries{};
  std::vector<KvtmlTranslation> translations{};  // of every entry, in turn
  std::vector<KvtmlLesson> lessons{};
  // The entries' texts one after another, so that they take no allocation
  // each.
  std::string texts{};
};

inline std::span<KvtmlTranslation> TranslationsOf(KvtmlFile& file,
                                                  const KvtmlEntry& entry) {
  return std::span(file.translations)
      .subspan(entry.firstTranslation, entry.translationCount);
}

inline std::string_view ContentText(std::string_view texts,
                                    const KvtmlContent& content) {
  return texts.substr(content.start, content.size);
}

// False, with the error at the line of the parser's first fault, when the
// text is not well-formed XML. Nothing is fetched: not the DTD the file
// names, not an entity.
bool ParseKvtml(const SourceText& source, KvtmlFile& file,
                Diagnostics& diagnostics);

}  // namespace topic_tool
