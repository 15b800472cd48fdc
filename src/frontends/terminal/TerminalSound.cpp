// The speaker: the sound card when there is one, else the terminal's bell, and
// nothing is said about it.
#include "frontends/speaker/Speaker.h"
#include "frontends/terminal/TerminalDevice.h"

void SoundTone(int hertz) {
  if (!SpeakerTone(hertz)) TerminalWriteText("\a");
}

void SoundWait(int milliseconds) { SpeakerWait(milliseconds); }

void SoundSilence() { SpeakerSilence(); }

void SoundClose() {
  SpeakerClose();
  SpeakerQuitSdl();
}
