/*
 * Supplies the ShowPicture that HideImage calls; it ignores its argument and changes nothing.
 */
#include "bmp/BmpFile.h"

void ShowPicture(const char*) {}
