// AskTerm and the procedures of one question screen.
#include "review/question_screen.h"

#include "console/console.h"
#include "console/tones.h"
#include "dialogue/key_reader.h"
#include "dialogue/prompts.h"
#include "review/answer_history.h"
#include "review/random_draw.h"
#include "topics/term_table.h"

namespace review {
namespace {

// Drills one term until its right letter is given. Each turn clears the flags and slots, puts the
// right definition in a random slot, fills the others from terms not yet flagged, prints the
// screen, then reads and judges a letter. AskTerm owns the flags and slots and lends them to each
// step; the terms come from the shared topics::termTable, and the counts go to the caller's tally.
const console::SupportModuleFile kSupportModule;
constexpr std::int16_t kTrue = -1;
constexpr std::int16_t kFalse = 0;
constexpr std::int16_t kSlotCount = 4;

struct Tone {
  std::int16_t frequency;
  float duration;  // clock ticks
};

// The count in the tally that a verdict adds to.
using TallyCount = std::int32_t ReviewTally::*;

// How a verdict looks, sounds and counts.
struct Verdict {
  const char* before;  // in light grey, before the letter
  int letterColour;
  const char* after;
  TallyCount count;
  Tone tones[2];
  int toneCount;
};

constexpr Verdict kRight = {.before = "Very Good, ",
                            .letterColour = console::kLightGreen,
                            .after = " is correct!",
                            .count = &ReviewTally::rightCount,
                            .tones = {{.frequency = 200, .duration = 1},
                                      {.frequency = 300, .duration = 1}},
                            .toneCount = 2};
constexpr Verdict kWrong = {.before = "",
                            .letterColour = console::kLightRed,
                            .after = " is incorrect.",
                            .count = &ReviewTally::wrongCount,
                            .tones = {{.frequency = 60, .duration = 2}},
                            .toneCount = 1};

// Term loops count in int: a 16-bit counter would wrap, not pass, 32,767.
bool EveryTermShown(const UsedFlags& usedFlags, std::int16_t termCount) {
  for (int n = 1; n <= termCount; ++n) {
    if (usedFlags[n] != kTrue) return false;
  }
  return true;
}

// Draws the screen up to the prompt and returns the right slot.
std::int16_t ShowQuestion(std::int16_t termCount, std::int16_t termNumber,
                          UsedFlags& usedFlags, ChoiceSlots& slots) {
  // Cleared on every turn, so after a wrong answer all the other terms can be drawn again.
  ClearFlags(usedFlags, termCount);
  console::ClearScreen();
  console::PrintText(topics::termTable.terms[termNumber], slots.encoding);
  console::PrintLine(":");
  console::PrintLine("");
  ClearChoices(slots);
  // Drawn anew on each turn, so the right letter can change after a wrong answer.
  std::int16_t rightSlot = RandomBetween(1, kSlotCount);
  // Taken even when the definition is empty, so no distractor lands there.
  slots.texts[rightSlot] = topics::termTable.definitions[termNumber];
  slots.taken[rightSlot] = kTrue;
  // Keeps the right definition from being drawn a second time as a distractor.
  usedFlags[termNumber] = kTrue;
  FillDistractors(slots, termCount, usedFlags);
  ShowChoices(slots, kConsoleOutput);
  console::PrintLine("Which choice is most correct?");
  console::PrintLine("");
  return rightSlot;
}

// The count goes up and the verdict is on the screen before any tone starts.
void ShowVerdict(const Verdict& verdict, const std::string& answer,
                 bool soundOn, ReviewTally& tally) {
  console::PrintText(verdict.before);
  console::SetColours(verdict.letterColour, 0);
  console::PrintText(answer);
  console::SetColours(console::kLightGrey, 0);
  console::PrintLine(verdict.after);
  std::int32_t& count = tally.*verdict.count;
  // Stops at the limit, so a long session holds the count there instead of running past it.
  if (count < kCountLimit) ++count;
  if (!soundOn) return;
  console::Refresh();
  for (int i = 0; i < verdict.toneCount; ++i) {
    console::PlayTone(verdict.tones[i].frequency, verdict.tones[i].duration);
  }
}

}  // namespace

void AskTerm(std::int16_t termCount, bool soundOn, std::int16_t termNumber,
             ReviewTally& tally) {
  UsedFlags usedFlags = topics::MakeTable<std::int16_t>(termCount);
  ChoiceSlots slots = {.texts = topics::MakeTable<std::string>(kSlotCount),
                       .taken = topics::MakeTable<std::int16_t>(kSlotCount)};
  slots.encoding = topics::termTable.encoding;  // for the term too
  bool answeredRight = false;
  TermRecord record = StartTermRecord();
  while (!answeredRight) {
    std::int16_t rightSlot =
        ShowQuestion(termCount, termNumber, usedFlags, slots);
    NoteQuestionShown(record);
    std::string answer = ReadAnswer();
    NoteAnswer(record);
    answeredRight = answer[0] - 'A' + 1 == rightSlot;
    ShowVerdict(answeredRight ? kRight : kWrong, answer, soundOn, tally);
    // At the verdict that ends the term, not at the key after it: a window
    // closed on the verdict keeps the row. A term left before it has none.
    if (answeredRight) {
      RecordTerm(record, topics::termTable.terms[termNumber],
                 topics::termTable.definitions[termNumber], slots.encoding);
    }
    dialogue::AskToProceed();
  }
}

void ClearFlags(UsedFlags& usedFlags, std::int16_t termCount) {
  for (int n = 1; n <= termCount; ++n) usedFlags[n] = kFalse;
}

// Printing changes the slot texts, so they must be emptied before each new question.
void ClearChoices(ChoiceSlots& slots) {
  for (std::int16_t i = 1; i <= kSlotCount; ++i) {
    slots.texts[i].clear();
    slots.taken[i] = kFalse;
  }
}

// With fewer than four terms some slots stay free. Three terms and right slot 2 fill slots 1 and
// 3, and slot 4 is shown as a letter with no definition.
void FillDistractors(ChoiceSlots& slots, std::int16_t termCount,
                     UsedFlags& usedFlags) {
  for (std::int16_t i = 1; i <= kSlotCount; ++i) {
    if (slots.taken[i] != kTrue) PickDistractor(slots, termCount, usedFlags, i);
  }
}

void PickDistractor(ChoiceSlots& slots, std::int16_t termCount,
                    UsedFlags& usedFlags, std::int16_t slot) {
  // Without this exit the loop below would never end once every term is flagged.
  if (EveryTermShown(usedFlags, termCount)) return;
  std::int16_t n;
  // Draws again until it hits an unused term, so the number of random draws varies from screen to
  // screen.
  do {
    n = RandomBetween(1, termCount);
  } while (usedFlags[n] == kTrue);
  // A copy, so the prefix and the cuts made while printing leave the topic's own definition whole.
  slots.texts[slot] = topics::termTable.definitions[n];
  slots.taken[slot] = kTrue;
  usedFlags[n] = kTrue;
}

// Call it once for each filling of the slots: it puts the prefix into the texts, and PrintWrapped
// leaves only the last piece of each.
void ShowChoices(ChoiceSlots& slots, const ChoiceOutput& out) {
  for (std::int16_t i = 1; i <= kSlotCount; ++i) {
    ChoiceColour(out, console::kLightGreen);
    ChoicePrint(out, std::string(1, static_cast<char>('A' + i - 1)));
    ChoiceColour(out, console::kLightGrey);
    slots.texts[i] = ":  " + slots.texts[i];
    // Set again for each choice, because PrintWrapped raises it to 80 at the first cut.
    std::int16_t width = 79;  // the letter stands in column 1
    PrintWrapped(slots, i, width, out);
    // PrintWrapped has already ended its last line, so this leaves a blank row after the choice.
    ChoicePrintLine(out, "");
  }
}

std::string ReadAnswer() {
  for (;;) {
    std::string key = dialogue::WaitKey();
    if (!key.empty() && key[0] >= 'A' && key[0] <= 'D') return key;
  }
}

}  // namespace review
