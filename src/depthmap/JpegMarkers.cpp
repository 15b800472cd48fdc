#include "depthmap/JpegMarkers.h"

#include <cstring>

namespace {

constexpr int StartOfImage = 0xD8, EndOfImage = 0xD9, StartOfScan = 0xDA, HuffmanTables = 0xC4;
constexpr int MostCodes = 256;  // what stb_image has room for in a table

bool IsRestart(int marker) { return marker >= 0xD0 && marker <= 0xD7; }

// The byte after a run of FF fill bytes; -1 at the end.
int AfterFill(SourceReader& in) {
  uint8_t byte;
  do
    if (!in.ReadByte(byte)) return -1;
  while (byte == 0xFF);
  return byte;
}

// The next marker between segments: stb_image passes over bytes that are not FF there.
int NextMarker(SourceReader& in) {
  for (uint8_t byte;;) {
    if (!in.ReadByte(byte)) return -1;
    if (byte == 0xFF) return AfterFill(in);
  }
}

// The marker an entropy-coded segment ends at: FF 00 is a data byte FF, and a
// restart marker lies inside the data.
int MarkerAfterScan(SourceReader& in) {
  for (;;) {
    const uint8_t* bytes;
    const size_t count = in.Borrow(&bytes, SIZE_MAX);
    if (count == 0) return -1;
    const auto* fill = static_cast<const uint8_t*>(std::memchr(bytes, 0xFF, count));
    if (!fill) continue;
    in.Seek(in.Position() - static_cast<int64_t>(count - static_cast<size_t>(fill - bytes) - 1));
    const int marker = AfterFill(in);
    if (marker != 0 && !IsRestart(marker)) return marker;
  }
}

bool Big16(SourceReader& in, int& value) {
  uint8_t high, low;
  if (!in.ReadByte(high) || !in.ReadByte(low)) return false;
  value = high << 8 | low;
  return true;
}

// The tables of one segment, read as stb_image reads them: each its 16 counts,
// then as many values as they add up to, whatever the segment's length says.
// Past the end of the file it reads zeros, and the counts read so far still count.
bool TablesSound(SourceReader& in, int length) {
  for (int left = length - 2; left > 0;) {
    uint8_t byte = 0;
    int codes = 0;
    bool more = in.ReadByte(byte);
    for (int k = 0; k < 16 && more; ++k)
      if ((more = in.ReadByte(byte))) codes += byte;
    if (codes > MostCodes) return false;
    if (!more) return true;
    in.Skip(codes);
    left -= 17 + codes;
  }
  return true;
}

}  // namespace

bool JpegHuffmanTablesSound(SourceReader& in) {
  uint8_t first;
  if (!in.ReadByte(first) || first != 0xFF || AfterFill(in) != StartOfImage) return true;  // no JPEG to stb_image
  for (int marker = NextMarker(in); marker >= 0 && marker != EndOfImage;) {
    int length = 0;
    // Markers that stand alone have no length to read.
    if (marker == 0 || marker == 1 || marker == StartOfImage || IsRestart(marker)) {
      marker = NextMarker(in);
      continue;
    }
    if (!Big16(in, length)) return true;
    const int64_t start = in.Position();
    if (marker == HuffmanTables) {
      if (!TablesSound(in, length)) return false;
    } else if (length > 2) {
      in.Seek(start + length - 2);
    }
    marker = marker == StartOfScan ? MarkerAfterScan(in) : NextMarker(in);
  }
  return true;
}
