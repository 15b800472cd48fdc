// Terminal bytes into keys. Besides not crashing, the decoder must never claim
// more bytes than it was given, and once no more bytes can come it must take at
// least one, or a front end draining its input would never finish.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "pc/CodePage.h"
#include "pc/KeyDecoder.h"

static void DecodeAll(const uint8_t* data, size_t size, bool moreMayCome) {
  size_t at = 0;
  while (at < size) {
    DecodedKey key = DecodeKey(data + at, size - at, moreMayCome);
    if (key.Consumed > size - at) std::abort();
    if (key.Consumed == 0) {
      if (!moreMayCome) std::abort();
      return;  // a key still being typed: the rest waits for more bytes
    }
    (void)Cp437ToUtf8(key.Code);
    at += key.Consumed;
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DecodeAll(data, size, true);
  DecodeAll(data, size, false);
  if (size >= 4) {
    uint32_t codePoint;
    std::memcpy(&codePoint, data, sizeof codePoint);
    (void)UnicodeToCp437(codePoint);
  }
  return 0;
}
