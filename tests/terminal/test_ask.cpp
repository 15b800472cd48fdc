// Asking the terminal what it shows: the answers decide between kitty, sixels and
// symbols; the wait ends at the deadline; keys typed meanwhile are kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontends/terminal/TerminalBuilders.h"

// A terminal double: each read hands over the next chunk after its delay, or
// waits the whole time given when nothing is left (a silent terminal).
struct Chunk {
  std::string Bytes;
  // How long a read waits before these bytes arrive.
  int Milliseconds;
};
// The callbacks below keep their state here, so a test resets what it relies on before calling
// AskTerminal.
static std::vector<Chunk> Chunks;
static size_t NextChunk;
static int Waited;
static std::string Written, Kept;

static AnswerRead ReadChunk(uint8_t* into, size_t room, int milliseconds) {
  // A chunk slower than the time given is not consumed: the read uses up that time, returns no
  // bytes, and the chunk stays next in line.
  if (NextChunk >= Chunks.size() || Chunks[NextChunk].Milliseconds > milliseconds) {
    Waited += milliseconds;
    return {0, milliseconds};
  }
  const Chunk& chunk = Chunks[NextChunk++];
  // A chunk is handed over in a single read; bytes beyond room would not come again.
  size_t count = chunk.Bytes.size() < room ? chunk.Bytes.size() : room;
  chunk.Bytes.copy(reinterpret_cast<char*>(into), count);
  Waited += chunk.Milliseconds;
  return {count, chunk.Milliseconds};
}
static void WriteQueries(const char* bytes, size_t count) { Written.append(bytes, count); }
static void Keep(const uint8_t* bytes, size_t count) { Kept.append(reinterpret_cast<const char*>(bytes), count); }

// One exchange with a terminal. FromDatabase is the mode to fall back on when no answer comes,
// RegistersAsked tells whether the second query must be sent, and Kept is the input that must be
// passed on.
struct AskCase {
  const char* Name;
  std::vector<Chunk> Answers;
  PictureMode FromDatabase;
  PictureMode Expected;
  bool RegistersAsked;
  std::string Kept;
};

TEST(AskTerminal, TheAnswersChooseThePictureAndTheDatabaseIsTheFallback) {
  // The 4 among the attributes stands for sixels: the cases whose answer holds a 4 in time go on
  // to the register query, the others do not.
  const std::string vt340 = "\x1b[?63;1;2;4;6;9;15;16;22;28c";
  // In the last case the pieces come 40 ms apart. Two have arrived at 80 ms and the third would
  // come at 120, so keeping just the first two fits a deadline from 80 up to 119 ms. The
  // unfinished answer goes on as input.
  const AskCase cases[] = {
      {"xterm as a VT340 with 256 registers", {{vt340, 2}, {"\x1b[?1;0;256S" + vt340, 2}}, PictureSymbols,
       PictureSixels, true, ""},
      {"kitty", {{"\x1b_Gi=31;OK\x1b\\\x1b[?62;c", 3}}, PictureSymbols, PictureKitty, false, ""},
      {"a kitty query refused", {{"\x1b_Gi=31;ENOTSUPPORTED\x1b\\\x1b[?62;c", 3}}, PictureKitty, PictureSymbols,
       false, ""},
      {"sixels with 16 registers", {{"\x1b[?63;4c", 1}, {"\x1b[?1;0;16S\x1b[?63;4c", 1}}, PictureSixels,
       PictureSymbols, true, ""},
      {"no sixels, though the name says so", {{"\x1b[?64;1;2;6;9c", 1}}, PictureSixels, PictureSymbols, false, ""},
      {"sixels, the register query not known", {{"\x1b[?62;4c", 1}, {"\x1b[?1;3;0S\x1b[?62;4c", 1}},
       PictureSymbols, PictureSixels, true, ""},
      {"sixels, no register answer in time", {{"\x1b[?62;4c", 1}}, PictureSymbols, PictureSixels, true, ""},
      {"answers in pieces", {{"\x1b[?63;", 10}, {"4c", 10}, {"\x1b[?1;0;2", 10}, {"56S\x1b[?63;4c", 10}},
       PictureSymbols, PictureSixels, true, ""},
      {"keys typed before and among the answers", {{"q\x1b[?63;4c", 5}, {"\x1b[Ax\x1b[?1;0;256S\x1b[?63;4c", 5}},
       PictureSymbols, PictureSixels, true, "q\x1b[Ax"},
      {"a silent terminal, sixels by name", {}, PictureSixels, PictureSixels, false, ""},
      {"a silent terminal, symbols by name", {}, PictureSymbols, PictureSymbols, false, ""},
      {"an answer too slow", {{"\x1b[?6", 40}, {"2;", 40}, {"4", 40}, {"c", 40}}, PictureSymbols, PictureSymbols,
       false, "\x1b[?62;"},
  };
  for (const AskCase& c : cases) {
    Chunks = c.Answers, NextChunk = 0, Waited = 0, Written.clear(), Kept.clear();
    EXPECT_EQ(AskTerminal(c.FromDatabase, WriteQueries, ReadChunk, Keep), c.Expected) << c.Name;
    // The whole output is compared, so a register query sent without need fails as surely as a
    // missing one.
    EXPECT_EQ(Written, std::string(TerminalQueries) + (c.RegistersAsked ? RegisterQuery : "")) << c.Name;
    EXPECT_LE(Waited, AnswerDeadlineMilliseconds) << c.Name;
    EXPECT_EQ(Kept, c.Kept) << c.Name << ": what goes on as input";
  }
}

TEST(AskTerminal, ASilentTerminalIsWaitedForOnlyUntilTheDeadline) {
  Chunks.clear(), NextChunk = 0, Waited = 0, Kept.clear();
  // A silent read uses up all the time it is given, so Waited meets the deadline only if the waits
  // asked for add up to it.
  AskTerminal(PictureSymbols, WriteQueries, ReadChunk, Keep);
  EXPECT_EQ(Waited, AnswerDeadlineMilliseconds);
}
