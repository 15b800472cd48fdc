#include "palette/Palette.h"

void SetPaletteEntry(int, uint8_t, uint8_t, uint8_t) {}
void ApplyFilePalette() {}
void ApplyColorMap() {}
void StepChannel(uint16_t, uint8_t&) {}
void RandomizePalette(uint16_t) {}
void PaletteChoiceLoop() {}
