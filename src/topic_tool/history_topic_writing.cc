// The topic that missed and due write: the chosen cards found again in their
// topic files by the term the history spells, encoded as import encodes a
// topic, and written as import writes one (its file whole, then the list),
// or in place of the one written last time under the same name.
#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>

#include "text/code_page_text.h"
#include "topic_tool/files/topic_files.h"
#include "topic_tool/history_context.h"
#include "topic_tool/writing/atomic_file.h"
#include "topic_tool/writing/card_encoding.h"
#include "topic_tool/writing/file_naming.h"
#include "topic_tool/writing/topic_list_edit.h"
#include "topics/file_access.h"
#include "topics/file_names.h"

namespace topic_tool {
namespace {

// A card of a topic file, found by its term as the history spells it.
struct SourceCard {
  // In the encoding of its topic file, as utf8 tells, until TopicBytesOf brings all the cards to
  // one encoding.
  std::string term;
  std::string definition;
  bool utf8 = false;
};

struct SourceTopic {
  // Set on the first attempt, whether or not it succeeds, so that a file that fails is not tried
  // again for each card.
  bool read = false;
  // A topic that no longer reads has no cards to take.
  DataFileText text;
  std::unordered_map<std::string, std::size_t> byTerm;  // UTF-8 term
};

// The cards taken so far, from the topic files read as they were needed.
struct Taking {
  const Context& context;
  // Keyed by the index of the listed topic. A std::map keeps its elements in place while others
  // are added, so a reference from ReadSource stays good as more topics are read.
  std::map<int, SourceTopic> sources{};
  std::vector<SourceCard> cards{};
  // Topic and row of each card in `cards`, so that no row is taken twice when two history cards
  // lead to it or a fill card was chosen already.
  std::set<std::pair<int, std::size_t>> taken{};
  std::vector<std::string> gone{};
};

// Reads the topic file on first use and indexes its rows by term; later calls return what was
// kept. After a failed read byTerm stays empty, so Take finds none of that topic's cards and they
// count as gone.
const SourceTopic& ReadSource(Taking& taking, int topic) {
  SourceTopic& source = taking.sources[topic];
  if (source.read) return source;
  source.read = true;
  source.text = ReadNamedDataFile(taking.context.topics[topic].file, {}, {});
  if (source.text.failure) return source;
  for (std::size_t i = 0; i < source.text.seconds.size(); ++i) {
    std::string term(source.text.firsts[i].Text());
    // The first row wins when a term stands twice: with the same term in rows 2 and 5, the index
    // gives 2. Keys are UTF-8 whatever the file's encoding, because the lookup in Take is by UTF-8
    // term.
    source.byTerm.try_emplace(
        source.text.utf8 ? term : text::Utf8OfCodePage(term), i);
  }
  return source;
}

// False when the card's term is no longer in its topic.
bool Take(Taking& taking, const Chosen& pick) {
  const SourceTopic& source = ReadSource(taking, pick.topic);
  std::string term =
      UnescapedField(taking.context.history.cards[pick.card].rawTerm);
  auto at = source.byTerm.find(term);
  if (at == source.byTerm.end()) return false;
  // A row taken before still counts as found. Returning false would list its term as gone although
  // its card is among those taken.
  if (!taking.taken.insert({pick.topic, at->second}).second) return true;
  taking.cards.push_back(
      {.term = std::string(source.text.firsts[at->second].Text()),
       .definition = std::string(source.text.seconds[at->second].Text()),
       .utf8 = source.text.utf8});
  return true;
}

// In UTF-8 when any card comes from a UTF-8 topic, else in the code page.
std::string TopicBytesOf(std::vector<SourceCard>& cards) {
  bool utf8 = std::any_of(cards.begin(), cards.end(),
                          [](const SourceCard& c) { return c.utf8; });
  std::vector<FieldForm> terms, definitions;
  for (SourceCard& card : cards) {
    // Conversion comes before FormOf, so that each form is made from the bytes to be written. It
    // changes the cards in place but not their utf8 flag, so a second call on the same cards would
    // convert them again.
    if (utf8 && !card.utf8) {
      card.term = text::Utf8OfCodePage(card.term);
      card.definition = text::Utf8OfCodePage(card.definition);
    }
    terms.push_back(FormOf(card.term));
    definitions.push_back(FormOf(card.definition));
  }
  return TopicFileBytes(utf8, terms, definitions);
}

struct Written {
  std::string fileName;
  int listedAs = 0;
  bool replaced = false;
};

// In place of the list's topic named `nameBytes`, if there is one.
bool ReplaceNamed(const TopicFolder& folder, const std::string& nameBytes,
                  const std::string& topicBytes, Written& written,
                  std::string& error) {
  // The result is true both after a replacement and when no topic has the name; written.replaced
  // tells the two apart. The list is not rewritten, so a replaced topic keeps its number.
  const DataFileText& list = folder.list;
  for (std::size_t i = 0; i < list.seconds.size(); ++i) {
    // Compared byte for byte, so nameBytes must already be in the list's encoding. The first match
    // ends the search.
    if (list.firsts[i].Text() != nameBytes) continue;
    std::string file(list.seconds[i].Text());
    topics::NameResolution found;
    std::string path =
        topics::ResolveDataFileName(file, found) == 0
            ? found.path
            : std::filesystem::current_path().string() + "/" + file;
    written.fileName = file;
    written.listedAs = static_cast<int>(i) + 1;
    written.replaced = true;
    if (!ReplaceTopicFile(GuardFor(folder, static_cast<int>(i) + 1, {}), path,
                          topicBytes, &error)) {
      error = file + " cannot be written: " + error;
      return false;
    }
    return true;
  }
  return true;
}

// A new topic file and the list with it.
bool WriteNew(const TopicFolder& folder, const std::string& name,
              const std::string& nameBytes, const std::string& topicBytes,
              Written& written, std::string& error) {
  written.fileName = NewTopicFileName(
      name, [&](const std::string& file) { return NameTaken(folder, file); });
  if (written.fileName.empty()) {
    error = "no free file name for the topic " + name;
    return false;
  }
  // Built before any file is written, so that a list which cannot take the topic stops the work
  // early.
  std::optional<std::string> listBytes =
      ListWithTopic(folder.list, FormOf(nameBytes), FormOf(written.fileName));
  if (!listBytes) {
    error = folder.listName + ": its count cannot be rewritten in place";
    return false;
  }
  PendingFile topicFile, listFile;
  std::string path =
      std::filesystem::current_path().string() + "/" + written.fileName;
  WriteGuard guard = GuardFor(folder, 0, {});
  // The steps run in this order and stop at the first failure. Both files are prepared before
  // either is committed, so a list that cannot be prepared keeps the topic file from being
  // committed. The topic file goes first, so that the list is not committed while the file it
  // names is not.
  if (!WritePending(guard, WriteRole::TopicFile, path, topicBytes, topicFile,
                    &error) ||
      !WritePending(guard, WriteRole::TopicList, folder.listPath, *listBytes,
                    listFile, &error) ||
      !CommitPending(topicFile, &error) || !CommitPending(listFile, &error)) {
    error = "the topic cannot be written: " + error;
    return false;
  }
  // One past the list's count: 3 gives 4, and a count below zero is taken as 0 and gives 1.
  written.listedAs = std::max<int>(folder.list.count, 0) + 1;
  return true;
}

// Called when no card was taken. Either every chosen card was gone, or none was chosen at all;
// `gone` tells which. Neither counts as a failure.
int SayNothingWritten(const Taking& taking, const std::string& what,
                      std::FILE* out) {
  if (!taking.gone.empty()) {
    std::fprintf(out,
                 "quillory-topic: the %s terms are no longer in their "
                 "topics (%s): nothing is written\n",
                 what.c_str(), Joined(taking.gone).c_str());
  } else {
    std::fprintf(out, "quillory-topic: no card is %s: nothing is written\n",
                 what.c_str());
  }
  return kExitDone;
}

void SayWritten(const Written& written, const Taking& taking, std::size_t own,
                const std::string& name, const std::string& what,
                std::FILE* out) {
  std::fprintf(out, "quillory-topic: %s %s: %zu %s %s, %s topic %d \"%s\"\n",
               written.replaced ? "replaced" : "wrote",
               written.fileName.c_str(), own, own == 1 ? "card" : "cards",
               what.c_str(), written.replaced ? "still listed as" : "listed as",
               written.listedAs, name.c_str());
  if (!taking.gone.empty()) {
    std::fprintf(out,
                 "quillory-topic: left out, no longer in their topics: %s\n",
                 Joined(taking.gone).c_str());
  }
  // `own` was counted before filling and cards are only added, so this cannot wrap below zero: 4
  // cards with 1 of its own give 3.
  std::size_t filled = taking.cards.size() - own;
  if (filled > 0) {
    std::fprintf(out,
                 "quillory-topic: filled up with the %zu slowest answered "
                 "%s of the same topics, so that every question has four "
                 "choices\n",
                 filled, filled == 1 ? "card" : "cards");
  } else if (taking.cards.size() < static_cast<std::size_t>(kChoices)) {
    std::fprintf(out,
                 "quillory-topic: only %zu cards in all: questions will "
                 "have fewer than four choices\n",
                 taking.cards.size());
  }
}

}  // namespace

int WriteTopic(const Context& context, const std::vector<Chosen>& chosen,
               const std::vector<Chosen>& fill, const std::string& name,
               const std::string& what, std::FILE* out, std::FILE* err) {
  Taking taking{.context = context};
  for (const Chosen& pick : chosen) {
    if (!Take(taking, pick)) {
      taking.gone.push_back(
          UnescapedField(context.history.cards[pick.card].rawTerm));
    }
  }
  if (taking.cards.empty()) return SayNothingWritten(taking, what, out);
  std::size_t own = taking.cards.size();
  for (const Chosen& pick : fill) {
    // Tested before each card, so nothing is added once the chosen cards reach kChoices. A fill
    // card whose term is gone is passed over without a message and the next one is tried.
    if (taking.cards.size() >= static_cast<std::size_t>(kChoices)) break;
    Take(taking, pick);
  }
  std::string topicBytes = TopicBytesOf(taking.cards);
  const TopicFolder& folder = context.folder;
  Diagnostics diagnostics;
  std::string nameBytes = EncodeLoneText(
      name, folder.list.utf8, folder.listName, "the topic's name", diagnostics);
  PrintMessages(diagnostics, err);
  FolderLock lock;
  Written written;
  std::string error;
  // A failed replacement must end here: going on to WriteNew would add a second topic of the same
  // name.
  if (!ReplaceNamed(folder, nameBytes, topicBytes, written, error) ||
      (!written.replaced &&
       !WriteNew(folder, name, nameBytes, topicBytes, written, error))) {
    return HistoryFailure(err, error);
  }
  SayWritten(written, taking, own, name, what, out);
  return kExitDone;
}

}  // namespace topic_tool
