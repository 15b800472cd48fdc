// A JPEG's markers walked one segment at a time, as stb_image finds them, to
// check what it does not: stb_image takes a Huffman table of more than 256 codes
// and writes its values past the 256 it has room for. Every table it could read
// is checked first: those of each segment, and after each scan the markers its
// entropy-coded data runs into, wherever that data ends.
#pragma once

#include "depthmap/PictureSource.h"

// False when some Huffman table of the JPEG starting at the reader's position
// claims more than 256 codes. Reads segment by segment, up to the end of the picture.
bool JpegHuffmanTablesSound(SourceReader& in);
