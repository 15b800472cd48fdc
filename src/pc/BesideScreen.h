// What a front end may show beside the PC's screens: the hint, the last notice and
// the keys the question about to be read takes. None of it enters the text screen
// or the framebuffer. The program sets them as it goes; each front end polls them
// at its waits and frame points, and redraws one only when its generation, bumped
// by every change, is not the one it showed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// A short text saying what the program waits for or has just done (the keys of a
// choice, a file written). It is no part of the PC's screen: a front end may show
// it beside the screen where it has room, or not at all.
constexpr size_t PcHintCapacity = 160;  // a longer hint is cut
void PcSetHint(std::string_view text);
std::string_view PcHint();
uint64_t PcHintGeneration();  // bumped by every change of the hint

// The last notice, for a front end that shows it beside the screen: it stays until
// the display switches between text and graphics, or the hint is cleared at the
// main menu's next key.
std::string_view PcLastNotice();
uint64_t PcNoticeGeneration();  // bumped by every notice and every clearing
void PcClearNotice();

// The keys the question about to be read takes, for a front end that offers them
// as buttons: one entry a line, the key it sends (a character, or Enter, Escape,
// Backspace), then a blank and what it does ("H Hide"); an entry "-text" is a
// caption for the keys after it. The console's reads clear it once answered, so
// a wait with none set takes any key.
void PcSetKeys(std::string_view keys);
std::string_view PcKeys();
// While a typed line (a name, a number, a message) is read, key by key.
void PcSetLineAwaited(bool line);
bool PcLineAwaited();
uint64_t PcKeysGeneration();  // bumped by every change of either

// A message beside the screens (a status line, standard error): to the front end's
// Notice hook at once, and kept as the last notice.
void PcNotice(const char* text);
// A notice of something refused: told as any notice, and counted, so that a run
// that refused anything ends with exit code 1 at Q.
void PcNoticeRefusal(const std::string& text);
bool PcAnyRefusal();
void PcForgetRefusals();  // a new run

// All of them as a fresh device finds them.
void PcClearBesideScreen();
