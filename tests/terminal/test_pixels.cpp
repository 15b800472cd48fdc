// Exact pixels in the terminal: the sixel and kitty frames read back by small
// decoders of our own must give every pixel of the framebuffer through the palette.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "frontends/terminal/TerminalBuilders.h"
#include "pc/Device.h"
#include "pc/GraphicsKernel.h"

// What a sixel terminal would hold after the frame: indexes and registers in percent.
struct SixelPicture {
  // The size stays zero when a frame holds no sixel data, so a comparison with the screen's size
  // fails rather than passing on nothing.
  int Width = 0, Height = 0;
  std::vector<int> Index;  // -1 where no sixel set the pixel
  int Registers[256][3] = {};
};

// Leaves the position on the first character that is not a digit. Where no digit stands it returns
// 0 and does not move.
static int ReadNumber(const std::string& s, size_t& at) {
  int value = 0;
  while (at < s.size() && s[at] >= '0' && s[at] <= '9') value = value * 10 + (s[at++] - '0');
  return value;
}

// Walks the data with a column, the top row of the current band of six rows, and a selected
// colour. It starts from an empty picture each time, so a frame passes only if it holds all pixels
// and registers by itself.
static SixelPicture DecodeSixels(const std::string& frame) {
  SixelPicture picture;
  size_t at = frame.find("\x1bP");
  if (at == std::string::npos) return picture;
  // The 'q' ends the parameters of the DCS; the picture data begins right after it.
  at = frame.find('q', at) + 1;
  int x = 0, band = 0, color = 0;
  // The Escape that begins the closing ST ends the data.
  while (at < frame.size() && frame[at] != '\x1b') {
    char c = frame[at++];
    if (c == '"') {
      int aspect[2];
      // The extra step passes the semicolon after each number. The height below has none, since
      // picture data follows it directly.
      for (int& part : aspect) part = ReadNumber(frame, at), ++at;
      EXPECT_TRUE(aspect[0] == 1 && aspect[1] == 1) << "pixels one to one";
      picture.Width = ReadNumber(frame, at), ++at;
      picture.Height = ReadNumber(frame, at);
      picture.Index.assign(static_cast<size_t>(picture.Width) * picture.Height, -1);
    } else if (c == '#') {
      color = ReadNumber(frame, at);
      // "#5" only selects colour 5, while "#5;2;r;g;b" also sets its register.
      if (frame[at] == ';') {
        at += 3;  // ";2;" RGB
        for (int channel = 0; channel < 3; ++channel, ++at) picture.Registers[color][channel] = ReadNumber(frame, at);
        // The loop steps over one character after each channel, but nothing separates the last one
        // from the data, so that step is taken back.
        --at;
      }
    } else if (c == '$') {
      // The column returns to the left within the same band, so that another colour can fill in
      // pixels the earlier ones left out.
      x = 0;
    } else if (c == '-') {
      x = 0, band += 6;
    } else if (c == '!' || (c >= '?' && c <= '~')) {
      int count = 1;
      // A repeat such as "!12~" is the count and then the sixel it applies to; a sixel without it
      // counts once.
      if (c == '!') count = ReadNumber(frame, at), c = frame[at++];
      // A sixel's value is its character less '?', and its lowest bit is the top pixel. '~' gives
      // 63, all six pixels; 'A' gives 2, only the second. Clear bits leave the pixel as it was, so
      // colours can be laid over each other.
      for (int i = 0; i < count; ++i, ++x)
        for (int bit = 0; bit < 6; ++bit)
          if ((c - '?') >> bit & 1) {
            EXPECT_TRUE(x < picture.Width && band + bit < picture.Height) << "a sixel outside the picture";
            // The expectation above records a failure but does not stop, so the bounds are tested
            // again before the write.
            if (x < picture.Width && band + bit < picture.Height)
              picture.Index[static_cast<size_t>(band + bit) * picture.Width + x] = color;
          }
    }
  }
  return picture;
}

