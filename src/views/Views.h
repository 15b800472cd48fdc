// What draws a file: a picture on the graphics screen, a BMP file's report and
// a colour map's grid or listing. The formats themselves are read in bmp/ and
// palette/; nothing here is needed to read or write a file.
#pragma once
#include <cstdint>

// Draws a BMP file on a newly opened graphics screen; the screen stays open.
void ShowPicture(const char* name);
// The highest palette index among the pixels of the rows the last ShowPicture
// drew (for a depth map, its highest height); 0 before any.
uint8_t ShownHighestIndex();
// The I key's report on a BMP file's headers and palette, on the text screen.
void ShowFileInfo(const char* name);
// The colour map named in the settings as a grid of swatches on the graphics screen.
void ShowColorMap();
// The same colour map as a listing on the text screen.
void ListColorMap();
