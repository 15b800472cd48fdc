// The two BMP headers' bytes field by field, and the sizes rows take: what
// every reader, writer and check of a header works from.
#pragma once
#include <cstdint>

#include "shared/BitmapHeader.h"

void DecodeBitmapHeaders(const uint8_t bytes[BitmapHeadersSize], BitmapHeader& header);
void EncodeBitmapHeaders(const BitmapHeader& header, uint8_t bytes[BitmapHeadersSize]);

int32_t PaddedRowSize(int32_t width);
// The four sizes of a width x height picture whose pixel data, imageSize bytes,
// starts at the header's bfOffBits; without imageSize its rows are uncompressed.
void SizeHeader(BitmapHeader& header, int32_t width, int32_t height, int32_t imageSize);
void SizeHeader(BitmapHeader& header, int32_t width, int32_t height);
// PaddedRowSize(biWidth) x biHeight, in 64 bits so that a size beyond 32 bits shows.
int64_t UncompressedImageSize(const BitmapInfoHeader& info);
