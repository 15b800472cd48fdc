// A JPEG's markers walked one segment at a time, as stb_image finds them, to
// check what it does not: stb_image takes a Huffman table of more than 256 codes
// and writes its values past the 256 it has room for, and decodes a scan with a
// table the file never gave, from whatever memory held. Every table it could read
// is checked first: those of each segment, and after each scan the markers its
// entropy-coded data runs into, wherever that data ends.
#pragma once

#include "depthmap/PictureSource.h"

// What is wrong with the Huffman tables of the JPEG starting at the reader's
// position (one claims more than 256 codes, or a scan uses one not given), or
// null. Reads segment by segment, up to the end of the picture.
const char* JpegHuffmanTablesProblem(SourceReader& in);
