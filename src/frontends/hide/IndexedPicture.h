// A stereogram as veltor-hide hands it on: the pixels and palette of the BMP the
// engine wrote, and the same pixels and palette as a PNG or a GIF.
//
// The PNG is 8-bit palette colour with the BMP's palette entries and nothing
// else (no time, no gamma), so the same picture gives the same bytes. The GIF
// holds the palette as its global colour table (a frame whose palette differs
// carries its own); an animated one loops forever, each frame shown for the
// delay given. Both go out through a sink that may throw (a failed write): the
// exception comes out of the call that wrote, with the encoder's memory given back.
#pragma once
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <vector>

struct IndexedPicture {
  int Width = 0, Height = 0;
  std::vector<uint8_t> Pixels;   // Height rows of Width palette indexes, the top row first
  int Colours = 0;               // palette entries
  uint8_t Palette[256][3] = {};  // red, green, blue
};

// The engine's output BMP: its palette block and its rows, turned top row first.
// Bytes that are not such a BMP (cut short, another bit count) are run-time error 100.
IndexedPicture PictureOfBmp(const std::vector<uint8_t>& bmp, const char* name);

using ByteSink = std::function<void(const uint8_t* bytes, size_t count)>;

// What the libraries' write callbacks hold: the sink, and what it threw.
struct SinkState {
  ByteSink Sink;
  std::exception_ptr Failure;
};

void WritePng(const IndexedPicture& picture, const ByteSink& sink);

class GifWriter {
 public:
  // animated: the loop extension, and before each frame its delay in hundredths of a second.
  GifWriter(const ByteSink& sink, bool animated, int delayCentiseconds);
  ~GifWriter();
  GifWriter(const GifWriter&) = delete;
  GifWriter& operator=(const GifWriter&) = delete;

  // The first frame sets the size and the global palette; a later one must have
  // the same size (SameSize).
  bool SameSize(const IndexedPicture& frame) const;
  void AddFrame(const IndexedPicture& frame);
  void Finish();

 private:
  void Start(const IndexedPicture& first);
  void Check(int result);
  void* Gif = nullptr;  // the library's file, open from the first frame to Finish
  SinkState State;
  bool Animated;
  int Delay;
  int Width = 0, Height = 0;
  int Colours = 0;
  uint8_t Palette[256][3] = {};
};
