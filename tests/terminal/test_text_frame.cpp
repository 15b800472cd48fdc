// The text screen as ANSI: frames applied one after another to a small model of a
// terminal must leave it showing exactly the text screen, while sending only what
// changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "frontends/terminal/TerminalBuilders.h"
#include "pc/CodePage.h"
#include "pc/TextScreen.h"

// The SGR foreground of each PC colour: black, blue, green, cyan, red, magenta,
// brown, light grey, then the bright eight in the same order.
static const int PcToSgr[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};

// Enough of a terminal for what the frames use: cursor moves, erase, SGR
// foregrounds, UTF-8 glyphs, the wrap after the last column, and a line feed on
// the bottom row scrolling the top row into the scrollback. It is a few rows
// taller than the text screen, as terminal windows mostly are, unless made as
// short as most open (24 rows).
struct ModelTerminal {
  static constexpr int Tallest = TextRows + 5;
  int Height = Tallest;
  std::string Glyph[Tallest][TextColumns];
  int Sgr[Tallest][TextColumns];
  // Cursor positions count from 1, as in the escape sequences, while the arrays count from 0.
  // Column may stand at TextColumns + 1 after a glyph in the last column. 39 is the default
  // foreground.
  int Row = 1, Column = 1, Foreground = 39;
  // Runs on over all frames and is not reset by Erase, so a test on a later frame compares it with
  // an earlier reading.
  int GlyphsWritten = 0;
  std::vector<std::string> Scrollback;  // rows scrolled off the top, trailing blanks trimmed

  explicit ModelTerminal(int height = Tallest) : Height(height) { Erase(); }
  void Erase() {
    for (int r = 0; r < Height; ++r)
      for (int c = 0; c < TextColumns; ++c) Glyph[r][c] = " ", Sgr[r][c] = 39;
  }
  std::string RowText(int r) const {
    std::string text;
    for (const std::string& glyph : Glyph[r]) text += glyph;
    return text.erase(text.find_last_not_of(' ') + 1);
  }
  void LineFeed() {
    if (Row < Height) {
      ++Row;
      return;
    }
    Scrollback.push_back(RowText(0));
    for (int r = 0; r + 1 < Height; ++r)
      for (int c = 0; c < TextColumns; ++c) Glyph[r][c] = Glyph[r + 1][c], Sgr[r][c] = Sgr[r + 1][c];
    for (int c = 0; c < TextColumns; ++c) Glyph[Height - 1][c] = " ", Sgr[Height - 1][c] = 39;
  }
  void CopyRow(int from, int to) {
    for (int c = 0; c < TextColumns; ++c) Glyph[to][c] = Glyph[from][c], Sgr[to][c] = Sgr[from][c];
  }
  void BlankRow(int r) {
    for (int c = 0; c < TextColumns; ++c) Glyph[r][c] = " ", Sgr[r][c] = 39;
  }
  void DeleteLine() {  // nothing goes to the scrollback
    for (int r = Row - 1; r + 1 < Height; ++r) CopyRow(r + 1, r);
    BlankRow(Height - 1);
  }
  void InsertLine() {
    for (int r = Height - 1; r > Row - 1; --r) CopyRow(r - 1, r);
    BlankRow(Row - 1);
  }
  void Control(const std::string& parameters, char final) {
    std::vector<int> numbers;
    size_t at = 0;
    while (at <= parameters.size()) {
      size_t end = parameters.find(';', at);
      if (end == std::string::npos) end = parameters.size();
      numbers.push_back(end > at ? std::stoi(parameters.substr(at, end - at)) : 0);
      at = end + 1;
    }
    if (final == 'H') {  // a terminal puts a move past its last row on the last row
      Row = std::min(Height, numbers.size() > 0 && numbers[0] > 0 ? numbers[0] : 1);
      Column = numbers.size() > 1 && numbers[1] > 0 ? numbers[1] : 1;
    } else if (final == 'J' && numbers[0] == 2) {
      Erase();
    } else if (final == 'm') {
      for (int n : numbers) Foreground = n == 0 ? 39 : n;
    } else if (final == 'M' || final == 'L') {  // lines deleted or inserted at the cursor's row
      const int count = std::max(1, numbers[0]);
      for (int n = 0; n < count; ++n) final == 'M' ? DeleteLine() : InsertLine();
    }
  }
  void Put(const std::string& glyph) {
    if (Column > TextColumns) Column = 1, ++Row;
    ASSERT_TRUE(Row >= 1 && Row <= std::min(Height, TextRows)) << "glyph written below the screen";
    Glyph[Row - 1][Column - 1] = glyph;
    Sgr[Row - 1][Column - 1] = Foreground;
    ++Column;
    ++GlyphsWritten;
  }
  void Apply(const std::string& bytes) {
    for (size_t i = 0; i < bytes.size();) {
      if (bytes[i] == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
        size_t end = i + 2;
        while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
        std::string parameters = bytes.substr(i + 2, end - i - 2);
        if (!parameters.empty() && parameters[0] == '?') parameters.clear();
        else Control(parameters, bytes[end]);
        i = end + 1;
      } else if (bytes[i] == '\r') {
        Column = 1, ++i;
      } else if (bytes[i] == '\n') {
        LineFeed(), ++i;
      } else {
        auto lead = static_cast<uint8_t>(bytes[i]);
        size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        Put(bytes.substr(i, length));
        i += length;
      }
    }
  }
};

