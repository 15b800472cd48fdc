// Raw input bytes into key presses, written once for every front end: the bytes
// are decoded, the keys queued, Ctrl-C turned into a stop, and a terminal's
// replies to its queries dropped (they are no key the user pressed).
#pragma once
#include <cstddef>
#include <cstdint>
#include <limits>

#include "pc/KeyDecoder.h"

struct TakenKeys {
  size_t Consumed;  // bytes used; what is left is the start of a key still coming
  size_t Keys;      // keys queued
};

// At most maxKeys whole keys from bytes into the queue. moreMayCome as for
// DecodeKey. A Ctrl-C among them stops the program (ProgramStop with
// ExitOnInterrupt) once the keys before it are queued.
TakenKeys KbTakeBytes(const uint8_t* bytes, size_t count, bool moreMayCome,
                      size_t maxKeys = std::numeric_limits<size_t>::max(), KeyBytes from = KeyBytes::FromTerminal);
