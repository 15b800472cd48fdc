// The working palette, the colour-map file and the palette choices after a picture.
#pragma once
#include <cstdint>
#include <string>

void SetPaletteEntry(int index, uint8_t red, uint8_t green, uint8_t blue);
// The first count entries of FilePalette, as many as the caller read into it.
void ApplyFilePalette(int count);
void ApplyColorMap();
void StepChannel(uint16_t degree, uint8_t& channel);
void RandomizePalette(uint16_t degree);
// Where the loop runs decides what a colour map that cannot be loaded does: after
// a picture is shown the program stops as for any failed file; inside the engine,
// whose output then waits complete but for its palette, the failure is noted and
// the loop goes on with the palette as it was.
enum class MapFailure { Stops, Noted };
// fileEntries: how many entries the caller read into FilePalette, which O takes.
// On the keys' buttons: what the key that leaves does ("write"), and whose palette O takes.
void PaletteChoiceLoop(int fileEntries, MapFailure mapFailure = MapFailure::Stops, const char* leaving = "leave",
                       const char* original = "picture's");
// What the working palette holds, for the hints: each routine that fills it names
// what it put there (a palette key, a colour map, a generator's file).
void NameWorkingPalette(const char* name);
// The palette the next file written takes: "all black" while it is.
const char* PaletteChoiceName();
// The hint after a file is written: its name (a picture's with the size in
// ImageHeader), then the palette it took.
std::string WrittenHint(const char* name, bool picture);
