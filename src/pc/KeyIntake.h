// Key presses into the queue, written once for every front end: raw bytes are
// decoded and a terminal's replies to its queries dropped (they are no key the
// user pressed); every key, from bytes or from a front end's own events, is
// queued by KbTakeKey, the one place where Ctrl-C becomes a stop.
#pragma once
#include <cstddef>
#include <cstdint>
#include <limits>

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
