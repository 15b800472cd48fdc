#include "depthmap/ColourMaps.h"

#include <algorithm>

const ColourMap ColourMaps[ColourMapCount] = {
    {"Spectral", SpectralColours, true, "red", "blue"},  {"inferno", InfernoColours, false, "bright", "dark"},
    {"magma", MagmaColours, false, "bright", "dark"},     {"plasma", PlasmaColours, false, "bright", "dark"},
    {"viridis", ViridisColours, false, "bright", "dark"}, {"cividis", CividisColours, false, "bright", "dark"},
    {"turbo", TurboColours, false, "red", "blue"},
};

namespace {

// The colour cube in cells of 8 x 8 x 8 colours. A cell knows which maps come
// within OnMapDistance of some colour in it, and for each of them the first and
// last of the map's colours that do: only those can be a colour's nearest there.
constexpr int CellShift = 3, CellsPerSide = 256 >> CellShift, CellCount = CellsPerSide * CellsPerSide * CellsPerSide;
constexpr int OnMapSquare = OnMapDistance * OnMapDistance;
// And in finer cells of 4 x 4 x 4, only whether any map comes near, a bit a cell:
// a row of 64 cells along blue is one word, and all of them stay in the processor's cache.
constexpr int FineShift = 2, FinePerSide = 256 >> FineShift;

struct CellMaps {
  uint8_t Near[CellCount];  // bit m: map m passes near
  uint8_t First[ColourMapCount][CellCount], Last[ColourMapCount][CellCount];
  uint64_t FineNear[FinePerSide * FinePerSide];  // by red and green, bit b for blue
};
CellMaps Cells;
bool CellsMade;

// How far a cell of 1 << Shift colours along a channel lies from a value.
template <int Shift>
int Gap(int cell, int value) {
  const int low = cell << Shift, high = low + (1 << Shift) - 1;
  return value < low ? low - value : value > high ? value - high : 0;
}

// The largest whole number whose square is at most `square` (0 to OnMapSquare).
struct Roots {
  uint8_t Of[OnMapSquare + 1];
  constexpr Roots() : Of() {
    for (int n = 0; n <= OnMapSquare; ++n)
      while ((Of[n] + 1) * (Of[n] + 1) <= n) ++Of[n];
  }
};
constexpr Roots Root;

// Every cell that comes within OnMapDistance of a map colour, walked by red and
// green: what is left of the distance then gives the run of cells along blue at once.
template <int Shift, typename Visit>
void CellsNear(const uint8_t* colour, Visit visit) {
  const int last = (256 >> Shift) - 1;
  for (int r = std::max(0, colour[0] - OnMapDistance) >> Shift; r <= std::min(255, colour[0] + OnMapDistance) >> Shift; ++r) {
    const int red = Gap<Shift>(r, colour[0]);
    for (int g = std::max(0, colour[1] - OnMapDistance) >> Shift; g <= std::min(255, colour[1] + OnMapDistance) >> Shift; ++g) {
      const int green = Gap<Shift>(g, colour[1]), left = OnMapSquare - red * red - green * green;
      if (left < 0) continue;
      const int reach = Root.Of[left];
      visit(r, g, std::max(0, colour[2] - reach) >> Shift, std::min(last, (colour[2] + reach) >> Shift));
    }
  }
}

void MakeCells() {
  for (int m = 0; m < ColourMapCount; ++m)
    for (int i = 0; i < 256; ++i) {
      const uint8_t* colour = ColourMaps[m].Colours[i];
      CellsNear<CellShift>(colour, [&](int r, int g, int low, int high) {
        for (int b = low; b <= high; ++b) {
          const int cell = (r * CellsPerSide + g) * CellsPerSide + b;
          if (!(Cells.Near[cell] >> m & 1)) Cells.First[m][cell] = static_cast<uint8_t>(i);
          Cells.Near[cell] |= static_cast<uint8_t>(1 << m);
          Cells.Last[m][cell] = static_cast<uint8_t>(i);
        }
      });
      CellsNear<FineShift>(colour, [](int r, int g, int low, int high) {
        Cells.FineNear[r * FinePerSide + g] |= (~uint64_t{0} >> (63 - (high - low))) << low;
      });
    }
  CellsMade = true;
}

// Whether any map comes near the colour's fine cell.
bool NearAnyMap(uint8_t red, uint8_t green, uint8_t blue) {
  if (!CellsMade) MakeCells();
  return Cells.FineNear[(red >> FineShift) * FinePerSide + (green >> FineShift)] >> (blue >> FineShift) & 1;
}

// Colours seen before, by a hash of the colour: a colour-mapped PNG has a few
// hundred. A slot knows the colour and the maps it lies on and, in a table of its
// own, the places of the colour last asked for them: a photo's colours need only
// the first, and the table of those stays in the processor's cache.
constexpr int SeenBits = 16;
constexpr uint32_t ColourBits = 0x1FFFFFF;
constexpr int OnMapsShift = 25;
uint32_t SeenKeys[1 << SeenBits];  // the colour plus one (0 for none), from bit 25 the maps it lies on
struct Places {
  uint32_t Colour;  // plus one, as above
  uint8_t Place[ColourMapCount];
} SeenPlaces[1 << SeenBits];

// The nearest of map m's colours to this one among those from `first` to `last`, and the square of its distance.
int Nearest(int m, int first, int last, int red, int green, int blue, int& square) {
  int best = 1 << 30, nearest = first;
  for (int i = first; i <= last; ++i) {
    const uint8_t* colour = ColourMaps[m].Colours[i];
    const int dr = red - colour[0], dg = green - colour[1], db = blue - colour[2];
    const int distance = dr * dr + dg * dg + db * db;
    if (distance < best) best = distance, nearest = i;
  }
  square = best;
  return nearest;
}

// Whether one of those colours lies within OnMapDistance: the first found will do.
bool AnyNear(int m, int first, int last, int red, int green, int blue) {
  for (int i = first; i <= last; ++i) {
    const uint8_t* colour = ColourMaps[m].Colours[i];
    const int dr = red - colour[0], dg = green - colour[1], db = blue - colour[2];
    if (dr * dr + dg * dg + db * db <= OnMapSquare) return true;
  }
  return false;
}

uint8_t PlaceOf(int m, int nearest) { return static_cast<uint8_t>(ColourMaps[m].NearFirst ? 255 - nearest : nearest); }

// The colour's slot, holding which maps it lies on, and its places too when asked for.
size_t Seen(uint8_t red, uint8_t green, uint8_t blue, bool places) {
  if (!CellsMade) MakeCells();
  const uint32_t colour = (static_cast<uint32_t>(red) << 16 | static_cast<uint32_t>(green) << 8 | blue) + 1;
  const size_t slot = static_cast<size_t>((colour * 2654435761u) & 0xFFFFFFFF) >> (32 - SeenBits);
  if ((SeenKeys[slot] & ColourBits) == colour && (!places || SeenPlaces[slot].Colour == colour)) return slot;
  const int cell = ColourCell(red, green, blue);
  uint32_t on = 0;
  Places made{colour, {}};
  for (int m = 0; m < ColourMapCount; ++m) {
    if (!(Cells.Near[cell] >> m & 1)) continue;
    const int first = Cells.First[m][cell], last = Cells.Last[m][cell];
    if (!places) {
      on |= static_cast<uint32_t>(AnyNear(m, first, last, red, green, blue)) << m;
      continue;
    }
    int square;
    const int nearest = Nearest(m, first, last, red, green, blue, square);
    if (square > OnMapSquare) continue;
    on |= 1u << m;
    made.Place[m] = PlaceOf(m, nearest);
  }
  SeenKeys[slot] = colour | on << OnMapsShift;
  if (places) SeenPlaces[slot] = made;
  return slot;
}

}  // namespace

