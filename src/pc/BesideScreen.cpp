/*
 * Keeps the hint, the last notice and the offered keys in static storage, each with a change
 * counter that a poller compares with the one it last saw. Setters for hint and keys count only
 * real changes, while a notice counts even when its text repeats.
 */
#include "pc/BesideScreen.h"

#include "pc/Device.h"

static char HintText[PcHintCapacity];
static size_t HintLength;
static uint64_t HintChanges;

void PcSetHint(std::string_view text) {
  // Cut before the comparison, so setting the same overlong hint twice counts as one change.
  if (text.size() > PcHintCapacity) text = text.substr(0, PcHintCapacity);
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
// The view points into QuestionKeys, so a later PcSetKeys that changes the text can leave it
// dangling.
std::string_view PcKeys() { return QuestionKeys; }
void PcSetLineAwaited(bool line) {
  if (line == LineAwaited) return;
  LineAwaited = line;
  ++KeysChanges;
}
bool PcLineAwaited() { return LineAwaited; }
uint64_t PcKeysGeneration() { return KeysChanges; }

void PcNotice(const char* text) {
  // Kept first, so the hook already finds it in PcLastNotice; the hook gets the uncut text.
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

// Counters run on and Refused stays set; only PcForgetRefusals resets it.
void PcClearBesideScreen() {
  PcSetHint("");
  PcClearNotice();
  PcSetKeys("");
  PcSetLineAwaited(false);
}