// The terminal's rows from the top show the screen's rows in view, and the cursor
// stands where the screen's does (when its row is in view).
static void ExpectShows(const ModelTerminal& terminal, const std::string& step, TextView view = WholeText) {
  for (int r = 0; r < view.Rows; ++r)
    for (int c = 0; c < TextColumns; ++c) {
      TextCell cell = TextScreen.Cells[view.First + r][c];
      ASSERT_EQ(terminal.Glyph[r][c], Cp437ToUtf8(cell.Char)) << step << " at row " << r + 1 << " column " << c + 1;
      if (cell.Char != ' ') {
        ASSERT_EQ(terminal.Sgr[r][c], PcToSgr[cell.Color]) << step << " at row " << r + 1 << " column " << c + 1;
      }
    }
  const int cursorRow = TextScreen.CursorRow - view.First;
  if (cursorRow < 1 || cursorRow > view.Rows) return;
  EXPECT_EQ(terminal.Row, cursorRow) << step;
  EXPECT_EQ(terminal.Column, TextScreen.CursorColumn) << step;
}

class TextFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    TsReset();
    ForgetShownText(Shown);
  }
  // One present: the rows scrolled off since the last one, then the frame for the
  // screen as it now is, applied to the terminal.
  std::string Present() {
    std::string frame;
    BuildScrolledRows(TextScreen, Shown, Terminal.Height, frame);
    BuildTextFrame(TextScreen, Shown, frame);
    Terminal.Apply(frame);
    return frame;
  }
  ShownText Shown{};
  ModelTerminal Terminal;
};

TEST(TextColors, EachPcColourHasItsAnsiForeground) {
  for (int color = 0; color < 16; ++color) EXPECT_EQ(AnsiForeground(color), PcToSgr[color]) << color;
}

TEST_F(TextFrame, FramesKeepTheTerminalShowingTheScreenThroughEveryChange) {
  // The steps build on one another: each starts from the screen and the terminal the previous one
  // left, so their order matters.
  const std::pair<const char*, std::function<void()>> steps[] = {
      {"menu-like rows", [] {
         TsSetColor(9), TsWrite("Title"), TsWriteLn();
         TsSetColor(15), TsWrite("**("), TsSetColor(11), TsWrite("H"), TsSetColor(15), TsWrite(")ide");
         // The label is 14 characters from column 35, so the value starts at column 49, where the
         // next step overwrites it.
         TsGotoXY(35, 20), TsWrite("Repeat Scale: "), TsSetColor(14), TsWrite("100");
       }},
      {"a value rewritten shorter", [] { TsGotoXY(49, 20), TsSetColor(14), TsWrite("64 "); }},
      {"code page glyphs", [] { TsGotoXY(1, 5), TsWriteChar(219), TsWriteChar(1), TsWriteChar(0xE1); }},
      {"the last column then the next row", [] { TsGotoXY(79, 7), TsSetColor(12), TsWrite("abc"); }},
      {"clear and a new screen", [] { TsSetColor(15), TsClear(), TsWrite("Select a file:"); }},
      {"scrolling", [] {
         // Thirty line ends from row 1 of 25 push six rows off the top before the single present.
         for (int line = 0; line < 30; ++line) TsSetColor(line % 16), TsWrite(std::to_string(line)), TsWriteLn();
       }},
      {"a backspace", [] { TsWrite("xy"), TsBackspace(); }},
  };
  for (const auto& [name, change] : steps) {
    change();
    Present();
    ExpectShows(Terminal, name);
  }
}

