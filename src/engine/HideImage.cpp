#include "engine/HideImage.h"

void HideImage(const char*, const char*, const char*) {}
void DrawMarkers() {}
