// The engine copies runs of equal heights in blocks and links the rest column by
// column. Against a model that makes one link at a time, exactly as the rules
// read, on the three kinds of map (terraced, smooth, made from a photo), every
// setting, and steps that land ahead of, on and behind their own run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

#include "EngineTestSupport.h"

namespace {

// Random depth rows go through a full hide run, and each stored output row is compared with what
// Model builds from the same pattern and depth rows. Model seeds a link row with the tiled
// pattern, turns heights into shifts, then copies single positions in sweep order. Its link row
// carries over from one row to the next, so rows are built in stored order. The bounds just fit
// the widest shape: 0 - 511 and 2047 + 511 = 2558.
constexpr int First = -511, Last = 2558;

struct Model {
  int Width, Repeat;
  double ZScale;
  bool Invert;
  std::string Symmetry;
  int Link[Last - First + 1];
  int Shift[Last - First + 1];

  int& L(int x) { return Link[x - First]; }
  int& S(int x) { return Shift[x - First]; }
  // With Repeat 100, shift 30 at column 0 writes position 70, which a rising sweep reads later, so
  // copies chain. Shift 100 lands on x itself, and 120 lands 20 columns behind, where the sweep
  // has already passed.
  void Forward(int x) {
    int t = x + Repeat - S(x);
    if (t >= First && t <= Last) L(t) = L(x);
  }
  void Backward(int x) {
    int t = x - Repeat + S(x);
    if (t >= First && t <= Last) L(t) = L(x);
  }

  // One output row from a pattern row and a depth row.
  Row Build(const Row& pattern, const Row& depth) {
    for (int x = -Repeat; x <= Width - 1 + Repeat; ++x) L(x) = pattern[((x + Repeat) % Repeat)];
    for (int x = 0; x < Width; ++x) {
      // Ties go to even in the default rounding mode: height 7 at ZScale 0.5 gives 3.5, then 4.
      int s = static_cast<int>(std::nearbyint(depth[x] * ZScale));
      S(x) = Invert ? -s : s;
    }
    Row out(Width);
    int h = Repeat / 2, m = Width / 2;
    if (Symmetry == "LTR") {
      for (int x = 0; x < Width; ++x) Forward(x);
      for (int x = 0; x < Width; ++x) out[x] = static_cast<uint8_t>(L(x + h));
    } else if (Symmetry == "RTL") {
      for (int x = Width - 1; x >= 0; --x) Backward(x);
      for (int x = 0; x < Width; ++x) out[x] = static_cast<uint8_t>(L(x - h));
    } else {
      // A negative centre shift makes the sweeps overlap and can start them outside the row: width
      // 64 with shift -510 gives k = -255, so forward starts at -223 and backward at 287.
      int k = S(m) / 2;
      for (int x = m + k; x <= Width - 1; ++x) Forward(x);
      for (int x = m - k; x >= 0; --x) Backward(x);
      for (int x = m; x < Width; ++x) out[x] = static_cast<uint8_t>(L(x + h));
      for (int x = m - 1; x >= 0; --x) out[x] = static_cast<uint8_t>(L(x - h));
    }
    return out;
  }
};

// Rows of runs: long flat stretches and single columns, heights near and far.
Row TerracedRow(std::mt19937& random, int width) {
  Row row(width);
  for (int x = 0; x < width;) {
    int run = random() % 3 == 0 ? 1 + random() % 4 : 1 + random() % 300;
    uint8_t height = static_cast<uint8_t>(random() % 4 == 0 ? random() % 256 : random() % 40);
    for (int i = 0; i < run && x < width; ++i) row[x++] = height;
  }
  return row;
}

// Waves whose height changes every column or two, and every row differently.
Row SmoothRow(std::mt19937& random, int width) {
  const double phase = random() % 1000 / 100.0, slow = 20 + random() % 40, fast = 9 + random() % 20;
  Row row(width);
  for (int x = 0; x < width; ++x)
    row[x] = static_cast<uint8_t>(std::lround(30 + 18 * std::sin(x / slow + phase) + 12 * std::sin(x / fast - phase)));
  return row;
}

// What a depth estimate of a photo gives: a slope of ground, objects standing
// out of it with sharp edges, and a level of noise on everything; heights 0..40.
Row PhotoRow(std::mt19937& random, int width) {
  Row row(width);
  const int objects = 1 + random() % 5;
  std::vector<int> left(objects), right(objects), height(objects);
  for (int i = 0; i < objects; ++i) {
    left[i] = random() % width, right[i] = left[i] + 1 + random() % (width / 3 + 1), height[i] = 15 + random() % 26;
  }
  for (int x = 0; x < width; ++x) {
    int h = 10 * x / width + static_cast<int>(random() % 3);
    for (int i = 0; i < objects; ++i)
      if (x >= left[i] && x < right[i]) h = std::max(h, height[i] - (x - left[i]) * 5 / (right[i] - left[i] + 1));
    row[x] = static_cast<uint8_t>(std::min(h, 40));
  }
  return row;
}

class EngineLinkTest : public WorkFolderTest {
 protected:
  struct Shape {
    int Width, Repeat;
    double ZScale;
  };
  using MakeRow = Row (*)(std::mt19937&, int);

