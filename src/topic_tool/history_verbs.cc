// history, missed, due and stats: the history read once, matched against
// the topics the folder's list names now, and the new topic written as
// import writes one (its file whole, then the list), or in place of the one
// written last time under the same name.
#include "topic_tool/history_verbs.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <unordered_map>

#include <strings.h>
#include <unistd.h>

#include "text/code_page_text.h"
#include "topic_tool/files/topic_files.h"
#include "topic_tool/files/topic_folder.h"
#include "topic_tool/history/history_log.h"
#include "topic_tool/history/sparkline.h"
#include "topic_tool/writing/atomic_file.h"
#include "topic_tool/writing/card_encoding.h"
#include "topic_tool/writing/file_naming.h"
#include "topic_tool/writing/topic_list_edit.h"
#include "topics/file_access.h"
#include "topics/file_names.h"

namespace topic_tool {
namespace {

constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;
constexpr int kExitWrongUse = 2;
constexpr std::size_t kChoices = 4;  // a question screen's
constexpr int kHardest = 5;
constexpr std::size_t kSparkPasses = 20;

int Failure(std::FILE* err, const std::string& text) {
  std::fprintf(err, "quillory-topic: error: %s\n", text.c_str());
  return kExitFailed;
}

// A topic of the folder's list as the verbs see it.
struct Listed {
  std::string file;
  std::string nameBytes;  // in the list's encoding
  std::string name;       // UTF-8
  // Index into History::topics, or -1 when no row kept for this folder names the file.
  int historyTopic = -1;
};

// Three kinds of index meet here: record numbers of the list, positions in `topics`, which holds
// only the topics asked for, and positions in history.topics. Listed::historyTopic leads from the
// second to the third, ListedOfHistoryTopic back.
struct Context {
  TopicFolder folder;
  History history;
  std::vector<Listed> topics;  // those asked for, in list order
};

// An operand is either the shown name, exact, or the file name without regard to letter case. The
// sizes are compared because strncasecmp would otherwise accept a longer file name that starts
// with `wanted`.
bool Matches(const Listed& topic, const std::string& wanted) {
  return topic.name == wanted ||
         (topic.file.size() == wanted.size() &&
          strncasecmp(topic.file.data(), wanted.data(), wanted.size()) == 0);
}

bool LoadContext(const MemoryOptions& options, Context& context,
                 std::FILE* err) {
  Diagnostics diagnostics;
  if (!ReadTopicFolder(context.folder, diagnostics)) {
    PrintMessages(diagnostics, err);
    return false;
  }
  if (!context.folder.hasList) {
    Failure(err, "there is no topic list (DATLOC.DAT) in this folder");
    return false;
  }
  std::string bytes, error;
  if (!ReadHistoryFile(options.history, bytes, &error)) {
    Failure(
        err,
        "the history " + options.history + " cannot be read: " + error +
            (errno == ENOENT ? " (quillory-topic history on starts one)" : ""));
    return false;
  }
  // Rows count only if their folder field equals the current folder's path, so the same topics
  // moved elsewhere start without a history.
  ParseHistory(std::move(bytes), std::filesystem::current_path().string(),
               options.history, err, context.history);
  const DataFileText& list = context.folder.list;
  std::set<std::string> found;
  for (std::size_t i = 0; i < list.seconds.size(); ++i) {
    const std::string& recordName = list.firsts[i].text;
    const std::string& recordFile = list.seconds[i].text;
    Listed topic{
        .file = recordFile,
        .nameBytes = recordName,
        .name = list.utf8 ? recordName : text::Utf8OfCodePage(recordName)};
    // The history is searched in UTF-8, so a name from a code-page list is converted first;
    // without that a name with an ü would not match.
    topic.historyTopic = HistoryTopicOf(
        context.history,
        list.utf8 ? recordFile : text::Utf8OfCodePage(recordFile));
    bool wanted = options.topics.empty();
    // No break on a match: two operands may mean the same topic, once by name and once by file,
    // and both have to land in `found` or the check below would report the second as unknown.
    for (const std::string& name : options.topics) {
      if (Matches(topic, name)) {
        wanted = true;
        found.insert(name);
      }
    }
    if (wanted) context.topics.push_back(std::move(topic));
  }
  for (const std::string& name : options.topics) {
    if (found.count(name) == 0) {
      Failure(err, "the topic list names no topic " + name);
      return false;
    }
  }
  return true;
}

// A card of a topic file, found by its term as the history spells it.
struct SourceCard {
  std::string term;
  std::string definition;
  bool utf8 = false;
};

struct SourceTopic {
  bool read = false;
  // A topic that no longer reads has no cards to take.
  DataFileText text;
  std::unordered_map<std::string, std::size_t> byTerm;  // UTF-8 term
};

// Reads each topic file at most once per run of WriteTopic. `read` is set before the attempt, so a
// file that fails is not tried again and keeps an empty `byTerm`. The reference stays good while
// other topics are added, because std::map does not move its elements.
const SourceTopic& ReadSource(std::map<int, SourceTopic>& sources,
                              const Context& context, int topic) {
  SourceTopic& source = sources[topic];
  if (source.read) return source;
  source.read = true;
  source.text = ReadNamedDataFile(context.topics[topic].file, {}, {});
  if (source.text.failure) return source;
  for (std::size_t i = 0; i < source.text.seconds.size(); ++i) {
    const std::string& term = source.text.firsts[i].text;
    // With a term twice in the file the first record wins; try_emplace leaves it in place.
    source.byTerm.try_emplace(
        source.text.utf8 ? term : text::Utf8OfCodePage(term), i);
  }
  return source;
}

// Which listed topic a history card belongs to, or -1.
std::vector<int> ListedOfHistoryTopic(const Context& context) {
  std::vector<int> listed(context.history.topics.size(), -1);
  for (std::size_t i = 0; i < context.topics.size(); ++i) {
    // Two list records can lead to the same history topic; the first in list order keeps it.
    // History topics that are unlisted or not asked for stay at -1, which is how missed and due
    // drop their cards.
    int h = context.topics[i].historyTopic;
    if (h >= 0 && listed[h] < 0) listed[h] = static_cast<int>(i);
  }
  return listed;
}

struct Chosen {
  int topic;  // listed
  std::int32_t card;
};

// What WriteTopic has done so far, gathered for its closing report: `listedAs` counts from 1,
// `filled` is the number of cards added beyond the chosen ones, and `gone` holds the terms not
// found in their files.
struct Written {
  std::string fileName;
  int listedAs = 0;
  bool replaced = false;
  std::size_t cards = 0;
  std::size_t filled = 0;
  std::vector<std::string> gone;
};

std::string Joined(const std::vector<std::string>& texts) {
  std::string out;
  for (const std::string& t : texts) out += (out.empty() ? "" : ", ") + t;
  return out;
}

// Writes the cards `chosen` (and, below four, the first of `fill`) as the
// topic `name` (UTF-8) or the one named by the list bytes `nameBytes`.
int WriteTopic(const Context& context, const std::vector<Chosen>& chosen,
               const std::vector<Chosen>& fill, const std::string& name,
               const std::string& what, std::FILE* out, std::FILE* err) {
  // The work goes in this order: collect the cards, bring them to one encoding, then either
  // replace the file of a listed topic of this name or add a new file and a list record, and
  // report last.
  std::map<int, SourceTopic> sources;
  const History& history = context.history;
  std::vector<SourceCard> cards;
  std::set<std::pair<int, std::size_t>> taken;
  Written written;
  // False means that the term is not found in its topic file, also when that file did not read. A
  // card already taken gives true without being added again, so the caller does not list it as
  // gone.
  auto take = [&](const Chosen& pick) {
    const SourceTopic& source = ReadSource(sources, context, pick.topic);
    std::string term = UnescapedField(history.cards[pick.card].rawTerm);
    auto at = source.byTerm.find(term);
    if (at == source.byTerm.end()) return false;
    if (!taken.insert({pick.topic, at->second}).second) return true;
    cards.push_back({.term = source.text.firsts[at->second].text,
                     .definition = source.text.seconds[at->second].text,
                     .utf8 = source.text.utf8});
    return true;
  };
  for (const Chosen& pick : chosen) {
    if (!take(pick)) {
      written.gone.push_back(UnescapedField(history.cards[pick.card].rawTerm));
    }
  }
  // Nothing to write is not an error: the status is 0 and the list and files stay as they are. The
  // two messages tell chosen cards that have vanished from no cards chosen.
  if (cards.empty()) {
    if (!written.gone.empty()) {
      std::fprintf(out,
                   "quillory-topic: the %s terms are no longer in their "
                   "topics (%s): nothing is written\n",
                   what.c_str(), Joined(written.gone).c_str());
    } else {
      std::fprintf(out, "quillory-topic: no card is %s: nothing is written\n",
                   what.c_str());
    }
    return kExitDone;
  }
  std::size_t own = cards.size();
  // `fill` holds the chosen cards as well; `take` skips those as already taken, and terms that are
  // gone add nothing, so the loop goes on to the next candidate until there are four cards or no
  // more candidates.
  for (const Chosen& pick : fill) {
    if (cards.size() >= kChoices) break;
    take(pick);
  }
  written.filled = cards.size() - own;
  // One file has one encoding. A single UTF-8 card makes the whole topic UTF-8 and the code-page
  // cards are converted; if all are in the code page, no conversion is made.
  bool utf8 = std::any_of(cards.begin(), cards.end(),
                          [](const SourceCard& c) { return c.utf8; });
  std::vector<FieldForm> terms, definitions;
  for (SourceCard& card : cards) {
    if (utf8 && !card.utf8) {
      card.term = text::Utf8OfCodePage(card.term);
      card.definition = text::Utf8OfCodePage(card.definition);
    }
    terms.push_back(FormOf(card.term));
    definitions.push_back(FormOf(card.definition));
  }
  std::string topicBytes = TopicFileBytes(utf8, terms, definitions);

  // The list: the record of this name if there is one, else a new one.
  const TopicFolder& folder = context.folder;
  const DataFileText& list = folder.list;
  Diagnostics diagnostics;
  // The name is put in the list's encoding here because the search below compares bytes with the
  // list's own records.
  std::string nameBytes = EncodeLoneText(name, list.utf8, folder.listName,
                                         "the topic's name", diagnostics);
  PrintMessages(diagnostics, err);
  FolderLock lock;
  std::string error;
  for (std::size_t i = 0; i < list.seconds.size(); ++i) {
    if (list.firsts[i].text != nameBytes) continue;
    const std::string& file = list.seconds[i].text;
    // The record's name is resolved to the file as it is on disk; if that fails, the path is the
    // name the list gives, in the current folder.
    topics::NameResolution found;
    std::string path =
        topics::ResolveDataFileName(file, found) == 0
            ? found.path
            : std::filesystem::current_path().string() + "/" + file;
    // The list is not touched here, since name, file and count stay the same. Record numbers start
    // at 1, hence i + 1.
    if (!ReplaceTopicFile(GuardFor(folder, static_cast<int>(i) + 1, {}), path,
                          topicBytes, &error))
      return Failure(err, file + " cannot be written: " + error);
    written.fileName = file;
    written.listedAs = static_cast<int>(i) + 1;
    written.replaced = true;
    break;
  }
  if (!written.replaced) {
    written.fileName = NewTopicFileName(
        name, [&](const std::string& file) { return NameTaken(folder, file); });
    if (written.fileName.empty())
      return Failure(err, "no free file name for the topic " + name);
    // The new list is built before any file is written, so a list that cannot take the record ends
    // the verb with the folder unchanged.
    std::optional<std::string> listBytes =
        ListWithTopic(list, FormOf(nameBytes), FormOf(written.fileName));
    if (!listBytes) {
      return Failure(
          err, folder.listName + ": its count cannot be rewritten in place");
    }
    // Both files are written as pending first, and committed only when both writes have succeeded.
    // The topic goes before the list: if the second commit fails, the folder can be left with a
    // file no list names, but not with a list naming a file that is missing.
    PendingFile topicFile, listFile;
    std::string path =
        std::filesystem::current_path().string() + "/" + written.fileName;
    WriteGuard guard = GuardFor(folder, 0, {});
    if (!WritePending(guard, WriteRole::TopicFile, path, topicBytes, topicFile,
                      &error) ||
        !WritePending(guard, WriteRole::TopicList, folder.listPath, *listBytes,
                      listFile, &error) ||
        !CommitPending(topicFile, &error) || !CommitPending(listFile, &error)) {
      return Failure(err, "the topic cannot be written: " + error);
    }
    // A count below 0 is taken as 0, so the first topic is listed as 1; a list of 4 gives 5.
    written.listedAs = std::max<int>(list.count, 0) + 1;
  }
  std::fprintf(out, "quillory-topic: %s %s: %zu %s %s, %s topic %d \"%s\"\n",
               written.replaced ? "replaced" : "wrote",
               written.fileName.c_str(), own, own == 1 ? "card" : "cards",
               what.c_str(), written.replaced ? "still listed as" : "listed as",
               written.listedAs, name.c_str());
  if (!written.gone.empty()) {
    std::fprintf(out,
                 "quillory-topic: left out, no longer in their topics: %s\n",
                 Joined(written.gone).c_str());
  }
  if (written.filled > 0) {
    std::fprintf(out,
                 "quillory-topic: filled up with the %zu slowest answered "
                 "%s of the same topics, so that every question has four "
                 "choices\n",
                 written.filled, written.filled == 1 ? "card" : "cards");
  } else if (cards.size() < kChoices) {
    std::fprintf(out,
                 "quillory-topic: only %zu cards in all: questions will "
                 "have fewer than four choices\n",
                 cards.size());
  }
  return kExitDone;
}

// The slowest answered cards of the topics of `chosen`, slowest first.
std::vector<Chosen> SlowestOf(const Context& context,
                              const std::vector<Chosen>& chosen) {
  // The result includes the chosen cards themselves; WriteTopic passes over them. Only topics that
  // gave at least one chosen card are drawn on.
  std::vector<int> listed = ListedOfHistoryTopic(context);
  std::set<int> topics;
  for (const Chosen& c : chosen) topics.insert(c.topic);
  std::vector<Chosen> slow;
  const History& history = context.history;
  for (std::size_t i = 0; i < history.cards.size(); ++i) {
    int topic = listed[history.cards[i].topic];
    if (topic >= 0 && topics.count(topic) > 0) {
      slow.push_back({topic, static_cast<std::int32_t>(i)});
    }
  }
  // Sorted by the time of the latest answer, not a mean; equal times keep the order in which the
  // cards first appear in the history.
  std::stable_sort(slow.begin(), slow.end(),
                   [&](const Chosen& a, const Chosen& b) {
                     return history.cards[a.card].lastSeconds >
                            history.cards[b.card].lastSeconds;
                   });
  return slow;
}

std::string DefaultMissedName(const Context& context,
                              const std::vector<Chosen>& chosen) {
  std::vector<std::string> names;
  std::set<int> seen;
  for (const Chosen& c : chosen) {
    if (seen.insert(c.topic).second)
      names.push_back(context.topics[c.topic].name);
  }
  return "Missed: " + Joined(names);
}

bool ParseCount(const std::string& text, int& value) {
  // Accepts plain digits from 1 on: "7" passes, while "0", "7d" and "+7" are refused, as is a
  // number too large for int. `value` may be changed even when the result is false.
  auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && value >= 1;
}

bool ColourOn(std::FILE* out) {
  const char* noColour = std::getenv("NO_COLOR");
  return isatty(fileno(out)) && (noColour == nullptr || *noColour == '\0');
}

std::string CardWord(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " card" : " cards");
}

}  // namespace

