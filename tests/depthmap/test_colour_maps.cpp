// Where a colour-mapped picture ends and a colour picture begins: the share of
// pixels on the map and how close to it they lie; and colour refused as soon as
// it can be, from a palette or from the first rows, without reading the rest.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "depthmap/ColourMaps.h"
#include "depthmap/DepthMap.h"
#include "depthmap/PictureSource.h"
#include "depthmap/PngFixture.h"
#include "support/TestSupport.h"

namespace {

using Colour = std::array<int, 3>;

// A binary PPM at 8 bits, the pixels in one row.
std::vector<uint8_t> Ppm(const std::vector<Colour>& pixels) {
  const std::string head = "P6\n" + std::to_string(pixels.size()) + " 1\n255\n";
  std::vector<uint8_t> bytes(head.begin(), head.end());
  for (const Colour& pixel : pixels)
    for (int value : pixel) bytes.push_back(static_cast<uint8_t>(value));
  return bytes;
}

// "" when the picture is read as a colour map, else the refusal.
std::string RefusalOfPicture(const std::vector<uint8_t>& picture) {
  try {
    DepthMapOfBytes(picture.data(), picture.size(), "PIC.PNG", {});
  } catch (const Refusal& refusal) {
    return refusal.Message;
  }
  return "";
}

const Colour Green = {0, 255, 0};  // on no map

int SquareToInferno(const Colour& c) {
  int best = 1 << 30;
  for (const auto& entry : InfernoColours) {
    const int dr = c[0] - entry[0], dg = c[1] - entry[1], db = c[2] - entry[2];
    best = std::min(best, dr * dr + dg * dg + db * db);
  }
  return best;
}

// A colour OnMapDistance from inferno's nearest colour, and one a step farther on the same line.
std::array<Colour, 2> AtTheEdgeOfInferno() {
  for (const auto& entry : InfernoColours)
    for (int k = 0; k < 3; ++k)
      for (int sign : {-1, 1}) {
        Colour at = {entry[0], entry[1], entry[2]}, past = at;
        at[k] += sign * OnMapDistance, past[k] += sign * (OnMapDistance + 1);
        if (past[k] < 0 || past[k] > 255) continue;
        if (SquareToInferno(at) == OnMapDistance * OnMapDistance && SquareToInferno(past) > OnMapDistance * OnMapDistance)
          return {at, past};
      }
  ADD_FAILURE() << "no colour at the edge of inferno";
  return {};
}

}  // namespace

