#include "depthmap/JpegMarkers.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int StartOfImage = 0xD8, EndOfImage = 0xD9, StartOfScan = 0xDA, HuffmanTables = 0xC4;
constexpr int Baseline = 0xC0, Extended = 0xC1, Progressive = 0xC2;
constexpr int MostCodes = 256;  // what stb_image has room for in a table

// What stb_image knows when it comes to a scan: the components of the frame, and
// the Huffman tables given so far (bit 4 x class + id). A table never given is
// whatever its memory held: a scan that uses one reads past the table's values.
struct Known {
  bool Frame = false, Progressive = false;
  int Components = 0;
  uint8_t Ids[4] = {};
  int Tables = 0;
};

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
bool TablesSound(SourceReader& in, int length, Known& known) {
  for (int left = length - 2; left > 0;) {
    uint8_t byte = 0;
    int codes = 0;
    bool more = in.ReadByte(byte);
    if (more && byte >> 4 <= 1 && (byte & 15) <= 3) known.Tables |= 1 << ((byte >> 4) * 4 + (byte & 15));
    for (int k = 0; k < 16 && more; ++k)
      if ((more = in.ReadByte(byte))) codes += byte;
    if (codes > MostCodes) return false;
    if (!more) return true;
    in.Skip(codes);
    left -= 17 + codes;
  }
  return true;
}

// The frame's components, as stb_image takes them from the first frame header.
void ReadFrame(SourceReader& in, int marker, Known& known) {
  uint8_t bytes[6], count = 0;
  for (uint8_t& byte : bytes)
    if (!in.ReadByte(byte)) return;
  count = bytes[5];
  if (count != 1 && count != 3 && count != 4) return;
  for (int c = 0; c < count; ++c) {
    uint8_t id, sampling, table;
    if (!in.ReadByte(id) || !in.ReadByte(sampling) || !in.ReadByte(table)) return;
    known.Ids[c] = id;
  }
  known.Frame = true, known.Progressive = marker == Progressive, known.Components = count;
}

// False when a scan stb_image would decode uses a table not given before it; a
// scan header it refuses on its own is let through to say so.
bool ScanTablesGiven(SourceReader& in, int length, const Known& known) {
  uint8_t count;
  if (!known.Frame || !in.ReadByte(count) || count < 1 || count > 4 || count > known.Components || length != 6 + 2 * count)
    return true;
  int wanted = 0;
  uint8_t tables[4];
  for (int c = 0; c < count; ++c) {
    uint8_t id;
    if (!in.ReadByte(id) || !in.ReadByte(tables[c])) return true;
    if (std::find(known.Ids, known.Ids + known.Components, id) == known.Ids + known.Components) return true;
    if (tables[c] >> 4 > 3 || (tables[c] & 15) > 3) return true;
  }
  uint8_t start, end, bits;
  if (!in.ReadByte(start) || !in.ReadByte(end) || !in.ReadByte(bits)) return true;
  if (known.Progressive ? start > 63 || end > 63 || start > end || bits >> 4 > 13 || (bits & 15) > 13 : start != 0 || bits != 0)
    return true;
  // A progressive scan reads DC values or AC ones, and a DC refinement no code at all.
  const bool dc = !known.Progressive || (start == 0 && bits >> 4 == 0), ac = !known.Progressive || start > 0;
  for (int c = 0; c < count; ++c) {
    if (dc) wanted |= 1 << (tables[c] >> 4);
    if (ac) wanted |= 1 << (4 + (tables[c] & 15));
  }
  return (wanted & ~known.Tables) == 0;
}

}  // namespace

const char* JpegHuffmanTablesProblem(SourceReader& in) {
  uint8_t first;
  if (!in.ReadByte(first) || first != 0xFF || AfterFill(in) != StartOfImage) return nullptr;  // no JPEG to stb_image
  Known known;
  for (int marker = NextMarker(in); marker >= 0 && marker != EndOfImage;) {
    int length = 0;
    // Markers that stand alone have no length to read.
    if (marker == 0 || marker == 1 || marker == StartOfImage || IsRestart(marker)) {
      marker = NextMarker(in);
      continue;
    }
    if (!Big16(in, length)) return nullptr;
    const int64_t start = in.Position();
    if (marker == HuffmanTables) {
      if (!TablesSound(in, length, known)) return "more codes than a table holds";
    } else {
      if ((marker == Baseline || marker == Extended || marker == Progressive) && !known.Frame) ReadFrame(in, marker, known);
      if (marker == StartOfScan && !ScanTablesGiven(in, length, known)) return "a scan uses a table the file does not give";
      if (length > 2) in.Seek(start + length - 2);
    }
    marker = marker == StartOfScan ? MarkerAfterScan(in) : NextMarker(in);
  }
  return nullptr;
}
