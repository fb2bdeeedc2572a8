// The question screen: one term with four lettered choices, the answer key,
// the verdict in colour and its tone, asked again until answered right.
#pragma once

#include <cstdint>
#include <string>

#include "review/choice_wrap.h"
#include "topics/table.h"

namespace review {

// Counts stop at kCountLimit, far beyond any real pass, so a pass of more
// than 32,767 answers still reports true counts and 100 times a count still
// fits in 32 bits.
inline constexpr std::int32_t kCountLimit = 20'000'000;

// The answers of one pass.
struct ReviewTally {
  std::int32_t rightCount = 0;
  std::int32_t wrongCount = 0;
};

// Flag i is -1 while definition i stands in a slot of the screen, else 0.
using UsedFlags = topics::Table<std::int16_t>;

// Asks term `termNumber` of topics::termTable until it is answered right,
// counting every answer in `tally`. REQUIRES: 1 <= termNumber <= termCount,
// and termTable holds termCount terms.
void AskTerm(std::int16_t termCount, bool soundOn, std::int16_t termNumber,
             ReviewTally& tally);

void ClearFlags(UsedFlags& usedFlags, std::int16_t termCount);
// Every slot free and empty.
void ClearChoices(ChoiceSlots& slots);
// Gives every free slot, in slot order, a definition not yet on the screen.
void FillDistractors(ChoiceSlots& slots, std::int16_t termCount,
                     UsedFlags& usedFlags);
// Draws until it finds a definition not yet on the screen, puts it into
// `slot` and flags it. When every term is on the screen already it draws
// nothing and leaves the slot free, so small topics never wait for ever.
void PickDistractor(ChoiceSlots& slots, std::int16_t termCount,
                    UsedFlags& usedFlags, std::int16_t slot);
// Prints the four choice lines on `out`, each followed by a blank row.
// Leaves the slots holding the last piece of each choice.
void ShowChoices(ChoiceSlots& slots, const ChoiceOutput& out);
// Waits for A, B, C or D (either case) and returns it upper-cased; every
// other key is ignored without a trace.
std::string ReadAnswer();

}  // namespace review
