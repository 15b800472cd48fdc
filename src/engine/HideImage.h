// The hidden-image engine: depth map and pattern into a stereogram, row by row.
#pragma once

void HideImage(const char* inputName, const char* patternName, const char* outputName);
void DrawMarkers();
