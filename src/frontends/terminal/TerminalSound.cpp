// The speaker: the sound card when there is one, else the terminal's bell, and
// nothing is said about it.
#include <algorithm>

#include "frontends/speaker/Speaker.h"
#include "frontends/terminal/TerminalDevice.h"

void SoundTone(int hertz) {
  if (!SpeakerTone(hertz)) TerminalWriteText("\a");
}

void SoundWait(int milliseconds) { SpeakerWait(milliseconds); }

void SoundSilence() { SpeakerSilence(); }

int SoundRestWithin(int timeout) {
  SpeakerRest();
  const SpeakerClock::time_point due = SpeakerRestDue();
  if (due == SpeakerClock::time_point::max()) return timeout;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(due - SpeakerClock::now()).count();
  const int wait = left < 0 ? 0 : static_cast<int>(std::min<int64_t>(left, 60000));
  return timeout < 0 ? wait : std::min(timeout, wait);
}

void SoundClose() {
  SpeakerClose();
  SpeakerQuitSdl();
}