TEST_F(TextFrame, RowsScrolledOffBetweenPresentsGoToTheScrollbackInOrder) {
  TsSetColor(15), TsWrite("first screen"), TsWriteLn();
  Present();
  // A listing longer than the screen, written without a present in between.
  for (int line = 0; line < 300; ++line) TsSetColor(9 + line % 7), TsWrite("line " + std::to_string(line)), TsWriteLn();
  Present();
  ExpectShows(Terminal, "after the listing");
  std::vector<std::string> expected = {"first screen"};
  for (int line = 0; line < 276; ++line) expected.push_back("line " + std::to_string(line));
  EXPECT_EQ(Terminal.Scrollback, expected);
  for (int row = 0; row < 24; ++row) EXPECT_EQ(Terminal.RowText(row), "line " + std::to_string(276 + row));
  // A present with nothing scrolled adds nothing.
  TsWrite("more");
  Present();
  EXPECT_EQ(Terminal.Scrollback.size(), expected.size());
}

// A terminal of 24 rows shows the 24 that matter: the view moves down a row once
// row 25 is written (or a line is typed on it), and back up for a screen that
// leaves it blank; every row that leaves the view goes to the scrollback once, in order.
TEST(TextView, ATerminalOfTwentyFourRowsShowsTheRowsThatHoldWhatIsRead) {
  TsReset();
  ShownText shown{};
  ForgetShownText(shown);
  ModelTerminal terminal(MinimumTerminalRows);
  struct Step {
    const char* Name;
    std::function<void()> Change;
    bool LineAwaited;
    int First;          // the first row in view, from 0
    const char* Moved;  // the lines deleted or inserted at the top, and the row they leave made black
  } steps[] = {
      {"a menu on rows 1 to 24, the cursor under it",
       [] {
         for (int row = 1; row <= 24; ++row) TsSetColor(row % 16), TsWrite("menu " + std::to_string(row)), TsWriteLn();
       },
       false, 0, nullptr},
      {"row 25 written", [] { TsWrite("typed on 25"); }, false, 1, "\x1b[1;1H\x1b[0m\x1b[1M\x1b[24;1H\x1b[40m\x1b[80X"},
      {"a clear and a short screen", [] { TsClear(), TsWrite("Select a file:"); }, false, 0,
       "\x1b[1;1H\x1b[0m\x1b[1L\x1b[1;1H\x1b[40m\x1b[80X"},
      {"a line awaited on a blank row 25", [] { TsGotoXY(1, 25); }, true, 1, "\x1b[1M\x1b[24;1H\x1b[40m\x1b[80X"},
      {"a listing that scrolls, the last row blank",
       [] {
         TsClear();
         for (int line = 0; line < 40; ++line) TsWrite("line " + std::to_string(line)), TsWriteLn();
       },
       false, 0, "\x1b[1L\x1b[1;1H\x1b[40m\x1b[80X"},
      {"a prompt on row 25 after it", [] { TsWrite("Name: NEW.BMP"); }, false, 1, "\x1b[1M\x1b[24;1H\x1b[40m\x1b[80X"},
  };
  for (const Step& step : steps) {
    step.Change();
    const TextView view = ChooseTextView(TextScreen, MinimumTerminalRows, step.LineAwaited);
    ASSERT_EQ(view.First, step.First) << step.Name;
    ASSERT_EQ(view.Rows, 24) << step.Name;
    std::string frame;
    BuildScrolledRows(TextScreen, shown, MinimumTerminalRows, frame, false, view);
    BuildTextFrame(TextScreen, shown, frame, false, view);
    terminal.Apply(frame);
    ExpectShows(terminal, step.Name, view);
    if (step.Moved) {
      EXPECT_NE(frame.find(step.Moved), std::string::npos) << step.Name << ": the rows left black, as the PC's were";
    }
  }
  // Only rows that scrolled off the screen go to the scrollback, each once and in
  // order: a row hidden above the view is on the screen still.
  std::vector<std::string> expected;
  for (int line = 0; line < 16; ++line) expected.push_back("line " + std::to_string(line));
  EXPECT_EQ(terminal.Scrollback, expected);
}