  // A hide of a few rows of this kind, every row against the model; the pattern's
  // rows are patternWidth wide (the repeat when 0), its first R columns the tile.
  void ExpectTheModel(std::mt19937& random, const char* kind, MakeRow make, const Shape& shape, const char* symmetry,
                      const char* hideType, int patternWidth = 0) {
    constexpr int Height = 6;
    std::vector<Row> depth, pattern;
    for (int y = 0; y < Height; ++y) {
      depth.push_back(make(random, shape.Width));
      Row tile(static_cast<size_t>(patternWidth > 0 ? patternWidth : shape.Repeat));
      for (auto& p : tile) p = static_cast<uint8_t>(random());
      pattern.push_back(tile);
    }
    WriteFileBytes(DepthName, StoredBmp8(depth));
    WriteFileBytes(PatternName, StoredBmp8(pattern));
    HideSettings settings;
    settings.Symmetry = symmetry;
    settings.HideType = hideType;
    settings.ZScale = shape.ZScale;
    settings.Repeat = shape.Repeat;
    RunHide(settings);

    auto model = std::make_unique<Model>();
    model->Width = shape.Width, model->Repeat = shape.Repeat, model->ZScale = shape.ZScale;
    model->Invert = std::string(hideType) == "INVERT", model->Symmetry = symmetry;
    std::memset(model->Link, 0, sizeof model->Link);
    std::memset(model->Shift, 0, sizeof model->Shift);
    std::vector<uint8_t> output = ReadFileBytes(OutputName);
    for (int k = 0; k < Height; ++k)
      ASSERT_EQ(StoredRow(output, shape.Width, k), model->Build(pattern[k], depth[k]))
          << kind << " width " << shape.Width << " R " << shape.Repeat << " " << symmetry << " " << hideType << " row " << k;
  }
};

TEST_F(EngineLinkTest, BlockCopiesOfRunsMatchOneLinkAtATime) {
  std::mt19937 random(20261222);
  const char* symmetries[] = {"LTR", "RTL", "SYMM"};
  const char* hideTypes[] = {"NORMAL", "INVERT"};
  const Shape shapes[] = {{700, 100, 1.0}, {2048, 511, 2.0}, {333, 40, 0.5}, {1200, 128, 1.37}, {64, 200, 2.0}};
  struct Kind {
    const char* Name;
    MakeRow Make;
  } kinds[] = {{"terraced", TerracedRow}, {"smooth", SmoothRow}, {"photo", PhotoRow}};
  for (const Kind& kind : kinds)
    for (const Shape& shape : shapes)
      for (const char* symmetry : symmetries)
        for (const char* hideType : hideTypes) ExpectTheModel(random, kind.Name, kind.Make, shape, symmetry, hideType);
}

// Columns linked on their own go sixteen at a time: whatever the width, the
// last stretch of a sweep ends at its last column, never one short or past it.
// The pattern is wider than the map, so the row buffer holds pattern bytes past
// the map's last column, where a link one column too far would find a height.
TEST_F(EngineLinkTest, SweepsOfEveryLengthEndAtTheirLastColumn) {
  std::mt19937 random(20270105);
  for (int width = 96; width < 128; ++width)
    for (const char* symmetry : {"LTR", "RTL", "SYMM"})
      ExpectTheModel(random, "smooth", SmoothRow, {width, 40, 1.0}, symmetry, "NORMAL", width + 16);
}

}  // namespace
