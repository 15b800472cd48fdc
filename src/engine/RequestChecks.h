// What the engine checks before it draws or writes: a request it cannot hold is
// refused, and files whose rows would fail part way stop the program, while
// every file is still as it was.
#pragma once
#include "bmp/BmpFile.h"
#include "pc/ByteFile.h"

constexpr int MaxRepeat = 511;  // the widest repeat the link row leaves room for

// Everything that needs only the depth map's headers and the settings, before
// the video-mode question, so a request that cannot be done does not ask for a
// mode first.
void CheckRequest(const char* inputName, const char* patternName, const char* outputName);
// The headers the rows are read with, checked again, and what the rows need
// from the open files, before the output exists.
void CheckOpenFiles(const char* inputName, const ByteFile& depth, const BitmapHeader& depthHeader,
                    const char* patternName, const ByteFile& pattern, const BitmapHeader& patternHeader);
