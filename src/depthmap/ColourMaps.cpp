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
static_assert(OnMapSquare <= 255, "a distance must fit a byte");

struct CellMaps {
  uint8_t Near[CellCount];  // bit m: map m passes near
  uint8_t First[ColourMapCount][CellCount], Last[ColourMapCount][CellCount];
};
CellMaps Cells;
bool CellsMade;

void MakeCells() {
  for (int m = 0; m < ColourMapCount; ++m)
    for (int i = 0; i < 256; ++i) {
      const uint8_t* colour = ColourMaps[m].Colours[i];
      int low[3], high[3];
      for (int k = 0; k < 3; ++k)
        low[k] = std::max(0, colour[k] - OnMapDistance) >> CellShift, high[k] = std::min(255, colour[k] + OnMapDistance) >> CellShift;
      for (int r = low[0]; r <= high[0]; ++r)
        for (int g = low[1]; g <= high[1]; ++g)
          for (int b = low[2]; b <= high[2]; ++b) {
            // The nearest colour of the cell to this one of the map, channel by channel.
            const int corner[3] = {r << CellShift, g << CellShift, b << CellShift};
            int square = 0;
            for (int k = 0; k < 3; ++k) {
              const int gap = std::max({0, corner[k] - colour[k], colour[k] - (corner[k] + (1 << CellShift) - 1)});
              square += gap * gap;
            }
            if (square > OnMapSquare) continue;
            const int cell = (r * CellsPerSide + g) * CellsPerSide + b;
            if (!(Cells.Near[cell] >> m & 1)) Cells.First[m][cell] = static_cast<uint8_t>(i);
            Cells.Near[cell] |= static_cast<uint8_t>(1 << m);
            Cells.Last[m][cell] = static_cast<uint8_t>(i);
          }
    }
  CellsMade = true;
}

// Colours seen before, by a hash of the colour: a colour-mapped PNG has a few hundred.
struct Seen {
  uint32_t Key;  // the colour, and bit 24 once it holds one
  MapPlaces Places;
};
constexpr int SeenBits = 16;
Seen SeenColours[1 << SeenBits];

MapPlaces Work(int red, int green, int blue) {
  MapPlaces places{};
  const int cell = ColourCell(static_cast<uint8_t>(red), static_cast<uint8_t>(green), static_cast<uint8_t>(blue));
  for (int m = 0; m < ColourMapCount; ++m) {
    if (!(Cells.Near[cell] >> m & 1)) continue;
    int best = OnMapSquare + 1, nearest = 0;
    for (int i = Cells.First[m][cell]; i <= Cells.Last[m][cell]; ++i) {
      const uint8_t* colour = ColourMaps[m].Colours[i];
      const int dr = red - colour[0], dg = green - colour[1], db = blue - colour[2];
      const int square = dr * dr + dg * dg + db * db;
      if (square < best) best = square, nearest = i;
    }
    if (best > OnMapSquare) continue;
    places.OnMaps |= static_cast<uint8_t>(1 << m);
    places.Place[m] = static_cast<uint8_t>(ColourMaps[m].NearFirst ? 255 - nearest : nearest);
    places.Distance[m] = static_cast<uint8_t>(best);
  }
  return places;
}

}  // namespace

const uint8_t* MapsNearCells() {
  if (!CellsMade) MakeCells();
  return Cells.Near;
}

MapPlaces PlacesOf(uint8_t red, uint8_t green, uint8_t blue) {
  if (!CellsMade) MakeCells();
  const uint32_t colour = static_cast<uint32_t>(red) << 16 | static_cast<uint32_t>(green) << 8 | blue;
  Seen& seen = SeenColours[(colour * 2654435761u) >> (32 - SeenBits)];
  if (seen.Key != (colour | 1u << 24)) seen = {colour | 1u << 24, Work(red, green, blue)};
  return seen.Places;
}

uint8_t PlaceOn(int m, uint8_t red, uint8_t green, uint8_t blue) {
  const MapPlaces places = PlacesOf(red, green, blue);
  if (places.OnMaps >> m & 1) return places.Place[m];
  // Off the map every colour of it is looked at; only the few pixels off the map a picture has need it.
  static struct {
    uint32_t Key;  // the colour, the map above it, and bit 31 once it holds one
    uint8_t Place;
  } seen[1 << 14];
  const uint32_t key = static_cast<uint32_t>(red) << 16 | static_cast<uint32_t>(green) << 8 | blue | static_cast<uint32_t>(m) << 24 | 1u << 31;
  auto& slot = seen[(key * 2654435761u) >> 18];
  if (slot.Key == key) return slot.Place;
  int best = 1 << 30, nearest = 0;
  for (int i = 0; i < 256; ++i) {
    const uint8_t* colour = ColourMaps[m].Colours[i];
    const int dr = red - colour[0], dg = green - colour[1], db = blue - colour[2];
    const int square = dr * dr + dg * dg + db * db;
    if (square < best) best = square, nearest = i;
  }
  slot = {key, static_cast<uint8_t>(ColourMaps[m].NearFirst ? 255 - nearest : nearest)};
  return slot.Place;
}