class ExactPixels : public ::testing::Test {
 protected:
  void SetUp() override {
    PcResetDevice();
    GkReset();
    ReleasePictureCanvas();
    GkInstallUserDriver("SVGA256", [] { return int16_t{2}; });  // 640 x 480
    int16_t driver = GraphicsDetect, mode = 2;
    GkInitGraph(driver, mode);
    // Every index somewhere, in runs and singles, different in each row.
    std::srand(7);
    // The left 100 columns are runs of ten equal pixels, with indexes up to 9 + 68 = 77; the rest
    // are random singles. Runs exercise the repeat counts, singles the plain sixels. The fixed
    // seed gives the same picture on each run.
    for (int y = 0; y < Graphics.Height; ++y)
      for (int x = 0; x < Graphics.Width; ++x)
        GkPutPixel(x, y, static_cast<uint8_t>(x < 100 ? (x / 10 + y / 7) : std::rand() % 256));
    // Red equals the index, so no two registers share a colour and a mixed-up register shows.
    // Green wraps at 256: register 40 gets 280 & 255 = 24, and blue 215.
    for (int i = 0; i < 256; ++i) GkSetRgbPalette(i, i, (i * 7) & 255, 255 - i);
  }
  void TearDown() override {
    GkCloseGraph();
    GkReset();
    ReleasePictureCanvas();
  }
  // Every pixel the terminal holds has its own index and its register the palette's colour in percent.
  static void ExpectSixelsShowTheScreen(const std::string& frame, const char* when) {
    SixelPicture picture = DecodeSixels(frame);
    // The sizes must agree before the loop below, which walks the decoded picture and the
    // framebuffer with one index.
    ASSERT_EQ(picture.Width, Graphics.Width) << when;
    ASSERT_EQ(picture.Height, Graphics.Height) << when;
    // Wrong pixels are counted, so a broken frame gives one message and not one for each of 307200
    // pixels.
    int wrong = 0;
    for (size_t i = 0; i < picture.Index.size(); ++i) wrong += picture.Index[i] != Graphics.Pixels[i];
    EXPECT_EQ(wrong, 0) << when << ": pixels not of their own index";
    for (int i = 0; i < 256; ++i)
      for (int channel = 0; channel < 3; ++channel) {
        int percent = picture.Registers[i][channel], level = Graphics.Palette[i][channel];
        // Both sides are scaled to avoid fractions. Half a percent is 127.5 on this scale, so 128
        // permits rounding to the nearest percent: level 10 is 1000, and 4 percent is 1020.
        EXPECT_LE(std::abs(percent * 255 - level * 100), 128) << when << ": register " << i;
      }
  }
};

TEST_F(ExactPixels, ASixelFrameHoldsEveryPixelAsItsOwnIndex) {
  std::string frame;
  BuildSixelFrame(frame);
  ExpectSixelsShowTheScreen(frame, "the first frame");
}

TEST_F(ExactPixels, SixelFramesFollowChangedRowsAndPaletteChanges) {
  std::string frame;
  BuildSixelFrame(frame);
  struct Step {
    const char* Name;
    void (*Change)();
  };
  // The steps build on each other: the first one puts index 200 on the screen, which gives the
  // last one's register change something to show.
  const Step steps[] = {
      {"one row", [] { GkSetColor(200), GkSetFillStyleSolid(200), GkBar(0, 250, 639, 250); }},
      {"the last row", [] { GkSetFillStyleSolid(3), GkBar(0, 479, 639, 479); }},
      {"a few pixels", [] { GkPutPixel(5, 5, 9), GkPutPixel(639, 0, 1); }},
      {"a palette register", [] { GkSetRgbPalette(200, 10, 20, 30); }},
  };
  for (const Step& step : steps) {
    step.Change();
    // The decoder reads the first picture in the string, so an old frame left here would be
    // checked in place of the new one.
    frame.clear();
    BuildSixelFrame(frame);
    ExpectSixelsShowTheScreen(frame, step.Name);
  }
}