int Missed(const MemoryOptions& options, std::FILE* out, std::FILE* err) {
  Context context;
  if (!LoadContext(options, context, err)) return kExitFailed;
  const History& history = context.history;
  std::vector<int> listed = ListedOfHistoryTopic(context);
  // The last pass of each topic, unless a window of days is asked for.
  std::vector<std::int32_t> lastPass(history.topics.size(), -1);
  for (std::size_t t = 0; t < history.topics.size(); ++t) {
    if (!history.topics[t].passes.empty())
      lastPass[t] = history.topics[t].passes.back();
  }
  std::vector<Chosen> chosen;
  std::vector<bool> picked(history.cards.size(), false);
  for (const HistoryEntry& entry : history.entries) {
    // A card enters once, at its first miss that counts. The mark is set only after the window
    // test, so a miss outside the window does not hide a later one inside it.
    if (entry.tries < 2 || picked[entry.card]) continue;
    std::int32_t topic = history.cards[entry.card].topic;
    if (listed[topic] < 0) continue;
    // The window includes today: with today 100 and 7 days, days 94 to 100 count. Without one, an
    // entry has to be in the last pass of its own topic.
    bool inWindow = options.sinceDays
                        ? entry.day > options.today - *options.sinceDays
                        : entry.pass == lastPass[topic];
    if (!inWindow) continue;
    picked[entry.card] = true;
    chosen.push_back({listed[topic], entry.card});
  }
  // The sort puts the topics in list order; being stable, it keeps each topic's cards in the order
  // they were missed.
  std::stable_sort(
      chosen.begin(), chosen.end(),
      [](const Chosen& a, const Chosen& b) { return a.topic < b.topic; });
  if (chosen.empty()) {
    std::fprintf(
        out, "quillory-topic: no card was missed %s: nothing is written\n",
        options.sinceDays
            ? ("in the last " + std::to_string(*options.sinceDays) + " days")
                  .c_str()
            : "in the last pass");
    return kExitDone;
  }
  std::string name =
      options.name.empty() ? DefaultMissedName(context, chosen) : options.name;
  return WriteTopic(context, chosen, SlowestOf(context, chosen), name, "missed",
                    out, err);
}

