/*
 * Turns raw bytes, single code points and UTF-8 text into key codes that all pass through
 * KbTakeKey, which queues them or throws.
 */
#include "pc/KeyIntake.h"

#include "pc/CodePage.h"
#include "pc/KeyDecoder.h"
#include "pc/Keyboard.h"
#include "pc/RunError.h"

void KbTakeKey(uint8_t code) {
  if (code == KeyInterrupt) throw ProgramStop{ExitOnInterrupt, ""};
  KbPush(code);
}

TakenKeys KbTakeBytes(const uint8_t* bytes, size_t count, bool moreMayCome, size_t maxKeys, KeyBytes from) {
  TakenKeys taken = {0, 0};
  while (taken.Consumed < count && taken.Keys < maxKeys) {
    DecodedKey key = DecodeKey(bytes + taken.Consumed, count - taken.Consumed, moreMayCome, from);
    if (key.Consumed == 0) break;
    // Tested before Consumed moves on, while the offset still points at this sequence; a reply
    // uses up bytes but does not count towards maxKeys.
    bool reply = IsTerminalReply(bytes + taken.Consumed, key.Consumed);
    taken.Consumed += key.Consumed;
    if (reply) continue;
    KbTakeKey(key.Code);
    ++taken.Keys;
  }
  return taken;
}

void KbTakeCharacter(uint32_t codePoint) { KbTakeKey(UnicodeToCp437(codePoint)); }

void KbTakeText(std::string_view utf8) {
  auto* bytes = reinterpret_cast<const uint8_t*>(utf8.data());
  for (size_t at = 0; at < utf8.size();) {
    const Utf8Character character = DecodeUtf8Character(bytes + at, utf8.size() - at);
    KbTakeCharacter(character.CodePoint);  // a character cut at the end is '?'
    // A character reported with 0 bytes consumed takes the rest of the text, so the loop still
    // ends.
    at += character.Consumed ? character.Consumed : utf8.size() - at;
  }
}
