// The speaker: tones queued by PlayTone, played in the background.
#pragma once

namespace console {

class Speaker;

// One short beep behind the queued tones (byte 7 in printed text).
void RingBeep();

}  // namespace console