int Due(const MemoryOptions& options, std::FILE* out, std::FILE* err) {
  Context context;
  if (!LoadContext(options, context, err)) return kExitFailed;
  const History& history = context.history;
  std::vector<int> listed = ListedOfHistoryTopic(context);
  std::vector<Chosen> due;
  for (std::size_t i = 0; i < history.cards.size(); ++i) {
    const HistoryCard& card = history.cards[i];
    int topic = listed[card.topic];
    // A card in box 3 last answered on day 100 is due on 104, and stays due on every later day
    // until it is answered again.
    if (topic >= 0 && card.DueDay() <= options.today) {
      due.push_back({topic, static_cast<std::int32_t>(i)});
    }
  }
  // Most overdue first; among equals, in the order of the list.
  std::stable_sort(due.begin(), due.end(),
                   [&](const Chosen& a, const Chosen& b) {
                     std::int32_t da = history.cards[a.card].DueDay();
                     std::int32_t db = history.cards[b.card].DueDay();
                     return da != db ? da < db : a.topic < b.topic;
                   });
  // Cut after the sort, so the most overdue cards remain. The cast needs a limit that is not
  // negative; ParseCount lets only 1 or more through.
  if (due.size() > static_cast<std::size_t>(options.limit))
    due.resize(options.limit);
  if (due.empty()) {
    std::fprintf(out,
                 "quillory-topic: no card is due today: nothing is written\n");
    return kExitDone;
  }
  std::string name = options.name.empty() ? "Due today" : options.name;
  return WriteTopic(context, due, SlowestOf(context, due), name, "due", out,
                    err);
}

