// The standard files: a depth map drawn from one of six shapes (VELTOR.BMP), a
// 100 x 100 random pattern tile (PTVELTOR.BMP) and a smooth random colour map
// (VELTOR.MAP). Each opens the graphics screen, asking for the video mode, and is
// back on the text screen when it returns; none changes a setting.
#pragma once
#include <cstdint>

constexpr const char* DepthMapName = "VELTOR.BMP";
constexpr const char* PatternFileName = "PTVELTOR.BMP";
constexpr const char* ColorMapFileName = "VELTOR.MAP";
constexpr uint16_t WildDegree = 256;  // the files' palettes: every entry a new random colour

void GenerateDepthMap();
// The shape options on the open screen, the choice read, the chosen shape drawn.
void DrawStandardShape();
void GeneratePattern();
void GenerateColorMap();
