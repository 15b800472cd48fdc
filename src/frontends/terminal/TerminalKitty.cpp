// The graphics screen as a kitty graphics image: the framebuffer through the
// palette registers as plain RGB at the picture's own size, so the terminal shows
// every pixel as it is and never scales it. Each frame is sent first and shown
// after: the new image replaces the old one in one step, never a cleared screen.
#include <string>

#include "frontends/terminal/TerminalBuilders.h"
#include "pc/GraphicsKernel.h"

constexpr size_t ChunkBytes = 3072;  // raw bytes per escape: 4096 in base64, the most kitty takes
constexpr int FirstImageId = 1;      // frames alternate between two image numbers

static int ShownImage;  // 0 while none is shown

static const char Base64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

static void AppendNumber(std::string& out, int value) { out += std::to_string(value); }

// count (a multiple of 3 except at the very end) raw bytes as base64.
static void AppendBase64(const uint8_t* bytes, size_t count, std::string& out) {
  size_t at = 0;
  for (; at + 3 <= count; at += 3) {
    uint32_t triple = bytes[at] << 16 | bytes[at + 1] << 8 | bytes[at + 2];
    char four[4] = {Base64[triple >> 18], Base64[triple >> 12 & 63], Base64[triple >> 6 & 63], Base64[triple & 63]};
    out.append(four, 4);
  }
  if (at < count) {
    uint32_t triple = bytes[at] << 16 | (at + 1 < count ? bytes[at + 1] << 8 : 0);
    out += Base64[triple >> 18];
    out += Base64[triple >> 12 & 63];
    out += at + 1 < count ? Base64[triple >> 6 & 63] : '=';
    out += '=';
  }
}

static std::string Rgb;  // the picture through the palette, reused from frame to frame

static void ConvertToRgb() {
  size_t pixels = static_cast<size_t>(Graphics.Width) * Graphics.Height;
  Rgb.resize(pixels * 3);
  auto* target = reinterpret_cast<uint8_t*>(Rgb.data());
  for (size_t i = 0; i < pixels; ++i, target += 3) {
    const uint8_t* color = Graphics.Palette[Graphics.Pixels[i]];
    target[0] = color[0], target[1] = color[1], target[2] = color[2];
  }
}

// The image sent under its number without showing it (q=2: no answers), in chunks.
static void AppendTransmit(int image, std::string& out) {
  auto* bytes = reinterpret_cast<const uint8_t*>(Rgb.data());
  for (size_t at = 0; at < Rgb.size(); at += ChunkBytes) {
    size_t count = Rgb.size() - at < ChunkBytes ? Rgb.size() - at : ChunkBytes;
    bool last = at + count == Rgb.size();
    out += "\x1b_G";
    if (at == 0) {
      out += "a=t,f=24,q=2,i=";
      AppendNumber(out, image);
      out += ",s=";
      AppendNumber(out, Graphics.Width);
      out += ",v=";
      AppendNumber(out, Graphics.Height);
      out += ',';
    }
    out += last ? "m=0;" : "m=1;";
    AppendBase64(bytes + at, count, out);
    out += "\x1b\\";
  }
}

size_t BuildKittyFrame(std::string& out) {
  int image = ShownImage == FirstImageId ? FirstImageId + 1 : FirstImageId;
  ConvertToRgb();
  AppendTransmit(image, out);
  size_t shownFrom = out.size();
  // Shown at the top-left corner, the cursor left there (C=1), then the last frame's image freed.
  out += "\x1b[H\x1b_Ga=p,C=1,q=2,i=";
  AppendNumber(out, image);
  out += "\x1b\\";
  if (ShownImage) {
    out += "\x1b_Ga=d,d=I,q=2,i=";
    AppendNumber(out, ShownImage);
    out += "\x1b\\";
  }
  ShownImage = image;
  return shownFrom;
}

void ForgetKittyImage() { ShownImage = 0; }