const uint8_t* MapsNearCells() {
  if (!CellsMade) MakeCells();
  return Cells.Near;
}

// A photo's colours mostly lie near no map; a map's own colours, whose places are
// wanted, all do, and are passed over to the table at once.
uint8_t OnMapsOf(uint8_t red, uint8_t green, uint8_t blue) {
  if (!NearAnyMap(red, green, blue)) return 0;
  return static_cast<uint8_t>(SeenKeys[Seen(red, green, blue, false)] >> OnMapsShift);
}

MapPlaces PlacesOf(uint8_t red, uint8_t green, uint8_t blue) {
  const size_t slot = Seen(red, green, blue, true);
  MapPlaces places{static_cast<uint8_t>(SeenKeys[slot] >> OnMapsShift), {}};
  std::copy_n(SeenPlaces[slot].Place, ColourMapCount, places.Place);
  return places;
}

uint8_t PlaceOn(int m, uint8_t red, uint8_t green, uint8_t blue) {
  const size_t slot = Seen(red, green, blue, true);
  if (SeenKeys[slot] >> (OnMapsShift + m) & 1) return SeenPlaces[slot].Place[m];
  // Off the map every colour of it is looked at; only the few pixels off the map a picture has need it.
  static struct {
    uint32_t Key;  // the colour, the map above it, and bit 31 once it holds one
    uint8_t Place;
  } seen[1 << 14];
  const uint32_t key = static_cast<uint32_t>(red) << 16 | static_cast<uint32_t>(green) << 8 | blue | static_cast<uint32_t>(m) << 24 | 1u << 31;
  auto& off = seen[(key * 2654435761u) >> 18];
  if (off.Key != key) {
    int square;
    off = {key, PlaceOf(m, Nearest(m, 0, 255, red, green, blue, square))};
  }
  return off.Place;
}

int SquareToMap(int m, uint8_t red, uint8_t green, uint8_t blue) {
  int square;
  Nearest(m, 0, 255, red, green, blue, square);
  return square;
}
