// The encoders behind veltor-hide's PNG and GIF, in the process: the BMP's rows
// and palette taken as a viewer shows them, a sink that fails stopping the
// encoder with its own failure, and frames of their own palettes kept apart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontends/hide/IndexedPicture.h"
#include "hide/HideTestSupport.h"

namespace {

// Rows that differ, so an upside-down picture shows; MakeBmp8's palette has red,
// green and blue all different, so swapped channels show.
std::vector<std::vector<uint8_t>> Rows() {
  return {{1, 2, 3, 4, 5}, {10, 20, 30, 40, 50}, {200, 0, 255, 7, 9}};
}

struct DiskFull {
  size_t At;
};

// Takes bytes until 'room' is used up, then fails as a full disk would.
ByteSink Sink(std::vector<uint8_t>& bytes, size_t room) {
  return [&bytes, room](const uint8_t* data, size_t count) {
    if (bytes.size() + count > room) throw DiskFull{bytes.size()};
    bytes.insert(bytes.end(), data, data + count);
  };
}

class IndexedPictureTest : public WorkFolderTest {};

TEST_F(IndexedPictureTest, TheBmpIsTakenTopRowFirstInRedGreenBlue) {
  const IndexedPicture picture = PictureOfBmp(MakeBmp8(Rows()), "ROWS.BMP");
  ASSERT_EQ(picture.Width, 5);
  ASSERT_EQ(picture.Height, 3);
  EXPECT_EQ(picture.Pixels, (std::vector<uint8_t>{1, 2, 3, 4, 5, 10, 20, 30, 40, 50, 200, 0, 255, 7, 9}));
  ASSERT_EQ(picture.Colours, 256);
  for (int i : {0, 1, 100, 255}) {
    EXPECT_EQ(picture.Palette[i][0], i / 2);
    EXPECT_EQ(picture.Palette[i][1], 255 - i);
    EXPECT_EQ(picture.Palette[i][2], i);
  }
}

TEST_F(IndexedPictureTest, BytesThatAreNoStereogramsBmpAreADiskReadError) {
  std::vector<uint8_t> whole = MakeBmp8(Rows());
  std::vector<uint8_t> cut(whole.begin(), whole.end() - 1);
  std::vector<uint8_t> headersOnly(whole.begin(), whole.begin() + 54);
  BmpFixture rle{.Width = 2, .Height = 1, .Compression = 1, .Pixels = {2, 5, 0, 1}};
  BmpFixture four{.BitCount = 4, .Width = 2, .Height = 1, .PaletteEntries = 16, .Pixels = {0x12, 0, 0, 0}};
  BmpFixture topDown{.Width = 2, .Height = -1, .Pixels = {1, 2, 0, 0}};
  for (const auto& bytes : {cut, headersOnly, MakeBmp(rle), MakeBmp(four), MakeBmp(topDown)}) {
    const ProgramStop stop = StopOf([&] { PictureOfBmp(bytes, "X.BMP"); });
    EXPECT_EQ(stop.Code, ErrorDiskRead);
    EXPECT_NE(stop.Message.find("X.BMP: "), std::string::npos) << stop.Message;
  }
}

TEST_F(IndexedPictureTest, ASinkThatFailsStopsTheEncoderWithItsOwnFailure) {
  const IndexedPicture picture = PictureOfBmp(MakeBmp8(DiscHeights(90, 40, 30, 20, 12, 60)), "DISC.BMP");
  std::vector<uint8_t> whole;
  WritePng(picture, Sink(whole, SIZE_MAX));
  std::vector<uint8_t> gif;
  {
    GifWriter writer(Sink(gif, SIZE_MAX), true, 5);
    writer.AddFrame(picture);
    writer.AddFrame(picture);
    writer.Finish();
  }
  for (size_t room : {size_t{0}, size_t{8}, size_t{200}, whole.size() - 1}) {
    SCOPED_TRACE(room);
    std::vector<uint8_t> bytes;
    EXPECT_THROW(WritePng(picture, Sink(bytes, room)), DiskFull);
  }
  for (size_t room : {size_t{0}, size_t{13}, gif.size() / 2, gif.size() - 1}) {
    SCOPED_TRACE(room);
    std::vector<uint8_t> bytes;
    EXPECT_THROW(
        {
          GifWriter writer(Sink(bytes, room), true, 5);
          writer.AddFrame(picture);
          writer.AddFrame(picture);
          writer.Finish();
        },
        DiskFull);
  }
}

// Every frame veltor-hide makes shares one palette; one that did not would still
// be shown in its own colours.
TEST_F(IndexedPictureTest, AFrameOfAnotherPaletteKeepsItsColours) {
  IndexedPicture first = PictureOfBmp(MakeBmp8(Rows()), "A.BMP");
  IndexedPicture second = first;
  for (auto& entry : second.Palette) entry[0] = static_cast<uint8_t>(255 - entry[0]);
  std::vector<uint8_t> gif;
  GifWriter writer(Sink(gif, SIZE_MAX), true, 10);
  writer.AddFrame(first);
  writer.AddFrame(second);
  writer.Finish();
  WriteFileBytes("TWO.gif", gif);
  for (int k = 0; k < 2; ++k) {
    const IndexedPicture& frame = k == 0 ? first : second;
    std::vector<uint8_t> expected;
    for (uint8_t index : frame.Pixels) expected.insert(expected.end(), frame.Palette[index], frame.Palette[index] + 3);
    EXPECT_TRUE(DecodedRgb("TWO.gif", k) == expected) << "frame " << k;
  }
}

}  // namespace
