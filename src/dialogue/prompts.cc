// Banner and option prompts.
#include "dialogue/prompts.h"

#include <string>
#include <string_view>

#include "console/console.h"
#include "console/tones.h"
#include "dialogue/key_reader.h"

namespace dialogue {
namespace {

// Prints `letter` in light green and `rest` in light grey.
void PrintHighlighted(std::string_view letter, std::string_view rest) {
  console::SetColours(console::kLightGreen, 0);
  console::PrintText(letter);
  console::SetColours(console::kLightGrey, 0);
  console::PrintText(rest);
}

struct Answer {
  std::string_view key;
  bool value;
};

// Waits until a key matches one of the answers; Enter takes `onEnter`.
bool AskUntilAnswered(std::initializer_list<Answer> answers, bool onEnter) {
  for (;;) {
    std::string key = WaitKey();
    for (const Answer& answer : answers) {
      if (key == answer.key) return answer.value;
    }
    if (!key.empty() && key[0] == 13) return onEnter;
  }
}

}  // namespace

void ShowBanner() {
  console::ClearScreen();
  console::TabTo(16);
  console::PrintLine("* Dorvantel *");
  console::TabTo(16);
  console::PrintLine("* Quillory * Version 2.0 *");
  console::TabTo(22);
  console::PrintLine("A flash-card drill for the terminal");
  console::PrintLine("");
  console::PrintLine("");
}

void AskSound(bool& soundOn) {
  console::PrintLine("Do you want the sound turned on?");
  console::PrintLine("(y/N)");
  soundOn = AskUntilAnswered({{"Y", true}, {"N", false}}, false);
  // The device opens while the other questions are asked, so the first
  // verdict's tone is not late.
  if (soundOn) console::PrepareSound();
}

void AskOrder(bool& randomOrder) {
  randomOrder = false;
  console::PrintLine("");
  console::PrintLine("");
  console::PrintLine("How do you want the terms to be defined?");
  console::PrintLine("");
  PrintHighlighted("R", "andomly or ");
  PrintHighlighted("S", "equentially.");
  console::PrintLine("");
  console::PrintLine("");
  console::PrintLine("(r/S)");
  randomOrder = AskUntilAnswered({{"R", true}, {"S", false}}, false);
}

void AskRepeat(bool& quitRequested) {
  quitRequested = false;
  console::PrintLine("");
  console::PrintLine("");
  console::PrintLine("Do you want to ");
  PrintHighlighted("Q", "uit the program or ");
  PrintHighlighted("R", "epeat the reviewing session?");
  console::PrintLine("");
  console::PrintLine("");
  console::PrintLine("(Q/r)");
  quitRequested = AskUntilAnswered({{"Q", true}, {"R", false}}, true);
}

void AskToProceed() {
  console::PrintLine("");
  console::PrintLine("Press any key to proceed.");
  WaitKey();
}

}  // namespace dialogue
