// Typed numbers: the token rules of the console on arbitrary text, and the
// 6-byte real on whatever real they accept.
#include <cmath>
#include <cstdint>
#include <string_view>

#include "shared/Console.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  int32_t integer;
  (void)ParseInteger(text, integer);
  double real, stored;
  if (ParseReal(text, real) && !std::isnan(real)) (void)ToReal48(real, stored);
  return 0;
}
