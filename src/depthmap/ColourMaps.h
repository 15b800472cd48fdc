// The colour maps depth tools paint depth with, and where a colour lies on them.
//
// A colour's place on a map is the nearest of the map's 256 colours (Euclidean,
// in 8-bit red, green and blue; the first of equals), counted from the map's far
// end. It lies on the map when that colour is within OnMapDistance of it. A
// picture is painted with a map when at least MapShare percent of its pixels lie
// on it: JPEG's loss at quality 90 keeps all but a few pixels along a depth edge
// inside, while a photo or a drawing is far from it.
#pragma once
#include <cstdint>

constexpr int ColourMapCount = 7;
constexpr int OnMapDistance = 12;
constexpr int MapShare = 97;

struct ColourMap {
  const char* Name;
  const uint8_t (*Colours)[3];  // its 256 colours in its own order
  bool NearFirst;               // colour 0 is the end depth tools give near things (Spectral's red)
  const char* NearEnd;          // that end in a word, and the other
  const char* FarEnd;
};
// Spectral, inferno, magma, plasma, viridis, cividis, turbo.
extern const ColourMap ColourMaps[ColourMapCount];

// The maps that pass near each cell of 8 x 8 x 8 colours (bit m for map m): a
// colour lies on no other. One look, so a photo's colours are passed over at once.
const uint8_t* MapsNearCells();
inline int ColourCell(uint8_t red, uint8_t green, uint8_t blue) {
  return (red & 0xF8) << 7 | (green & 0xF8) << 2 | blue >> 3;  // (red >> 3) << 10 and so on, in fewer steps
}

// Where one colour lies on every map: bit m of OnMaps set when it lies on map m,
// Place[m] then its place there (0 the far end, 255 the near end).
struct MapPlaces {
  uint8_t OnMaps;
  uint8_t Place[ColourMapCount];
};
MapPlaces PlacesOf(uint8_t red, uint8_t green, uint8_t blue);
// Only the maps it lies on.
uint8_t OnMapsOf(uint8_t red, uint8_t green, uint8_t blue);

// The colour's place on map m, however far from the map it lies, and the square
// of its distance from the nearest of the map's colours.
uint8_t PlaceOn(int m, uint8_t red, uint8_t green, uint8_t blue);
int SquareToMap(int m, uint8_t red, uint8_t green, uint8_t blue);

// The maps' colours, from tools/colour_map_tables.py.
extern const uint8_t SpectralColours[256][3], InfernoColours[256][3], MagmaColours[256][3], PlasmaColours[256][3],
    ViridisColours[256][3], CividisColours[256][3], TurboColours[256][3];
