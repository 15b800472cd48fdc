#include "bmp/BmpFile.h"

void ResetRowReader() {}
void ReadPixelRow(ByteFile&, BitmapInfoHeader) {}
