/*
 * Passes the program's calls for display, sound, delay and keys to a front end through one shared
 * table of function pointers. Resetting and installing leave a callable function in each hook
 * except NameRefusal, so the wrappers call without testing for null.
 */
#include "pc/Device.h"

#include <string>

#include "pc/BesideScreen.h"
#include "pc/Keyboard.h"
#include "pc/RunError.h"

DeviceHooks Device;

static void Nothing() {}
static bool NoKeys() { return false; }
static void NoTone(int) {}
static void NoDelay(int) {}
static void NoSwitch(bool) {}
static void NoNotice(const char*) {}

void PcResetDevice() {
  // NameRefusal is left out and so is null, which accepts any name. NoKeys returns false, so
  // waiting on an empty queue stops the program instead of looping forever.
  Device = {Nothing, NoKeys, Nothing, NoTone, Nothing, NoDelay, NoSwitch, NoNotice};
  PcClearBesideScreen();
}

void PcInstallDevice(const DeviceHooks& own) {
  // Clears what an earlier front end installed. own must not be Device itself, or it would be
  // wiped before it is copied.
  PcResetDevice();
  if (own.Present) Device.Present = own.Present;
  if (own.WaitForKeys) Device.WaitForKeys = own.WaitForKeys;
  if (own.FramePoint) Device.FramePoint = own.FramePoint;
  if (own.Tone) Device.Tone = own.Tone;
  if (own.Silence) Device.Silence = own.Silence;
  if (own.Delay) Device.Delay = own.Delay;
  if (own.GraphicsChanged) Device.GraphicsChanged = own.GraphicsChanged;
  if (own.Notice) Device.Notice = own.Notice;
  Device.NameRefusal = own.NameRefusal;
}

void PcPresent() { Device.Present(); }
void PcFramePoint() { Device.FramePoint(); }
void PcTone(int hertz) { Device.Tone(hertz); }
void PcSilence() { Device.Silence(); }
void PcDelay(int milliseconds) { Device.Delay(milliseconds); }
void PcGraphicsChanged(bool open) {
  PcClearNotice();  // a notice is about the screen it came on
  Device.GraphicsChanged(open);
}
void PcCheckName(const std::string& name) {
  if (!Device.NameRefusal) return;
  if (const char* refusal = Device.NameRefusal(name.c_str())) Refuse(refusal);
}

void PcWaitForKey(const char* awaited) {
  // The queue is tested again after each wait; a key already queued returns without presenting.
  while (KbEmpty()) {
    Device.Present();
    if (!Device.WaitForKeys()) throw ProgramStop{ExitInputEnded, std::string("veltor: the input ended while ") + awaited};
  }
}

// Hooks are valid before any front end installs its own.
static const bool DeviceReady = (PcResetDevice(), true);
