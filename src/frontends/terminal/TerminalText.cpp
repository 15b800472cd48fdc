// The text screen as ANSI escapes: only the cells that differ from what the
// terminal already shows are written, each run of them after one cursor move, so
// a present after a key press is a few bytes and nothing flickers.
#include <algorithm>
#include <charconv>

#include "frontends/terminal/TerminalParts.h"
#include "pc/KeyDecoder.h"

// The PC orders its colours blue-green-red, ANSI red-green-blue.
static const int AnsiOrder[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr int AnsiDark = 30;
constexpr int AnsiBright = 90;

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

static void AppendColor(std::string& out, int pcColor) {
  out += "\x1b[";
  AppendNumber(out, AnsiForeground(pcColor));
  out += 'm';
}

// One row's changed cells; colour holds the SGR in force across rows.
static void AppendRowChanges(const TextCell* cells, TextCell* shown, int row, int& color, std::string& out) {
  // Where the terminal's cursor stands after the last cell written; each row starts
  // with a move, so the terminal's wrap after column 80 is never relied on.
  int nextColumn = -1;
  for (int column = 0; column < TextColumns; ++column) {
    TextCell cell = cells[column];
    if (LooksSame(cell, shown[column])) continue;
    if (column != nextColumn) AppendMove(out, row + 1, column + 1);
    if (!IsBlank(cell.Char) && cell.Color != color) {
      AppendColor(out, cell.Color);
      color = cell.Color;
    }
    out += Cp437ToUtf8(cell.Char);
    shown[column] = cell;
    nextColumn = column + 1;
  }
}

void BuildTextFrame(const TextScreenState& screen, ShownText& shown, std::string& out) {
  int color = -1;  // unknown: the first visible cell sets it
  for (int row = 0; row < TextRows; ++row) AppendRowChanges(screen.Cells[row], shown.Cells[row], row, color, out);
  AppendMove(out, screen.CursorRow, screen.CursorColumn);
}

void BuildScrolledRows(const TextScreenState& screen, uint64_t& shownScrolled, ShownText& shown,
                       int terminalRows, std::string& out) {
  // Rows no longer kept are gone, and a reset screen starts the count again.
  if (screen.RowsScrolledOff < shownScrolled) shownScrolled = screen.RowsScrolledOff;
  if (screen.RowsScrolledOff - shownScrolled > TextHistoryRows) shownScrolled = screen.RowsScrolledOff - TextHistoryRows;
  int color = -1;
  for (; shownScrolled < screen.RowsScrolledOff; ++shownScrolled) {
    // The row goes into the terminal's top row, and a line feed on its bottom row
    // scrolls the whole terminal, which hands the top row to its scrollback. The
    // rows below the text screen are blank, so the terminal's rows 1..25 then hold
    // what the text screen held after the same scroll.
    AppendRowChanges(TsScrolledRow(shownScrolled), shown.Cells[0], 0, color, out);
    AppendMove(out, terminalRows, 1);
    out += '\n';
    for (int row = 0; row + 1 < TextRows; ++row)
      std::copy(shown.Cells[row + 1], shown.Cells[row + 1] + TextColumns, shown.Cells[row]);
    std::fill(shown.Cells[TextRows - 1], shown.Cells[TextRows - 1] + TextColumns, TextCell{' ', 7});
  }
}

void BuildSmallTerminalNote(const TerminalSize& size, std::string& out) {
  out += "\x1b[0m\x1b[H\x1b[2J";
  out += "Please enlarge this terminal\r\nto at least ";
  AppendNumber(out, TextColumns);
  out += " x ";
  AppendNumber(out, TextRows);
  out += "\r\n(it is ";
  AppendNumber(out, size.Columns);
  out += " x ";
  AppendNumber(out, size.Rows);
  out += " now).";
}

int LastUsedRow(const TextScreenState& screen) {
  for (int row = TextRows; row >= 1; --row)
    for (const TextCell& cell : screen.Cells[row - 1])
      if (!IsBlank(cell.Char)) return row;
  return 0;
}
