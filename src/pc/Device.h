// Where the machine meets a real device. A front end fills these hooks at start;
// the program calls them through the Pc... routines and never includes a front end.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

struct DeviceHooks {
  void (*Present)() = nullptr;        // show the active screen (text or graphics) now, if it changed
  bool (*WaitForKeys)() = nullptr;    // block until the key queue holds a key; false when input has ended
  // Called once per drawn row; may present, as often as the front end's pacing allows
  // (the terminal 30 times a second, the window and the page 60).
  void (*FramePoint)() = nullptr;
  void (*Tone)(int hertz) = nullptr;  // start a speaker tone
  void (*Silence)() = nullptr;        // stop it
  void (*Delay)(int milliseconds) = nullptr;
  void (*GraphicsChanged)(bool open) = nullptr;  // the display switched between text and graphics
  // A message beside the PC's screens (a status line, standard error); nothing of
  // it enters the text screen or the framebuffer.
  void (*Notice)(const char* text) = nullptr;
  // Why a file name typed as an answer cannot be used on this device, or null when it can.
  const char* (*NameRefusal)(const char* name) = nullptr;
};

extern DeviceHooks Device;

void PcResetDevice();  // hooks that do nothing and report the input as ended
// A front end's own hooks over those of PcResetDevice: the ones it leaves null stay no-ops.
void PcInstallDevice(const DeviceHooks& own);
void PcPresent();
void PcFramePoint();
void PcTone(int hertz);
void PcSilence();
void PcDelay(int milliseconds);
void PcGraphicsChanged(bool open);
void PcNotice(const char* text);
// A notice of something refused: told as any notice, and counted, so that a run
// that refused anything ends with exit code 1 at Q.
void PcNoticeRefusal(const std::string& text);
bool PcAnyRefusal();
void PcForgetRefusals();  // a new run
// Refuses (Refuse) a typed file name the device cannot use; most devices take any name.
void PcCheckName(const std::string& name);
// Waits until a key is queued (presenting the screen first); the input ending is
// the scripted run's stop with exit code 3, its message saying what was awaited
// ("a key was awaited", "a number was awaited ...").
void PcWaitForKey(const char* awaited = "a key was awaited");

// A short text saying what the program waits for or has just done (the keys of a
// choice, a file written). It is no part of the PC's screen: a front end may show
// it beside the screen where it has room, or not at all.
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