int Stats(const MemoryOptions& options, std::FILE* out, std::FILE* err) {
  Context context;
  if (!LoadContext(options, context, err)) return kExitFailed;
  const History& history = context.history;
  // Cards due and the hardest, each topic's, in one sweep over the cards.
  std::vector<std::size_t> dueCount(history.topics.size(), 0);
  std::vector<std::vector<std::int32_t>> hardest(history.topics.size());
  // Covers every card kept from the history, also of topics no longer listed; their figures are
  // simply not printed. Only cards with a miss can be among the hardest.
  for (std::size_t i = 0; i < history.cards.size(); ++i) {
    const HistoryCard& card = history.cards[i];
    if (card.DueDay() <= options.today) ++dueCount[card.topic];
    if (card.misses > 0)
      hardest[card.topic].push_back(static_cast<std::int32_t>(i));
  }
  bool colour = !options.tsv && ColourOn(out);
  const char* bold = colour ? "\x1b[1m" : "";
  const char* plain = colour ? "\x1b[0m" : "";
  if (options.tsv) {
    std::fprintf(
        out, "topic\tfile\tpasses\tlast\tright_first\ttrend\thardest\tdue\n");
  }
  for (const Listed& topic : context.topics) {
    std::vector<double> shares;
    std::int32_t lastDay = 0;
    std::vector<std::string> hard;
    std::size_t dueCards = 0;
    std::size_t passes = 0;
    if (topic.historyTopic >= 0) {
      const HistoryTopic& own = history.topics[topic.historyTopic];
      passes = own.passes.size();
      // Sparkline and trend see only the last 20 passes: with 25 passes the loop starts at 5.
      // `passes` itself stays the full number.
      std::size_t from = passes > kSparkPasses ? passes - kSparkPasses : 0;
      for (std::size_t p = from; p < passes; ++p) {
        const HistoryPass& pass = history.passes[own.passes[p]];
        // No division by 0: a pass is made for a row that is counted in `terms` at once.
        shares.push_back(static_cast<double>(pass.rightFirst) / pass.terms);
      }
      if (passes > 0) lastDay = history.passes[own.passes.back()].day;
      std::vector<std::int32_t>& cards = hardest[topic.historyTopic];
      std::size_t shown = std::min<std::size_t>(cards.size(), kHardest);
      // Only the places shown, five at most, need an order. This sorts the topic's list in
      // `hardest` in place, and cards with equal misses come in no fixed order.
      std::partial_sort(cards.begin(), cards.begin() + shown, cards.end(),
                        [&](std::int32_t a, std::int32_t b) {
                          return history.cards[a].misses >
                                 history.cards[b].misses;
                        });
      for (std::size_t i = 0; i < shown; ++i) {
        const HistoryCard& card = history.cards[cards[i]];
        hard.push_back(UnescapedField(card.rawTerm) + " (" +
                       std::to_string(card.misses) + " missed)");
      }
      dueCards = dueCount[topic.historyTopic];
    }
    std::string last = passes > 0 ? DayText(lastDay) : "never";
    if (options.tsv) {
      std::string shareList;
      for (double s : shares) {
        // Whole percent, rounded: 2 of 3 right gives 66.67, plus 0.5 and cut, 67.
        shareList += (shareList.empty() ? "" : ",") +
                     std::to_string(static_cast<int>(s * 100 + 0.5));
      }
      std::string hardList;
      for (const std::string& h : hard) {
        hardList += (hardList.empty() ? "" : "; ") + h;
      }
      // Names and terms are escaped so that a TAB or line end in them cannot break the columns.
      // The terms were unescaped for `hard`, so the joined list is escaped again as a whole.
      std::fprintf(out, "%s\t%s\t%zu\t%s\t%s\t%s\t%s\t%zu\n",
                   review::EscapedHistoryField(topic.name).c_str(),
                   review::EscapedHistoryField(topic.file).c_str(), passes,
                   last.c_str(), shareList.c_str(),
                   passes > 0 ? Trend(shares) : "",
                   review::EscapedHistoryField(hardList).c_str(), dueCards);
      continue;
    }
    std::fprintf(out, "%s%s%s (%s)\n", bold, topic.name.c_str(), plain,
                 topic.file.c_str());
    // This must stay before the lines below: without a pass `shares` is empty and shares.back()
    // would have no element.
    if (passes == 0) {
      std::fprintf(out, "  never drilled\n");
      continue;
    }
    std::fprintf(out, "  passes       %zu, the last on %s\n", passes,
                 last.c_str());
    const char* trend = Trend(shares);
    const char* trendColour = !colour                              ? ""
                              : std::strcmp(trend, "rising") == 0  ? "\x1b[32m"
                              : std::strcmp(trend, "falling") == 0 ? "\x1b[31m"
                                                                   : "";
    std::fprintf(out, "  right first  %s %d%%, %s%s%s\n",
                 Sparkline(shares).c_str(),
                 static_cast<int>(shares.back() * 100 + 0.5), trendColour,
                 trend, colour ? plain : "");
    std::fprintf(out, "  hardest      %s\n",
                 hard.empty() ? "none missed" : Joined(hard).c_str());
    std::fprintf(out, "  due today    %s\n", CardWord(dueCards).c_str());
  }
  return kExitDone;
}

