// Key presses into the queue, written once for every front end: raw bytes are
// decoded and a terminal's replies to its queries dropped (they are no key the
// user pressed); typed text is taken a character at a time; every key, from
// bytes, text or a front end's own events, is queued by KbTakeKey, the one place
// where Ctrl-C becomes a stop.
#pragma once
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

#include "pc/KeyDecoder.h"

constexpr int ExitOnInterrupt = 128 + 2;  // as a shell reports an end by SIGINT

// One key as the program sees it: queued, or for Ctrl-C the program's stop
// (ProgramStop with ExitOnInterrupt).
void KbTakeKey(uint8_t code);

struct TakenKeys {
  size_t Consumed;  // bytes used; what is left is the start of a key still coming
  size_t Keys;      // keys queued
};

// At most maxKeys whole keys from bytes into the queue. moreMayCome as for
// DecodeKey. A Ctrl-C among them stops the program once the keys before it are queued.
TakenKeys KbTakeBytes(const uint8_t* bytes, size_t count, bool moreMayCome,
                      size_t maxKeys = std::numeric_limits<size_t>::max(), KeyBytes from = KeyBytes::FromTerminal);

// A character typed as text (a window's text input, the page's keys): one key, its
// code in code page 437, '?' where the code page has none.
void KbTakeCharacter(uint32_t codePoint);
// Typed text in UTF-8, each character through KbTakeCharacter. Text is not a
// terminal's bytes: no key sequence or reply is looked for in it.
void KbTakeText(std::string_view utf8);
