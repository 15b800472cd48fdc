// The text screen as ANSI escapes: only the cells that differ from what the
// terminal already shows are written, each run of them after one cursor move, so
// a present after a key press is a few bytes and nothing flickers.
#include <algorithm>
#include <charconv>

#include "frontends/terminal/TerminalBuilders.h"
#include "pc/CodePage.h"

// The PC orders its colours blue-green-red, ANSI red-green-blue.
static const int AnsiOrder[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr int AnsiDark = 30;
constexpr int AnsiBright = 90;
// The PC's 16 text colours as its display showed them, for terminals that take
// 24-bit colour: a terminal's theme may remap the 16 standard indexes.
static const uint8_t PcTextRgb[16][3] = {
    {0, 0, 0},      {0, 0, 170},     {0, 170, 0},   {0, 170, 170},  {170, 0, 0},     {170, 0, 170},
    {170, 85, 0},   {170, 170, 170}, {85, 85, 85},  {85, 85, 255},  {85, 255, 85},   {85, 255, 255},
    {255, 85, 85},  {255, 85, 255},  {255, 255, 85}, {255, 255, 255}};
// The PC's console was black whatever the terminal's theme.
static const char BlackBackground[] = "\x1b[40m";
static const char BlackBackgroundDirect[] = "\x1b[48;2;0;0;0m";
constexpr int MinimumStatusWidth = 12;  // narrower spare columns hold no status line

int AnsiForeground(int pcColor) {
  pcColor &= 15;
  return (pcColor < 8 ? AnsiDark : AnsiBright) + AnsiOrder[pcColor & 7];
}

static bool IsBlank(uint8_t c) { return c == ' ' || c == 0 || c == 255; }

// A blank shows no foreground: blanks of any colour look the same.
static bool LooksSame(TextCell a, TextCell b) {
  if (IsBlank(a.Char) && IsBlank(b.Char)) return true;
  return a.Char == b.Char && a.Color == b.Color;
}

void ForgetShownText(ShownText& shown) {
  for (auto& row : shown.Cells)
    for (auto& cell : row) cell = TextCell{' ', 7};
}

static void AppendNumber(std::string& out, int value) {
  char digits[12];
  auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

static void AppendMove(std::string& out, int row, int column) {
  out += "\x1b[";
  AppendNumber(out, row);
  out += ';';
  AppendNumber(out, column);
  out += 'H';
}

static void AppendColor(std::string& out, int pcColor, bool direct) {
  out += "\x1b[";
  if (direct) {
    const uint8_t* rgb = PcTextRgb[pcColor & 15];
    out += "38;2;";
    AppendNumber(out, rgb[0]), out += ';', AppendNumber(out, rgb[1]), out += ';', AppendNumber(out, rgb[2]);
  } else {
    AppendNumber(out, AnsiForeground(pcColor));
  }
  out += 'm';
}

// One row of the PC's cells erased on black.
static void AppendBlackRow(int row, bool directColor, std::string& out) {
  AppendMove(out, row, 1);
  out += directColor ? BlackBackgroundDirect : BlackBackground;
  out += "\x1b[";
  AppendNumber(out, TextColumns);
  out += 'X';
}

// What a frame has set so far: the foreground in force (-1: unknown) and whether
// the black background is.
struct FrameColors {
  int Color;
  bool Background;
  bool Direct;
};

// One row's changed cells.
static void AppendRowChanges(const TextCell* cells, TextCell* shown, int row, FrameColors& colors, std::string& out) {
  // Where the terminal's cursor stands after the last cell written; each row starts
  // with a move, so the terminal's wrap after column 80 is never relied on.
  int nextColumn = -1;
  for (int column = 0; column < TextColumns; ++column) {
    TextCell cell = cells[column];
    if (LooksSame(cell, shown[column])) continue;
    if (column != nextColumn) AppendMove(out, row + 1, column + 1);
    if (!colors.Background) out += colors.Direct ? BlackBackgroundDirect : BlackBackground, colors.Background = true;
    if (!IsBlank(cell.Char) && cell.Color != colors.Color) {
      AppendColor(out, cell.Color, colors.Direct);
      colors.Color = cell.Color;
    }
    out += Cp437ToUtf8(cell.Char);
    shown[column] = cell;
    nextColumn = column + 1;
  }
}

void BuildTextFrame(const TextScreenState& screen, ShownText& shown, std::string& out, bool directColor) {
  FrameColors colors = {-1, false, directColor};  // the first cell written sets them
  for (int row = 0; row < TextRows; ++row) AppendRowChanges(screen.Cells[row], shown.Cells[row], row, colors, out);
  AppendTextCursor(screen, out);
}

void AppendTextCursor(const TextScreenState& screen, std::string& out) {
  AppendMove(out, screen.CursorRow, screen.CursorColumn);
}

// Erasing characters takes the background in force: each row's 80 cells become black blanks.
void BuildTextBackground(bool directColor, std::string& out) {
  for (int row = 1; row <= TextRows; ++row) AppendBlackRow(row, directColor, out);
  out += "\x1b[0m";
}

StatusPlace PlaceStatus(const TerminalSize& size, int usedColumns, int usedRows) {
  if (size.Columns <= TextColumns && size.Rows <= TextRows) return {0, 0, 0, 0};  // the PC's screen, no more
  if (size.Rows > usedRows) return {usedRows + 1, 1, size.Columns, 1};
  int spare = size.Columns - usedColumns - 1;  // a blank column apart
  if (spare >= MinimumStatusWidth) return {1, usedColumns + 2, spare, usedRows};
  return {0, 0, 0, 0};
}

// The longest start of text that fits width, cut after a whole word where one fits.
static size_t FittingLength(std::string_view text, size_t width) {
  if (text.size() <= width) return text.size();
  size_t cut = text.rfind(' ', width);
  if (cut == std::string_view::npos || cut == 0) return width;
  return text.find_last_not_of(' ', cut) + 1;  // the spaces between words stay off the row's end
}

void BuildStatusLine(const StatusPlace& place, std::string_view text, std::string& out) {
  for (int row = 0; row < place.Rows; ++row) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    size_t length = place.Rows == 1 && text.size() > size_t(place.Width) ? size_t(place.Width)
                                                                           : FittingLength(text, size_t(place.Width));
    AppendMove(out, place.Row + row, place.Column);
    out += "\x1b[0;2m";  // dim, in the terminal's own colours
    out.append(text.substr(0, length));
    out += "\x1b[0m\x1b[K";  // what an earlier, longer hint left is erased
    text.remove_prefix(length);
  }
}

void BuildScrolledRows(const TextScreenState& screen, uint64_t& shownScrolled, ShownText& shown,
                       int terminalRows, std::string& out, bool directColor) {
  // Rows no longer kept are gone, and a reset screen starts the count again.
  if (screen.RowsScrolledOff < shownScrolled) shownScrolled = screen.RowsScrolledOff;
  if (screen.RowsScrolledOff - shownScrolled > TextHistoryRows) shownScrolled = screen.RowsScrolledOff - TextHistoryRows;
  for (; shownScrolled < screen.RowsScrolledOff; ++shownScrolled) {
    // The row goes into the terminal's top row, and a line feed on its bottom row
    // scrolls the whole terminal, which hands the top row to its scrollback. The
    // rows below the text screen are blank, so the terminal's rows 1..25 then hold
    // what the text screen held after the same scroll. The line feed goes in the
    // terminal's own colours, and the row that moves up into the PC's 25th is made black.
    FrameColors colors = {-1, false, directColor};
    AppendRowChanges(TsScrolledRow(shownScrolled), shown.Cells[0], 0, colors, out);
    AppendMove(out, terminalRows, 1);
    out += "\x1b[0m\n";
    AppendBlackRow(TextRows, directColor, out);
    for (int row = 0; row + 1 < TextRows; ++row)
      std::copy(shown.Cells[row + 1], shown.Cells[row + 1] + TextColumns, shown.Cells[row]);
    std::fill(shown.Cells[TextRows - 1], shown.Cells[TextRows - 1] + TextColumns, TextCell{' ', 7});
  }
}

void BuildTitle(std::string_view hint, std::string& out) {
  out += "\x1b]2;veltor";
  if (!hint.empty()) out += " - ";
  // A control character would end the title early or start another sequence.
  for (char c : hint) out += static_cast<unsigned char>(c) < ' ' || c == 127 ? ' ' : c;
  out += "\x1b\\";
}

static void AppendSize(std::string& out, int columns, int rows) {
  AppendNumber(out, columns);
  out += " x ";
  AppendNumber(out, rows);
}

void BuildSmallTerminalNote(const TerminalSize& size, std::string& out) {
  out += "\x1b[0m\x1b[H\x1b[2J";
  out += "Please enlarge this terminal\r\nto at least ";
  AppendSize(out, TextColumns, TextRows);
  out += "\r\n(it is ";
  AppendSize(out, size.Columns, size.Rows);
  out += " now).";
}

int LastUsedRow(const TextScreenState& screen) {
  for (int row = TextRows; row >= 1; --row)
    for (const TextCell& cell : screen.Cells[row - 1])
      if (!IsBlank(cell.Char)) return row;
  return 0;
}