TEST(TextView, ATerminalOfTwentyFiveRowsOrMoreShowsThemAll) {
  TsReset();
  TsGotoXY(1, 25), TsWrite("row 25");
  for (int rows : {25, 30}) EXPECT_EQ(ChooseTextView(TextScreen, rows, true), WholeText) << rows;
}

TEST_F(TextFrame, AnUnchangedScreenSendsOnlyTheCursor) {
  TsSetColor(15), TsWrite("Hello"), TsGotoXY(3, 25);
  Present();
  // TsGotoXY takes the column first, the escape sequence the row first. The exact comparison also
  // rules out any colour code.
  EXPECT_EQ(Present(), "\x1b[25;3H");
}

TEST_F(TextFrame, OneChangedCellSendsOneGlyph) {
  TsSetColor(15), TsWrite("Z-Scale Multiplier: 1.000");
  Present();
  int before = Terminal.GlyphsWritten;
  // Column 23 holds the first 0 of "1.000", so the text becomes "1.200" and one cell differs.
  TsGotoXY(23, 1), TsWrite("2");
  std::string frame = Present();
  EXPECT_EQ(Terminal.GlyphsWritten - before, 1) << frame;
  ExpectShows(Terminal, "one cell");
}

TEST_F(TextFrame, BlanksAreNotRewrittenForAnotherColour) {
  TsSetColor(14), TsClear();
  std::string frame = Present();
  EXPECT_EQ(Terminal.GlyphsWritten, 0) << frame;
}

TEST_F(TextFrame, TheColourIsSentOnlyWhenItChanges) {
  // "c" lies two rows down but has the colour of "ab", so the cursor move between them must not
  // bring a second yellow code.
  TsSetColor(14), TsWrite("ab"), TsGotoXY(1, 3), TsWrite("c"), TsSetColor(15), TsWrite("d");
  std::string frame = Present();
  size_t yellow = 0;
  for (size_t at = frame.find("\x1b[93m"); at != std::string::npos; at = frame.find("\x1b[93m", at + 1)) ++yellow;
  EXPECT_EQ(yellow, 1u) << frame;
  EXPECT_NE(frame.find("\x1b[97md"), std::string::npos) << frame;
}

TEST_F(TextFrame, TheLastUsedRowIsTheLowestWithAnythingButBlanks) {
  EXPECT_EQ(LastUsedRow(TextScreen), 0);
  // The last write, to row 1, must not lower the result from 25.
  const std::pair<int, int> writes[] = {{3, 3}, {25, 25}, {1, 25}};
  for (const auto& [row, expected] : writes) {
    TsGotoXY(10, row), TsWrite("x");
    EXPECT_EQ(LastUsedRow(TextScreen), expected) << row;
  }
  TsClear();
  // Written spaces count as blanks, so row 24 remains unused.
  TsGotoXY(1, 24), TsWrite("   ");
  EXPECT_EQ(LastUsedRow(TextScreen), 0);
}

TEST(SmallTerminal, TheNoteNamesTheSizeNeededAndTheSizeThereIs) {
  std::string note;
  BuildSmallTerminalNote(TerminalSize{60, 20, 0, 0}, note);
  EXPECT_NE(note.find("80 x 24"), std::string::npos) << note;
  EXPECT_NE(note.find("60 x 20"), std::string::npos) << note;
  ModelTerminal terminal;
  terminal.Apply(note);
  EXPECT_EQ(terminal.Glyph[0][0], "P");  // written from the top-left corner after a clear
}