namespace {

// What missed, due and stats share. `today` is read once here, so one run works with a single day
// even across midnight. `topics` takes all operands, also for due, which refuses them afterwards.
MemoryOptions OptionsOf(const Arguments& arguments) {
  MemoryOptions options;
  options.topics = arguments.operands;
  options.name = arguments.Value("--name");
  options.today = LocalToday();
  options.history = FindHistory().path;
  return options;
}

}  // namespace

// The file itself is the switch: on creates it with the header line alone, off removes it, and
// show copies it to `out`. FindHistory decides the path for all three.
int RunHistoryVerb(const Arguments& arguments, std::FILE* out, std::FILE* err,
                   std::string* usageError) {
  if (arguments.operands.size() != 1) {
    *usageError = "history takes one of on, off and show";
    return kExitWrongUse;
  }
  const std::string& what = arguments.operands[0];
  HistoryPlace place = FindHistory();
  const char* by = place.named ? " (named by QUILLORY_HISTORY)" : "";
  std::error_code failed;
  bool exists = std::filesystem::exists(place.path, failed);
  if (what == "on") {
    if (exists) {
      std::fprintf(out, "quillory-topic: the history is on already: %s%s\n",
                   place.path.c_str(), by);
      return kExitDone;
    }
    // `failed` is not looked at here; the write below reports its own failure.
    std::filesystem::create_directories(
        std::filesystem::path(place.path).parent_path(), failed);
    PendingFile pending;
    std::string error;
    // The history is no data file of a folder: nothing of a list guards it.
    if (!WritePending(WriteGuard{}, WriteRole::TopicFile, place.path,
                      kHistoryHeader, pending, &error) ||
        !CommitPending(pending, &error)) {
      return Failure(err, place.path + " cannot be made: " + error);
    }
    std::fprintf(out,
                 "quillory-topic: the history is on: quillory notes every "
                 "term you answer in %s%s\n",
                 place.path.c_str(), by);
    return kExitDone;
  }
  if (what == "off") {
    // A file named by the variable is left alone: off asks the user to unset it and returns
    // failure, whether or not the file exists.
    if (place.named) {
      return Failure(err, "QUILLORY_HISTORY names " + place.path +
                              ": unset it to keep no history (the file "
                              "stays)");
    }
    if (!exists) {
      std::fprintf(out, "quillory-topic: the history is off already (%s)\n",
                   place.path.c_str());
      return kExitDone;
    }
    // remove returns false also for a file that has gone since the test above, and that counts as
    // a failure too.
    if (!std::filesystem::remove(place.path, failed)) {
      return Failure(err,
                     place.path + " cannot be removed: " + failed.message());
    }
    std::fprintf(out, "quillory-topic: the history is off: %s removed\n",
                 place.path.c_str());
    return kExitDone;
  }
  if (what == "show") {
    std::string bytes, error;
    if (!exists) {
      std::fprintf(err,
                   "quillory-topic: no history is kept; quillory-topic "
                   "history on starts one in %s\n",
                   place.path.c_str());
      return kExitFailed;
    }
    if (!ReadHistoryFile(place.path, bytes, &error))
      return Failure(err, place.path + " cannot be read: " + error);
    // This line goes to `err` so that `out` carries the bytes of the file and nothing else, ready
    // for a pipe.
    std::fprintf(err, "quillory-topic: the history is %s%s\n",
                 place.path.c_str(), by);
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    return kExitDone;
  }
  *usageError = "history takes one of on, off and show, not " + what;
  return kExitWrongUse;
}

