// Shapes and text on the graphics screen.
#include "pc/GraphicsKernel.h"

void GkOutTextXY(int, int, std::string_view) {}
void GkCircle(int, int, int) {}
void GkFillEllipse(int, int, int, int) {}
void GkRectangle(int, int, int, int) {}
void GkBar(int, int, int, int) {}
void GkPieSlice(int, int, int, int, int) {}
uint8_t FontRow(uint8_t, int) { return 0; }
