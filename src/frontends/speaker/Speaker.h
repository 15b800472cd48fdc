// The PC speaker on the sound card, through SDL's audio alone, for every front end
// that has one. SDL is loaded at the first tone, not at start. A tone lasts exactly as long as the waits made while it sounds:
// each wait hands the card that many milliseconds of it, so neither a slow wake-up
// nor a busy machine lengthens or cuts a beep.
#pragma once
#include <chrono>
#include <cstdint>
#include <vector>

bool SpeakerTone(int hertz);  // the card opens at the first tone and after a rest; false when there is none
void SpeakerWait(int milliseconds);  // the tone sounding now (if any) goes on for this long
void SpeakerSilence();
// An open card costs CPU while it plays silence, so a front end waiting for a key
// lets it go once the beep has sounded: it wakes by SpeakerRestDue (max: nothing
// to let go) and calls SpeakerRest, which closes the card when its samples have
// played. The next tone opens it again.
using SpeakerClock = std::chrono::steady_clock;
SpeakerClock::time_point SpeakerRestDue();
void SpeakerRest();
void SpeakerClose();
void SpeakerQuitSdl();  // all of SDL shut, for a front end with no other use of it; nothing if never loaded
int SpeakerRate();  // samples a second of the open card

// Tests: each tone begun appends one entry here, holding every sample of it handed
// to the card (nullptr stops the record).
void SpeakerRecordInto(std::vector<std::vector<int16_t>>* tones);
bool SpeakerHoldsCard();  // whether the card is open now
