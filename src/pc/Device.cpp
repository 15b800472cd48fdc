#include "pc/Device.h"

#include <string>

#include "pc/Keyboard.h"
#include "pc/RunError.h"

DeviceHooks Device;

constexpr size_t HintCapacity = 160;
static char HintText[HintCapacity];
static size_t HintLength;
static uint64_t HintChanges;

void PcSetHint(std::string_view text) {
  if (text.size() > HintCapacity) text = text.substr(0, HintCapacity);
  if (text == PcHint()) return;
  text.copy(HintText, text.size());
  HintLength = text.size();
  ++HintChanges;
}
std::string_view PcHint() { return {HintText, HintLength}; }
uint64_t PcHintGeneration() { return HintChanges; }

constexpr size_t NoticeCapacity = 256;
static char NoticeText[NoticeCapacity];
static size_t NoticeLength;
static uint64_t NoticeChanges;

static void KeepNotice(std::string_view text) {
  if (text.size() > NoticeCapacity) text = text.substr(0, NoticeCapacity);
  text.copy(NoticeText, text.size());
  NoticeLength = text.size();
  ++NoticeChanges;
}
std::string_view PcLastNotice() { return {NoticeText, NoticeLength}; }
uint64_t PcNoticeGeneration() { return NoticeChanges; }
void PcClearNotice() {
  if (NoticeLength > 0) KeepNotice("");
}

static std::string QuestionKeys;
static bool LineAwaited;
static uint64_t KeysChanges;

void PcSetKeys(std::string_view keys) {
  if (keys == QuestionKeys) return;
  QuestionKeys.assign(keys);
  ++KeysChanges;
}
std::string_view PcKeys() { return QuestionKeys; }
void PcSetLineAwaited(bool line) {
  if (line == LineAwaited) return;
  LineAwaited = line;
  ++KeysChanges;
}
bool PcLineAwaited() { return LineAwaited; }
uint64_t PcKeysGeneration() { return KeysChanges; }

static void Nothing() {}
static bool NoKeys() { return false; }
static void NoTone(int) {}
static void NoDelay(int) {}
static void NoSwitch(bool) {}
static void NoNotice(const char*) {}

void PcResetDevice() {
  Device = {Nothing, NoKeys, Nothing, NoTone, Nothing, NoDelay, NoSwitch, NoNotice};
  PcSetHint("");
  PcClearNotice();
  PcSetKeys("");
  PcSetLineAwaited(false);
}

void PcInstallDevice(const DeviceHooks& own) {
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
void PcNotice(const char* text) {
  KeepNotice(text);
  if (Device.Notice) Device.Notice(text);  // a front end without a place for notices leaves it out
}

static bool Refused;

void PcNoticeRefusal(const std::string& text) {
  Refused = true;
  PcNotice(text.c_str());
}
bool PcAnyRefusal() { return Refused; }
void PcForgetRefusals() { Refused = false; }

void PcCheckName(const std::string& name) {
  if (!Device.NameRefusal) return;
  if (const char* refusal = Device.NameRefusal(name.c_str())) Refuse(refusal);
}

void PcWaitForKey(const char* awaited) {
  while (KbEmpty()) {
    Device.Present();
    if (!Device.WaitForKeys()) throw ProgramStop{ExitInputEnded, std::string("veltor: the input ended while ") + awaited};
  }
}

// Hooks are valid before any front end installs its own.
static const bool DeviceReady = (PcResetDevice(), true);