int RunMissedVerb(const Arguments& arguments, std::FILE* out, std::FILE* err,
                  std::string* usageError) {
  MemoryOptions options = OptionsOf(arguments);
  // Without --since, `sinceDays` stays as MemoryOptions sets it; when it holds no value, Missed
  // looks at each topic's last pass.
  if (arguments.Has("--since")) {
    int days = 0;
    if (!ParseCount(arguments.Value("--since"), days)) {
      *usageError = "--since takes a number of days from 1";
      return kExitWrongUse;
    }
    options.sinceDays = days;
  }
  // An empty name in `options` means the default name to Missed, so an explicit empty one has to
  // be caught here.
  if (arguments.Has("--name") && options.name.empty()) {
    *usageError = "--name needs a value that is not empty";
    return kExitWrongUse;
  }
  return Missed(options, out, err);
}

int RunDueVerb(const Arguments& arguments, std::FILE* out, std::FILE* err,
               std::string* usageError) {
  MemoryOptions options = OptionsOf(arguments);
  if (!arguments.operands.empty()) {
    *usageError = "due takes no topics";
    return kExitWrongUse;
  }
  // ParseCount writes straight into `options.limit`; without the option the default of
  // MemoryOptions holds.
  if (arguments.Has("--limit") &&
      !ParseCount(arguments.Value("--limit"), options.limit)) {
    *usageError = "--limit takes a number of cards from 1";
    return kExitWrongUse;
  }
  if (arguments.Has("--name") && options.name.empty()) {
    *usageError = "--name needs a value that is not empty";
    return kExitWrongUse;
  }
  return Due(options, out, err);
}

int RunStatsVerb(const Arguments& arguments, std::FILE* out, std::FILE* err,
                 std::string* usageError) {
  MemoryOptions options = OptionsOf(arguments);
  if (arguments.Has("--format")) {
    if (arguments.Value("--format") != "tsv") {
      *usageError = "--format is tsv";
      return kExitWrongUse;
    }
    options.tsv = true;
  }
  return Stats(options, out, err);
}

}  // namespace topic_tool
