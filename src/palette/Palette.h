// The working palette, the colour-map file and the palette choices after a picture.
#pragma once
#include <cstdint>

void SetPaletteEntry(int index, uint8_t red, uint8_t green, uint8_t blue);
void ApplyFilePalette();
void ApplyColorMap();
void StepChannel(uint16_t degree, uint8_t& channel);
void RandomizePalette(uint16_t degree);
void PaletteChoiceLoop();
