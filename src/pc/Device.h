// Where the machine meets a real device. A front end fills these hooks at start;
// the program calls them through the Pc... routines and never includes a front end.
#pragma once
#include <string>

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

void PcResetDevice();  // hooks that do nothing and report the input as ended; nothing beside the screen
// A front end's own hooks over those of PcResetDevice: the ones it leaves null stay no-ops.
void PcInstallDevice(const DeviceHooks& own);
void PcPresent();
void PcFramePoint();
void PcTone(int hertz);
void PcSilence();
void PcDelay(int milliseconds);
void PcGraphicsChanged(bool open);
// Refuses (Refuse) a typed file name the device cannot use; most devices take any name.
void PcCheckName(const std::string& name);
// Waits until a key is queued (presenting the screen first); the input ending is
// the scripted run's stop with exit code 3, its message saying what was awaited
// ("a key was awaited", "a number was awaited ...").
void PcWaitForKey(const char* awaited = "a key was awaited");
