// The banner that heads every prompt, menu and report, and the three option
// prompts of a pass.
#pragma once

namespace dialogue {

// Clears the screen, prints the banner in the current colours and leaves the
// cursor at row 6, column 1.
void ShowBanner();

// Each prompt expects the banner above it and waits for its answer; Enter
// takes the answer shown in capitals.
void AskSound(bool& soundOn);         // (y/N)
void AskOrder(bool& randomOrder);     // (r/S)
void AskRepeat(bool& quitRequested);  // (Q/r)

// A blank line, "Press any key to proceed.", and one key, which is dropped.
void AskToProceed();

}  // namespace dialogue
