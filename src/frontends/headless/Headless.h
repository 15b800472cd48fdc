// The machine with no device: keys from a script or from standard input, screens
// kept in memory, tones recorded.
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct HeadlessRecord {
  std::vector<int> Tones;   // each tone's frequency, 0 for each silence, in order
  int64_t DelayMilliseconds;
  int Presents;
  int FramePoints;
  int KeysHandedOut;
  std::vector<std::string> Notices;
};

extern HeadlessRecord Headless;

// In-process runs: every shared record reset, the script's bytes decoded as the
// real binary decodes piped keys, no real waiting. The observer, when set, runs each time
// the program waits for a key, before the next key is handed over.
void HeadlessStart(std::string_view script, std::function<void()> observer = nullptr);

// The text screen as 25 plain lines, trailing blanks trimmed, in UTF-8; false
// when they could not all be written.
bool PrintTextScreen(std::FILE* out);

// A scripted run whose final screen could not be written to standard output (a
// full disk, a closed pipe): the script must not take the missing screen for one.
constexpr int ExitScreenLost = 4;

// The real binary when standard input is not a terminal.
int HeadlessMain();
