// Running the file information report in-process and reading back everything it
// wrote, also the rows that scrolled off the top of the text screen.
#pragma once
#include <string>
#include <vector>

#include "bmp/BmpFile.h"
#include "frontends/headless/Headless.h"
#include "support/TestSupport.h"
#include "views/Views.h"

struct ReportRun {
  std::vector<std::string> Header;   // what stood written at the first key
  std::vector<std::string> Palette;  // the rows written after it, up to the second key
  int KeysTaken = 0;
};

// ShowFileInfo on a fresh machine whose script holds the two keys it waits for.
inline ReportRun RunFileInfo(const char* name) {
  ReportRun run;
  int waits = 0;
  HeadlessStart("xx", [&] {
    std::vector<std::string> rows = Transcript();
    if (waits++ == 0)
      run.Header = rows;
    else
      run.Palette.assign(rows.begin() + static_cast<long>(run.Header.size()), rows.end());
  });
  ShowFileInfo(name);
  run.KeysTaken = Headless.KeysHandedOut;
  return run;
}

// The report on a file of the standard pattern tile's layout (100 x 100, 8 bits,
// uncompressed, 11078 bytes), row by row.
inline std::vector<std::string> PatternTileReport(const std::string& name) {
  return {"Information about File: " + name + " 100x100x256",
          std::string(76, '-'),
          "File Size: 11078",
          "File Type: BM (BitMap)",
          "Type Of BMP (# Bits/Pixel): 8 (256-Color)",
          "Compression Scheme: 0 (None)",
          "Reserved1: 0",
          "Reserved2: 0",
          "Size Of File Header: 14",
          "Size Of Info Header: 40",
          "Size Of Color Info: 1024",
          "Image Offset: 1078",
          "Structure Size: 40",
          "Picture Width: 100",
          "Picture Height: 100",
          "Image Size - # BitMap Bytes: 10000",
          "# Color Planes: 1",
          "---The Following Values are Frequently MisReported---",
          "Horiz Resolution: 0",
          "Vert Resolution: 0",
          "# Colors Used: 256",
          "Important Colors: 0",
          "Be Prepared to Hit the <Pause> Key"};
}
