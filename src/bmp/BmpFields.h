// The two BMP headers' bytes field by field, and the sizes rows take: what
// every reader, writer and check of a header works from.
#pragma once
#include <cstdint>

#include "shared/BitmapHeader.h"

void DecodeBitmapHeaders(const uint8_t bytes[BitmapHeadersSize], BitmapHeader& header);
void EncodeBitmapHeaders(const BitmapHeader& header, uint8_t bytes[BitmapHeadersSize]);

int32_t PaddedRowSize(int32_t width);
// PaddedRowSize(biWidth) x biHeight, in 64 bits so that a size beyond 32 bits shows.
int64_t UncompressedImageSize(const BitmapInfoHeader& info);
