// Typed keys through the shape options: the first byte chooses the video mode,
// the rest are the keys as a terminal would send them (the shape letter, then
// the message line). Whatever is typed, every pixel drawn is a height a shape
// can have, and a message is drawn in its one colour; running out of keys and
// a Ctrl-C are the scripted run's normal stops.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "frontends/headless/Headless.h"
#include "generate/Generate.h"
#include "graphics/Graphics.h"
#include "pc/GraphicsKernel.h"
#include "pc/KeyIntake.h"
#include "pc/RunError.h"

constexpr int HighestShapeHeight = 56;  // the sphere's top in the largest mode
constexpr uint8_t MessageHeight = 10;

static bool OnlyBlankOr(uint8_t height) {
  const size_t count = static_cast<size_t>(Graphics.Width) * Graphics.Height;
  for (size_t i = 0; i < count; ++i)
    if (Graphics.Pixels[i] != 0 && Graphics.Pixels[i] != height) return false;
  return true;
}

static bool WithinShapeHeights() {
  const size_t count = static_cast<size_t>(Graphics.Width) * Graphics.Height;
  for (size_t i = 0; i < count; ++i)
    if (Graphics.Pixels[i] > HighestShapeHeight) return false;
  return true;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string keys(reinterpret_cast<const char*>(data + 1), size - 1);
  HeadlessStart(std::to_string(data[0] % GraphicsModeCount) + "\r" + keys);
  OpenGraphics();
  try {
    DrawStandardShape();
  } catch (const ProgramStop& stop) {
    // The keys ran out, or a Ctrl-C among them ended the run.
    if (stop.Code != ExitInputEnded && stop.Code != ExitOnInterrupt) std::abort();
    CloseGraphics();
    return 0;
  }
  // A letter is a key of its own, so a first byte M is the Message's key.
  const bool message = size > 1 && (data[1] == 'M' || data[1] == 'm');
  if (!WithinShapeHeights()) std::abort();
  if (message && !OnlyBlankOr(MessageHeight)) std::abort();
  CloseGraphics();
  return 0;
}
