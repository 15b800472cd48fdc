// A JPEG's rows made one at a time must be the rows stbi_load makes all at once:
// grey, every chroma subsampling, progressive, CMYK, sides that end inside a block,
// and again the same after a rewind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "depthmap/PictureDecoder.h"
#include "support/TestSupport.h"

namespace {

struct Memory {
  const std::vector<uint8_t>* Bytes;
  size_t At = 0;
};
int Read(void* user, char* data, int size) {
  auto* memory = static_cast<Memory*>(user);
  const size_t count = std::min(static_cast<size_t>(size), memory->Bytes->size() - memory->At);
  std::copy_n(memory->Bytes->data() + memory->At, count, data);
  memory->At += count;
  return static_cast<int>(count);
}
void Skip(void* user, int count) {
  auto* memory = static_cast<Memory*>(user);
  memory->At = std::min(memory->Bytes->size(), memory->At + static_cast<size_t>(count));
}
int AtEnd(void* user) { return static_cast<Memory*>(user)->At >= static_cast<Memory*>(user)->Bytes->size(); }
const stbi_io_callbacks Callbacks = {Read, Skip, AtEnd};

// The three components renamed R, G and B, in the frame header and in each scan's.
void RenameComponents(std::vector<uint8_t>& jpeg) {
  for (size_t at = 0; at + 4 < jpeg.size(); ++at) {
    if (jpeg[at] != 0xFF || (jpeg[at + 1] != 0xC0 && jpeg[at + 1] != 0xDA)) continue;
    const bool frame = jpeg[at + 1] == 0xC0;
    const size_t first = at + (frame ? 10 : 5), step = frame ? 3 : 2;
    for (size_t k = 0; k < 3; ++k) jpeg[first + k * step] = static_cast<uint8_t>("RGB"[k]);
  }
}

}  // namespace

class JpegRowsTest : public WorkFolderTest {};

TEST_F(JpegRowsTest, RowsAsStbiLoadGivesThem) {
  std::string output;
  // An asymmetric picture of colours and grain, 37 x 23, so the blocks end unevenly.
  ASSERT_TRUE(RunCommand("convert -size 37x23 gradient:red-blue \\( -size 37x23 plasma:fractal -seed 3 \\) -compose multiply "
                         "-composite PNG:SOURCE.PNG 2>&1",
                         output))
      << output;
  const char* cases[] = {
      "-colorspace Gray -quality 90",
      "-sampling-factor 4:2:0 -quality 90",
      "-sampling-factor 4:2:2 -quality 85",
      "-sampling-factor 4:4:4 -quality 95",
      "-sampling-factor 4:2:0 -interlace JPEG -quality 90",  // progressive
      "-sampling-factor 1x2 -quality 90",
      "-colorspace CMYK -quality 90",
      "-sampling-factor 4:4:4 -quality 90 RGB",  // its components named R, G and B: no colour transform
  };
  for (const std::string options : cases) {
    SCOPED_TRACE(options);
    const bool rgb = options.ends_with(" RGB");
    ASSERT_TRUE(RunCommand("convert SOURCE.PNG " + options.substr(0, rgb ? options.size() - 4 : std::string::npos) +
                               " JPEG:PIC.JPG 2>&1",
                           output))
        << output;
    std::vector<uint8_t> jpeg = ReadFileBytes("PIC.JPG");
    if (rgb) RenameComponents(jpeg);
    int width = 0, height = 0, channels = 0;
    stbi_uc* whole = stbi_load_from_memory(jpeg.data(), static_cast<int>(jpeg.size()), &width, &height, &channels, 0);
    ASSERT_NE(whole, nullptr) << stbi_failure_reason();
    Memory memory{&jpeg};
    int ourWidth = 0, ourHeight = 0, ourChannels = 0;
    JpegDecoding* decoding = JpegStart(&Callbacks, &memory, &ourWidth, &ourHeight, &ourChannels);
    ASSERT_NE(decoding, nullptr) << stbi_failure_reason();
    EXPECT_EQ(ourWidth, width);
    EXPECT_EQ(ourHeight, height);
    EXPECT_EQ(ourChannels, channels);
    const size_t length = static_cast<size_t>(width) * static_cast<size_t>(channels);
    for (int pass = 0; pass < 2; ++pass) {
      SCOPED_TRACE(pass ? "after a rewind" : "the first time");
      int same = 0;
      for (int y = 0; y < height; ++y) {
        const uint8_t* row = JpegRow(decoding);
        same += std::equal(row, row + length, whole + static_cast<size_t>(y) * length);
      }
      EXPECT_EQ(same, height);
      JpegRewind(decoding);
    }
    JpegEnd(decoding);
    stbi_image_free(whole);
  }
}
