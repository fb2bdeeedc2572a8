// An import's plan: the topic's name, its file and place in the list, and
// the name in the list's encoding, decided before anything is written.
#include "topic_tool/import_plan.h"

#include <algorithm>
#include <filesystem>

#include <strings.h>
#include <sys/stat.h>

#include "console/program_end.h"
#include "text/unicode_text.h"
#include "topic_tool/decks/card_text.h"
#include "topic_tool/files/topic_choice.h"
#include "topic_tool/writing/file_naming.h"
#include "topics/file_access.h"
#include "topics/file_names.h"
#include "topics/topic_list.h"

namespace topic_tool {

namespace {

// Compares the name as encoded for the list, byte for byte with each record's first field, so
// EncodeName must have filled plan.nameForm before this runs. A match is only a warning and the
// import goes on; several matches give one warning each.
void WarnSameName(const TopicFolder& folder, const Plan& plan,
                  Diagnostics& diagnostics) {
  for (std::size_t i = 0; i < folder.list.firsts.size(); ++i) {
    if (folder.list.firsts[i].Text() != plan.nameForm.text) continue;
    int line = 0, column = 0;
    PlaceInBytes(folder.list.bytes, folder.list.firsts[i].start, line, column);
    Report(diagnostics,
           {.file = folder.listName,
            .line = line,
            .column = column,
            .level = Level::Warning,
            .text = "topic " + std::to_string(i + 1) + " has the same name"});
  }
}

// Drops the folder and the last extension only: "decks/verbs.tsv" gives "verbs", and "a.b.tsv"
// gives "a.b". The count of replaced bytes is let go of, so a source whose file name is not UTF-8
// still yields a name, where a --name like that is refused.
std::string SourceStem(const std::string& source) {
  int replaced = 0;
  return text::LossyUtf8(std::filesystem::path(source).stem().string(),
                         replaced);
}

}  // namespace

// A given --name wins, then the deck's own name, then the source's stem. The choice falls on what
// is empty before CleanText, so a --name that cleans down to nothing is an error and does not fall
// back to the deck's name.
bool ChooseName(const ImportOptions& options, const Deck& deck, Plan& plan,
                Diagnostics& diagnostics) {
  int replaced = 0;
  plan.name = CleanText(
      options.name.empty()
          ? (deck.deckName.empty() ? SourceStem(options.source) : deck.deckName)
          : text::LossyUtf8(options.name, replaced));
  // `replaced` can be above 0 only when --name was used, as the other two sources never touch it;
  // that is why the message can blame --name.
  if (replaced > 0 || plan.name.empty()) {
    Report(diagnostics,
           {.level = Level::Error,
            .text = replaced > 0
                        ? "--name is not UTF-8"
                        : "the topic needs a name: give one with --name"});
    return false;
  }
  return true;
}

namespace {

bool IsAsciiName(const std::string& name) {
  for (char c : name) {
    // The cast matters: where char is signed, bytes from 0x80 up are negative and would pass the
    // comparison as ASCII.
    if (static_cast<unsigned char>(c) >= 0x80 || c == '\\' || c == '/')
      return false;
  }
  return true;
}

// The file named with --file: checked with the program's name rules; an
// existing one is replaced only with --force.
bool ChooseGivenFile(const ImportOptions& options, Plan& plan,
                     Diagnostics& diagnostics) {
  const std::string& name = options.file;
  int error = topics::CheckFileName(name);
  if (error != 0 || !IsAsciiName(name)) {
    Report(
        diagnostics,
        {.level = Level::Error,
         .text = "--file " + name + ": " +
                 (error != 0
                      ? console::ErrorMessage(error)
                      : "a topic file name here is ASCII, without a folder")});
    return false;
  }
  plan.fileName = name;
  topics::NameResolution found;
  error = topics::ResolveDataFileName(name, found);
  const std::string& path = found.path;
  // Not being found is the good case here: the name is free, and the file will be made in the
  // current folder.
  if (error == console::kFileNotFound) {
    plan.topicPath = std::filesystem::current_path().string() + "/" + name;
    return true;
  }
  // The path that the resolution found is kept, so the file written over is the one the name
  // already leads to.
  if (error == 0 && options.force) {
    plan.topicPath = path;
    return true;
  }
  // Two cases end here: an existing file without --force (error is 0), and a failure to resolve
  // other than not found, which --force does not get past.
  Report(diagnostics,
         {.file = name,
          .level = Level::Error,
          .text = error == 0 ? "the file exists; --force replaces it"
                             : console::ErrorMessage(error)});
  return false;
}

}  // namespace

// Topics count from 1, so 1 gives "A" and 2 gives "B"; past kMaxTopics there is no letter, and the
// number itself is given.
std::string LetterOf(int topic) {
  return topic <= topics::kMaxTopics
             ? std::string(1, static_cast<char>('A' + topic - 1))
             : std::to_string(topic);
}

namespace {

// --replace: the topic's own file, place and name.
bool ChooseReplaced(const ImportOptions& options, const TopicFolder& folder,
                    Plan& plan, Diagnostics& diagnostics) {
  std::string why;
  int topic = FindTopic(folder, options.replace, &why);
  if (topic == 0) {
    Report(diagnostics, {.file = folder.listName,
                         .level = Level::Error,
                         .text = "--replace " + options.replace + ": " + why});
    return false;
  }
  std::string file(folder.list.seconds[topic - 1].Text());
  plan.fileName = file;
  // Setting both steers the later steps: `replacing` makes EncodeName keep the listed name, and
  // `listedAs` keeps PlanFiles from the note on a list that will not be written.
  plan.listedAs = plan.replacing = topic;
  topics::NameResolution found;
  // A listed file that does not resolve is no error: the topic is then written under its listed
  // name in the current folder.
  plan.topicPath = topics::ResolveDataFileName(file, found) == 0
                       ? found.path
                       : std::filesystem::current_path().string() + "/" + file;
  return true;
}

// Tries --replace, then --file, then a file name made from the topic's name. The last needs
// plan.name, so ChooseName has to come first.
bool ChooseFile(const ImportOptions& options, const TopicFolder& folder,
                Plan& plan, Diagnostics& diagnostics) {
  if (!options.replace.empty())
    return ChooseReplaced(options, folder, plan, diagnostics);
  if (!options.file.empty()) {
    if (!ChooseGivenFile(options, plan, diagnostics)) return false;
    // A file that a topic of the list already names is refused even with --force, since the new
    // record would be a second one for the same file.
    int listed = ListedTopic(folder, plan.fileName);
    if (listed == 0) return true;
    Report(diagnostics,
           {.file = plan.fileName,
            .level = Level::Error,
            .text = "topic " + LetterOf(listed) +
                    " of the list is in this file; --replace " +
                    LetterOf(listed) + " writes over it and keeps its place"});
    return false;
  }
  plan.fileName = NewTopicFileName(plan.name, [&](const std::string& name) {
    return NameTaken(folder, name);
  });
  if (plan.fileName.empty()) {
    Report(diagnostics,
           {.level = Level::Error,
            .text = "no free file name for this topic; give one with --file"});
    return false;
  }
  plan.topicPath =
      std::filesystem::current_path().string() + "/" + plan.fileName;
  return true;
}

// The name in the list's own encoding: a new list is code page 437 unless
// the name needs UTF-8.
void EncodeName(const ImportOptions& options, const TopicFolder& folder,
                bool needsUtf8, Plan& plan, Diagnostics& diagnostics) {
  // The name comes from the list's own bytes, already in its encoding; plan.name is not used for a
  // replaced topic.
  if (plan.replacing != 0) {
    plan.listUtf8 = folder.list.utf8;
    plan.nameForm =
        FormOf(std::string(folder.list.firsts[plan.replacing - 1].Text()));
    return;
  }
  // An existing list's encoding decides, whatever the options say. For a new list, a request for
  // code page 437 holds even when the name does not fit it.
  plan.listUtf8 = folder.hasList
                      ? folder.list.utf8
                      : options.encoding != Encoding::CodePage437 && needsUtf8;
  plan.nameForm =
      FormOf(EncodeLoneText(plan.name, plan.listUtf8, folder.listName,
                            "the topic name", diagnostics));
  if (plan.nameForm.quotesReplaced) {
    Report(diagnostics,
           {.file = folder.listName,
            .level = Level::Warning,
            .text = "the topic name's quotation marks become apostrophes"});
  }
}

// A count below 1 (0, a word, a negative number) makes the program list
// no topic: a record added after it would hide the ones there.
bool CountReadable(const TopicFolder& folder, Diagnostics& diagnostics) {
  // A missing list passes, as there is no count yet to be wrong.
  if (!folder.hasList || folder.list.count >= 1) return true;
  int line = 0, column = 0;
  PlaceInBytes(folder.list.bytes, folder.list.countStart, line, column);
  Report(diagnostics,
         {.file = folder.listName,
          .line = line,
          .column = column,
          .level = Level::Error,
          .text = "the count of topics \"" + CleanText(folder.list.countBytes) +
                  "\" reads as " + std::to_string(folder.list.count) +
                  ", so the program lists no topic; the list is left "
                  "unchanged: write the number of its topics there"});
  return false;
}

void NoteListLink(const TopicFolder& folder, Diagnostics& diagnostics) {
  struct stat link;
  // lstat looks at the link itself; stat would follow it and never show S_ISLNK.
  if (folder.hasList && lstat(folder.listName.c_str(), &link) == 0 &&
      S_ISLNK(link.st_mode)) {
    Report(diagnostics,
           {.file = folder.listName,
            .level = Level::Note,
            .text = "a link: its target " + folder.listPath + " is written"});
  }
}

}  // namespace

bool PlanFiles(const ImportOptions& options, TopicFolder& folder, Plan& plan,
               Diagnostics& diagnostics) {
  if (!ReadTopicFolder(folder, diagnostics) ||
      !CountReadable(folder, diagnostics) ||
      !ChooseFile(options, folder, plan, diagnostics))
    return false;
  // The guard takes the replaced topic's number, so it can be made only after ChooseFile has
  // settled plan.replacing.
  plan.guard = GuardFor(folder, plan.replacing, {options.source});
  // Only a list that is written: a replaced topic leaves it as it is.
  if (plan.listedAs == 0) NoteListLink(folder, diagnostics);
  EncodeName(options, folder, !FitsCodePage(plan.name), plan, diagnostics);
  if (plan.replacing != 0) {
    Report(diagnostics,
           {.file = folder.listName,
            .level = Level::Note,
            .text = "topic " + LetterOf(plan.replacing) +
                    " is to be replaced; the list keeps its place and name"});
  } else {
    // Skipped for a replaced topic, whose own record holds the same name and would set off the
    // warning.
    WarnSameName(folder, plan, diagnostics);
  }
  return true;
}

// The folder is read once and nothing is written between the plans. On false, the plans before the
// failing one are already filled in, so the caller must not act on them.
bool PlanDeckFiles(const ImportOptions& options, TopicFolder& folder,
                   std::vector<Plan>& plans, Diagnostics& diagnostics) {
  if (!ReadTopicFolder(folder, diagnostics) ||
      !CountReadable(folder, diagnostics))
    return false;
  NoteListLink(folder, diagnostics);
  bool needsUtf8 = false;
  // All names are looked at before the first is encoded, because one list has one encoding: if
  // only the third name needs UTF-8, a new list has the first two in UTF-8 as well.
  for (const Plan& plan : plans) needsUtf8 |= !FitsCodePage(plan.name);
  std::vector<std::string> chosen;
  for (Plan& plan : plans) {
    plan.fileName = NewTopicFileName(plan.name, [&](const std::string& name) {
      return NameTaken(folder, name) ||
             std::any_of(chosen.begin(), chosen.end(), [&](const auto& c) {
               // Names chosen in this loop are not in the folder yet, so NameTaken cannot know
               // them. Case is ignored: with "VERBS.DAT" chosen, "verbs.dat" counts as taken.
               return strcasecmp(c.c_str(), name.c_str()) == 0;
             });
    });
    if (plan.fileName.empty()) {
      Report(diagnostics,
             {.level = Level::Error,
              .text = "no free file name for the topic " + plan.name});
      return false;
    }
    chosen.push_back(plan.fileName);
    plan.topicPath =
        std::filesystem::current_path().string() + "/" + plan.fileName;
    // The 0 says that no topic is replaced: each deck becomes a new record.
    plan.guard = GuardFor(folder, 0, {options.source});
    EncodeName(options, folder, needsUtf8, plan, diagnostics);
    WarnSameName(folder, plan, diagnostics);
  }
  return true;
}

}  // namespace topic_tool
