// Bytes from a terminal or a script into key presses. A pure function of the
// bytes and of whether more may still come, so the lone-Escape case is testable.
#pragma once
#include <cstddef>
#include <cstdint>

struct DecodedKey {
  size_t Consumed;  // 0: the bytes so far are the start of a key; wait for more
  uint8_t Code;     // the key as the program sees it
};

// A terminal sends Alt and a key as Escape and the key; keys piped in by a script
// are typed bytes, in which only Escape '[' and Escape 'O' start a key's sequence.
enum class KeyBytes { FromTerminal, Piped };

// moreMayCome is false once the front end has waited long enough (or the input
// ended): an Escape then stands alone and a cut sequence still counts as one key.
DecodedKey DecodeKey(const uint8_t* bytes, size_t count, bool moreMayCome, KeyBytes from = KeyBytes::FromTerminal);

// One decoded sequence that a terminal sends in answer to a query, not for a key:
// device attributes (CSI ? ... c), graphics attributes (CSI ? ... S) and kitty
// graphics answers (APC G ...).
bool IsTerminalReply(const uint8_t* sequence, size_t length);