TEST_F(ExactPixels, ASmallerModeAfterALargerOneIsEncodedAnew) {
  std::string frame;
  // The large frame is built first and the canvas is not released before the mode changes, so
  // anything kept from 640 x 480 would spoil the smaller picture.
  BuildSixelFrame(frame);
  GkCloseGraph();
  GkInstallUserDriver("SVGA256", [] { return int16_t{0}; });
  int16_t driver = GraphicsDetect, mode = 0;
  GkInitGraph(driver, mode);
  GkSetFillStyleSolid(5), GkBar(0, 0, 319, 100);
  frame.clear();
  BuildSixelFrame(frame);
  ExpectSixelsShowTheScreen(frame, "mode 0");
}

static std::vector<uint8_t> DecodeBase64(const std::string& text) {
  static const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::vector<uint8_t> bytes;
  uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    size_t value = digits.find(c);
    if (value == std::string::npos) break;  // '=' padding
    bits = bits << 6 | static_cast<uint32_t>(value), count += 6;
    // A byte is taken as soon as eight bits are there, and the rest stay for the next digit. "TQ"
    // is 19 and 16: twelve bits worth 1232, which shifted right by 4 give 77.
    if (count >= 8) bytes.push_back(static_cast<uint8_t>(bits >> (count - 8))), count -= 8;
  }
  return bytes;
}

// The image data of every kitty escape from the one that opens image id on.
static std::vector<uint8_t> KittyImageData(const std::string& frame, const std::string& start) {
  std::vector<uint8_t> data;
  for (size_t at = frame.find(start); at != std::string::npos && at < frame.size();) {
    size_t payload = frame.find(';', at) + 1, end = frame.find("\x1b\\", payload);
    std::vector<uint8_t> chunk = DecodeBase64(frame.substr(payload, end - payload));
    data.insert(data.end(), chunk.begin(), chunk.end());
    // The four characters before the payload hold the m key: m=0 marks the last chunk, and
    // anything later belongs to other commands.
    if (frame.compare(payload - 4, 4, "m=0;") == 0) break;
    at = end + 2;
  }
  return data;
}

TEST_F(ExactPixels, AKittyFrameIsTheScreensRgbSentAheadThenShownInPlaceOfTheLast) {
  std::string first, second;
  // The return value is the offset at which the commands that show the image begin; all before it
  // only transfers data and can be sent early.
  size_t firstShown = BuildKittyFrame(first);
  GkPutPixel(0, 0, 77);
  size_t secondShown = BuildKittyFrame(second);
  EXPECT_EQ(first.rfind("\x1b_Ga=t,f=24,q=2,i=1,s=640,v=480,m=1;", 0), 0u) << first.substr(0, 60);
  EXPECT_EQ(first.substr(firstShown), "\x1b[H\x1b_Ga=p,C=1,q=2,i=1\x1b\\");
  // The order matters: freeing the old image first would leave a moment with no picture on the
  // screen.
  EXPECT_EQ(second.substr(secondShown), "\x1b[H\x1b_Ga=p,C=1,q=2,i=2\x1b\\\x1b_Ga=d,d=I,q=2,i=1\x1b\\")
      << "the new image shown, then the last one freed";
  std::vector<uint8_t> rgb = KittyImageData(second, "\x1b_Ga=t");
  // These 921600 bytes become 1228800 base64 digits, far beyond one chunk, so the joining of
  // chunks is tested too.
  ASSERT_EQ(rgb.size(), size_t{640} * 480 * 3);
  int wrong = 0;
  for (size_t i = 0; i < size_t{640} * 480; ++i)
    for (int channel = 0; channel < 3; ++channel) wrong += rgb[i * 3 + channel] != Graphics.Palette[Graphics.Pixels[i]][channel];
  EXPECT_EQ(wrong, 0);
  // Only the transfer part is measured. The 64 leaves room for the control keys around a payload
  // of up to 4096 digits.
  for (size_t at = second.find("\x1b_G"); at < secondShown; at = second.find("\x1b_G", at + 1))
    EXPECT_LE(second.find("\x1b\\", at) - at, 4096u + 64) << "a chunk longer than kitty takes";
}
