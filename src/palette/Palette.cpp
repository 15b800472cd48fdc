#include "palette/Palette.h"

#include "shared/Console.h"
#include "shared/Globals.h"
#include "bmp/BmpFile.h"
#include "graphics/Graphics.h"
#include "palette/ColorMapFile.h"
#include <cstdio>
#include <optional>
#include <string>

#include "pc/BesideScreen.h"
#include "pc/GraphicsKernel.h"
#include "pc/Random.h"
#include "pc/RunError.h"

constexpr int PaletteSize = 256;
constexpr int StartValueRange = 255;  // start values 0..254: a walk never begins at full intensity
constexpr int ChannelCount = 3;
constexpr uint8_t HighestDegreeKey = '8';

void SetPaletteEntry(int index, uint8_t red, uint8_t green, uint8_t blue) {
  WorkingPalette[index] = RgbEntry{red, green, blue, 0};
}

// The display register and the program's copy always change together.
static void SetBoth(int index, uint8_t red, uint8_t green, uint8_t blue) {
  GkSetRgbPalette(index, red, green, blue);
  SetPaletteEntry(index, red, green, blue);
}

void ApplyFilePalette(int count) {
  for (int i = 0; i < count; ++i) SetBoth(i, FilePalette[i].Red, FilePalette[i].Green, FilePalette[i].Blue);
}

// The colour map into the display and the working palette, or why it was not
// loaded: every way a map fails (a missing or unreadable file, a token that is
// not a number, a number that is not a colour) leaves the palette as it was.
static std::optional<ReadFailure> LoadColorMap() {
  RgbEntry entries[PaletteSize];
  bool read[PaletteSize];
  if (std::optional<ReadFailure> failure = ReadColorMapFile(entries, read)) return failure;
  for (int k = 0; k < PaletteSize; ++k)
    if (read[k]) SetBoth(k, entries[k].Red, entries[k].Green, entries[k].Blue);
  NameWorkingPalette((std::string("colour map ") + Settings.ColorMapName).c_str());
  return std::nullopt;
}

void ApplyColorMap() {
  if (const std::optional<ReadFailure> failure = LoadColorMap()) StopWith(*failure);
}

void StepChannel(uint16_t degree, uint8_t& channel) {
  // A step of degree - r, -(degree - 1) .. +degree, wrapping within 0..255.
  int r = Random(2 * degree);
  channel = static_cast<uint8_t>((channel + PaletteSize + degree - r) & (PaletteSize - 1));
}

void RandomizePalette(uint16_t degree) {
  // A random walk: every entry is one step of one channel away from the one before,
  // so a small degree gives a smooth ramp and 256 an unrelated colour each time.
  uint8_t channel[ChannelCount];
  for (uint8_t& start : channel) start = static_cast<uint8_t>(Random(StartValueRange));
  for (int i = 0; i < PaletteSize; ++i) {
    int choice = Random(ChannelCount);
    StepChannel(degree, channel[choice]);
    SetBoth(i, channel[0], channel[1], channel[2]);
  }
}

static char ChoiceName[96];  // what the working palette holds, for the hints

void NameWorkingPalette(const char* name) { std::snprintf(ChoiceName, sizeof ChoiceName, "%s", name); }

const char* PaletteChoiceName() {
  bool black = true;
  for (const RgbEntry& entry : WorkingPalette) black = black && !entry.Red && !entry.Green && !entry.Blue;
  return black || !ChoiceName[0] ? "all black" : ChoiceName;
}

std::string WrittenHint(const char* name, bool picture) {
  std::string hint = name;
  if (picture)
    hint += " " + std::to_string(ImageHeader.Info.biWidth) + "x" + std::to_string(ImageHeader.Info.biHeight);
  return hint + " written, palette: " + PaletteChoiceName();
}

// One key of the loop; false when the key leaves it.
static bool ActOnPaletteKey(uint8_t key, int fileEntries, MapFailure mapFailure) {
  if (key >= '0' && key <= HighestDegreeKey) {
    RandomizePalette(static_cast<uint16_t>(1 << (key - '0')));
    NameWorkingPalette((std::string("random palette ") + static_cast<char>(key)).c_str());
    return true;
  }
  if (key == 'M') {
    const std::optional<ReadFailure> failure = LoadColorMap();
    if (failure && mapFailure == MapFailure::Stops) StopWith(*failure);
    if (failure) PcNoticeRefusal("colour map not loaded, the palette stays as it was: " + failure->Message);
    return true;
  }
  if (key == 'O') {
    ApplyFilePalette(fileEntries);
    // Named after its file: after D the file palette is that picture's, in H the pattern's.
    NameWorkingPalette((std::string(FilePaletteSource()) + "'s palette").c_str());
    return true;
  }
  return false;
}

// The keys, after what the palette holds now: that is what a file written next takes.
static void HintPaletteKeys() {
  PcSetHint(std::string("palette: ") + PaletteChoiceName() +
            "  0-8 random palette  M colour map  O file palette  other key: keep it");
}

static void OfferPaletteKeys(const char* leaving, const char* original) {
  std::string keys = "-0-8 random";
  for (char digit = '0'; digit <= '8'; ++digit) keys += std::string("\n") + digit;
  PcSetKeys(keys + "\nM colour map\nO " + original + "\nEnter " + leaving);
}

void PaletteChoiceLoop(int fileEntries, MapFailure mapFailure, const char* leaving, const char* original) {
  Beep();  // the picture is complete
  HintPaletteKeys();
  bool staying = true;
  while (staying) {
    OfferPaletteKeys(leaving, original);
    staying = ActOnPaletteKey(UpCase(ReadKey()), fileEntries, mapFailure);
    HintPaletteKeys();
    Beep();  // after every key, the one that leaves too
  }
  PcSetHint("");
}