// The PC's console was black: every cell is written on black, and with 24-bit
// colour each PC colour is its own RGB, not the theme's index.
TEST_F(TextFrame, CellsAreDrawnOnBlackInThePcsOwnColoursWhereTheTerminalTakesThem) {
  struct ColourCase {
    bool Direct;
    const char* Background;
    const char* Yellow;
    const char* LightBlue;
  };
  const ColourCase cases[] = {
      {false, "\x1b[40m", "\x1b[93m", "\x1b[94m"},
      {true, "\x1b[48;2;0;0;0m", "\x1b[38;2;255;255;85m", "\x1b[38;2;85;85;255m"},
  };
  for (const ColourCase& c : cases) {
    // Without forgetting Shown, the second case would find the same text already shown and have no
    // cells to send.
    TsReset(), ForgetShownText(Shown);
    TsSetColor(9), TsWrite("Title "), TsSetColor(14), TsWrite("100");
    std::string frame;
    BuildTextFrame(TextScreen, Shown, frame, c.Direct);
    size_t background = frame.find(c.Background), first = frame.find("Title");
    // A background that is not found gives npos, the largest value, and so fails here too.
    EXPECT_LT(background, first) << c.Direct << ": the background before the first cell";
    EXPECT_NE(frame.find(std::string(c.LightBlue) + "Title"), std::string::npos) << c.Direct << ": " << frame;
    EXPECT_NE(frame.find(std::string(c.Yellow) + "100"), std::string::npos) << c.Direct << ": " << frame;
  }
}

TEST(TextBackground, EachOfTheTwentyFiveRowsHasItsEightyCellsErasedOnBlack) {
  std::string out;
  BuildTextBackground(false, out);
  std::string expected;
  // Each row is addressed and given its background anew; the X sequence erases 80 cells from the
  // cursor without moving it.
  for (int row = 1; row <= TextRows; ++row) expected += "\x1b[" + std::to_string(row) + ";1H\x1b[40m\x1b[80X";
  EXPECT_EQ(out, expected + "\x1b[0m");
}

struct PlaceCase {
  const char* Name;
  TerminalSize Size;
  int UsedColumns, UsedRows;
  StatusPlace Expected;
};

TEST(StatusLine, ItGoesWhereTheTerminalHasRoomAndNowhereAtEightyByTwentyFive) {
  // The expected places read row, column, width, rows; all zeros mean no place. Below wins over
  // beside, with a single row. Beside, one column stays free: with 80 of 120 used, the block runs
  // from 82 to 120, 39 wide. With 90 columns only 9 would be left, too few.
  const PlaceCase cases[] = {
      {"exactly 80 x 25", {80, 25, 0, 0}, 80, 25, {0, 0, 0, 0}},
      {"a picture leaving room at 80 x 25", {80, 25, 0, 0}, 67, 25, {0, 0, 0, 0}},
      {"rows below the text screen", {100, 30, 0, 0}, 80, 25, {26, 1, 100, 1}},
      {"columns beside the text screen", {120, 25, 0, 0}, 80, 25, {1, 82, 39, 25}},
      {"too few columns beside it", {90, 25, 0, 0}, 80, 25, {0, 0, 0, 0}},
      {"symbols filling the rows", {100, 30, 0, 0}, 80, 30, {1, 82, 19, 30}},
      {"a row below pixels", {100, 40, 1000, 800}, 64, 24, {25, 1, 100, 1}},
  };
  for (const PlaceCase& c : cases) {
    StatusPlace place = PlaceStatus(c.Size, c.UsedColumns, c.UsedRows);
    EXPECT_EQ(place.Row, c.Expected.Row) << c.Name;
    EXPECT_EQ(place.Column, c.Expected.Column) << c.Name;
    EXPECT_EQ(place.Width, c.Expected.Width) << c.Name;
    EXPECT_EQ(place.Rows, c.Expected.Rows) << c.Name;
  }
}

TEST(StatusLine, TheHintIsDimAndWrappedByWordsInAColumnBlock) {
  std::string out;
  BuildStatusLine({1, 82, 19, 5}, "0-8 random palette  M colour map  O file palette", out);
  const std::string dim = "\x1b[0;2m", end = "\x1b[0m\x1b[K";
  EXPECT_EQ(out, "\x1b[1;82H" + dim + "0-8 random palette" + end + "\x1b[2;82H" + dim + "M colour map  O" + end +
                     "\x1b[3;82H" + dim + "file palette" + end + "\x1b[4;82H" + dim + end + "\x1b[5;82H" + dim + end)
      << "rows past the text erased, for a longer hint before";
  out.clear();
  BuildStatusLine({26, 1, 10, 1}, "HIDDEN.BMP 640x480 written", out);
  EXPECT_EQ(out, "\x1b[26;1H" + dim + "HIDDEN.BMP\x1b[0m")
      << "one row holds what fits of it, and a full row is not erased after (xterm would erase its last column)";
}
