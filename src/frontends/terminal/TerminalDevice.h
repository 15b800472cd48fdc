// The parts of the terminal front end that talk to the real terminal, lowest
// first: each file uses only those listed above it. The builders they send
// through are in TerminalBuilders.h.
#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>

#include "frontends/terminal/TerminalBuilders.h"

// TerminalOutput.cpp: writing to the terminal, and the undo of each mode changed on it.
void TerminalUseFd(int fd);  // where the bytes go (standard output, or a benchmark's file)
int TerminalFd();
void TerminalWrite(const char* bytes, size_t count);  // all of them; safe inside a signal handler
template <size_t N>
void TerminalWriteText(const char (&text)[N]) {
  TerminalWrite(text, N - 1);
}
// Each undo is pushed where its mode is set, once however often the mode is set
// again; the steps run newest first at every way out, also from a crash handler,
// so each is only tcsetattr or write.
using UndoStep = void (*)();
void PushUndo(UndoStep step);
void RunUndoSteps();

// TerminalSound.cpp: the speaker through the sound card, else the terminal's bell.
void SoundTone(int hertz);
void SoundWait(int milliseconds);  // the tone goes on for this long
void SoundSilence();
void SoundClose();
// Lets the card go once a beep has sounded; the key wait's timeout (-1: none)
// shortened so that it wakes for that.
int SoundRestWithin(int timeout);

// TerminalInput.cpp: raw keys, and the signals that stop the program or redraw it.
constexpr int EscapeWaitMilliseconds = 50;  // a lone Escape is one when nothing follows this soon
bool StartRawKeyboard();   // false when standard input is no terminal; pushes its undo
void StartSignalWatch();   // the stop signals, SIGWINCH, SIGTSTP and SIGCONT are only recorded
void StopOnSignal();       // ProgramStop{128 + signal} once a stopping signal was recorded
// Keys typed during long drawing or reading join the queue now, so that Ctrl-C among them stops it.
void TakeTypedKeys();
// What ended a wait: what was waited for, or a change of the terminal that the
// caller answers before it waits again: resized or continued, it draws anew;
// asked to suspend, it gives the terminal back and calls StopProcess.
enum WaitEnd { WaitDone, WaitResized, WaitSuspended, WaitContinued, WaitFailed };
WaitEnd TakeTerminalChange();  // one recorded since the last call; WaitDone when none
void StopProcess();  // stopped as SIGTSTP stops a program; returns once continued
WaitEnd WaitForKeys();  // WaitDone: a key is queued; WaitFailed: the terminal cannot be waited on
AnswerRead ReadTerminalWithin(uint8_t* into, size_t room, int milliseconds);
void KeepTypedBytes(const uint8_t* bytes, size_t count);  // read before the program waits for keys
// Sleeps until the deadline (WaitDone); a stop signal stops.
WaitEnd WaitUntil(std::chrono::steady_clock::time_point deadline);

// Terminal.cpp: the device hooks, also for a benchmark writing to another file.
void TerminalUseOutput(int fd, const TerminalSize& size, PictureMode offered);
void TerminalUseDirectColor(bool direct);  // the terminal takes 24-bit colour
void TerminalPresent();
bool TerminalWaitForKeys();
void TerminalFramePoint();
void TerminalGraphicsChanged(bool open);