TEST(ColourMaps, NearlyAllPixelsOnTheMapAndCloseToIt) {
  ASSERT_EQ(PlacesOf(0, 255, 0).OnMaps, 0);
  const auto [edge, past] = AtTheEdgeOfInferno();
  // 100 pixels of inferno's colours, the last few replaced.
  const auto picture = [&](int replaced, const Colour& with) {
    std::vector<Colour> pixels;
    for (int k = 0; k < 100; ++k) {
      const auto& entry = InfernoColours[(k * 37) % 256];
      pixels.push_back(k >= 100 - replaced ? with : Colour{entry[0], entry[1], entry[2]});
    }
    return Ppm(pixels);
  };
  ASSERT_EQ(100 - MapShare, 3);
  struct Case {
    const char* What;
    int Replaced;
    Colour With;
    bool Painted;
  } cases[] = {
      {"3 % of the pixels off every map", 3, Green, true},
      {"4 % off", 4, Green, false},
      {"4 % at the edge of the map", 4, edge, true},
      {"4 % just past it", 4, past, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    const std::string refusal = RefusalOfPicture(picture(c.Replaced, c.With));
    if (c.Painted)
      EXPECT_EQ(refusal, "");
    else
      EXPECT_NE(refusal.find("is in colour and painted with no colour map"), std::string::npos) << refusal;
  }
}

TEST(ColourMaps, EveryColourWithinTheDistanceOfAMapLiesOnIt) {
  // Each map colour, and colours around it at the distance and just past it, against every colour of the map.
  std::vector<Colour> steps = {{0, 0, 0}};
  for (const Colour& step : std::vector<Colour>{{OnMapDistance, 0, 0}, {8, 8, 4}, {7, 7, 7}})  // 12, 12 and 12.1 away
    for (int signs = 0; signs < 8; ++signs)
      for (int turn = 0; turn < 3; ++turn) {
        Colour turned;
        for (int k = 0; k < 3; ++k) turned[static_cast<size_t>(k)] = step[static_cast<size_t>((k + turn) % 3)] * (signs >> k & 1 ? -1 : 1);
        steps.push_back(turned);
      }
  int on = 0, off = 0;
  for (int m = 0; m < ColourMapCount; ++m) {
    SCOPED_TRACE(ColourMaps[m].Name);
    for (int i = 0; i < 256; ++i)
      for (const Colour& step : steps) {
        Colour c;
        bool inside = true;
        for (int k = 0; k < 3; ++k) {
          c[static_cast<size_t>(k)] = ColourMaps[m].Colours[i][k] + step[static_cast<size_t>(k)];
          inside = inside && c[static_cast<size_t>(k)] >= 0 && c[static_cast<size_t>(k)] <= 255;
        }
        if (!inside) continue;
        int square = 1 << 30;
        for (int j = 0; j < 256; ++j) {
          int sum = 0;
          for (int k = 0; k < 3; ++k) sum += (c[static_cast<size_t>(k)] - ColourMaps[m].Colours[j][k]) * (c[static_cast<size_t>(k)] - ColourMaps[m].Colours[j][k]);
          square = std::min(square, sum);
        }
        const bool lies = square <= OnMapDistance * OnMapDistance;
        (lies ? on : off) += 1;
        const auto r = static_cast<uint8_t>(c[0]), g = static_cast<uint8_t>(c[1]), b = static_cast<uint8_t>(c[2]);
        ASSERT_EQ(OnMapsOf(r, g, b) >> m & 1, lies) << c[0] << ", " << c[1] << ", " << c[2];
        ASSERT_EQ(PlacesOf(r, g, b).OnMaps >> m & 1, lies) << c[0] << ", " << c[1] << ", " << c[2];
      }
  }
  EXPECT_GT(off, 0);  // the steps reach past the maps somewhere
  EXPECT_GT(on, 7 * 256);
}

// Black first, before any other colour is held: the table of colours seen must not take
// its empty slots for black (inferno and magma begin within the distance of it).
TEST(ColourMaps, BlackAskedFirstLiesOnTheMapsThatBeginAtIt) {
  const uint8_t on = OnMapsOf(0, 0, 0);
  const MapPlaces places = PlacesOf(0, 0, 0);
  for (int m = 0; m < ColourMapCount; ++m) {
    SCOPED_TRACE(ColourMaps[m].Name);
    int square = 1 << 30;
    for (int j = 0; j < 256; ++j) {
      const uint8_t* c = ColourMaps[m].Colours[j];
      square = std::min(square, c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    }
    EXPECT_EQ(on >> m & 1, square <= OnMapDistance * OnMapDistance);
    EXPECT_EQ(places.OnMaps >> m & 1, square <= OnMapDistance * OnMapDistance);
  }
  EXPECT_EQ(on & 0b110, 0b110);  // inferno and magma
  EXPECT_EQ(places.Place[1], 0);  // their far end
}

TEST(ColourMaps, ColourIsRefusedBeforeThePixelsThatCannotChangeIt) {
  using namespace png_fixture;
  const std::string colour = "PIC.PNG is in colour and painted with no colour map";
  // A palette of green and red alone, and pixel data that is no data at all.
  const std::vector<uint8_t> palette =
      File({Header(4, 4, 8, 3), {"PLTE", {0, 255, 0, 255, 0, 0}}, {"IDAT", {1, 2, 3}}, {"IEND", {}}});
  EXPECT_NE(RefusalOfPicture(palette).find(colour), std::string::npos) << RefusalOfPicture(palette);
  // A green picture cut off after 40 of its 1000 rows: 3 % of its pixels off the maps come in the first 31.
  std::vector<uint8_t> raw;
  for (int y = 0; y < 40; ++y) {
    raw.push_back(0);
    for (int x = 0; x < 2000; ++x) raw.insert(raw.end(), {0, 255, 0});
  }
  const std::vector<uint8_t> cut = File({Header(2000, 1000, 8, 2), {"IDAT", Stored(raw)}});
  EXPECT_NE(RefusalOfPicture(cut).find(colour), std::string::npos) << RefusalOfPicture(cut);
}

TEST(ColourMaps, OfTwoMapsEveryPixelLiesOnTheNearerIsTaken) {
  // The dark ends of inferno and magma lie within a few levels of each other: all
  // of either's first 41 colours lie on both maps.
  const struct {
    const uint8_t (*Colours)[3];
    const char* Reading;
  } cases[] = {{MagmaColours, "magma colour map"}, {InfernoColours, "inferno colour map"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Reading);
    std::vector<Colour> pixels;
    for (int i = 0; i <= 40; ++i) pixels.push_back({c.Colours[i][0], c.Colours[i][1], c.Colours[i][2]});
    const std::vector<uint8_t> picture = Ppm(pixels);
    MemorySource source(picture.data(), picture.size());
    const DepthMap made = MakeDepthMap(source, "PIC.PPM", {});
    EXPECT_EQ(made.Reading.rfind(c.Reading, 0), 0u) << made.Reading;
  }
}
