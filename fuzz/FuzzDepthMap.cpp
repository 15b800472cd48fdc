// Picture bytes of any kind through the depth-map routine, as the page hands them
// over: either a refusal, or an 8-bit BMP veltor reads as it stands, at most 2048
// wide, whose heights stay within 0..N and whose size its header tells.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "bmp/BmpFields.h"
#include "depthmap/DepthMap.h"
#include "pc/RunError.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DepthMapOptions options;
  options.Colour = true;  // the colour check would stop most inputs before the scaling
  options.Heights = 1 + (size % DepthMapMaxHeights);
  options.Reverse = size % 2 == 1;
  std::vector<uint8_t> made;
  try {
    made = DepthMapOfBytes(data, size, "FUZZ.PNG", options);
  } catch (const Refusal&) {
    return 0;
  }
  if (!UsableAsItIs(made.data(), made.size())) std::abort();
  BitmapHeader header;
  DecodeBitmapHeaders(made.data(), header);
  if (static_cast<size_t>(header.File.bfSize) != made.size() || UncompressedImageSize(header.Info) + 1078 != static_cast<int64_t>(made.size()))
    std::abort();
  const size_t padded = static_cast<size_t>(PaddedRowSize(header.Info.biWidth));
  for (size_t row = 0; row < static_cast<size_t>(header.Info.biHeight); ++row)
    for (size_t x = 0; x < padded; ++x) {
      const uint8_t height = made[1078 + row * padded + x];
      if (x < static_cast<size_t>(header.Info.biWidth) ? height > options.Heights : height != 0) std::abort();
    }
  return 0;
}
