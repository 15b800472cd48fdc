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

TextView ChooseTextView(const TextScreenState& screen, int terminalRows, bool lineAwaited) {
  if (terminalRows >= TextRows) return WholeText;
  const bool lowest = LastUsedRow(screen) == TextRows || (lineAwaited && screen.CursorRow == TextRows);
  return {lowest ? 1 : 0, MinimumTerminalRows};
}

bool BuildTextFrame(const TextScreenState& screen, ShownText& shown, std::string& out, bool directColor,
                    TextView view) {
  FrameColors colors = {-1, false, directColor};  // the first cell written sets them
  for (int row = 0; row < view.Rows; ++row)
    AppendRowChanges(screen.Cells[view.First + row], shown.Cells[row], row, colors, out);
  return AppendTextCursor(screen, out, view);
}

bool AppendTextCursor(const TextScreenState& screen, std::string& out, TextView view) {
  const int row = screen.CursorRow - view.First;
  if (row < 1 || row > view.Rows) return false;
  AppendMove(out, row, screen.CursorColumn);
  return true;
}

// Erasing characters takes the background in force: each row's 80 cells become black blanks.
void BuildTextBackground(bool directColor, std::string& out, int rows) {
  for (int row = 1; row <= rows; ++row) AppendBlackRow(row, directColor, out);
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
    AppendPlainText(text.substr(0, length), out);
    out += "\x1b[0m";
    // What an earlier, longer hint left is erased; a row written to its last
    // column has nothing left, and xterm would erase that column itself.
    if (length < size_t(place.Width)) out += "\x1b[K";
    text.remove_prefix(length);
  }
}

// The view's rows of shown moved up by count rows (down when negative); the rows
// they leave are blank, as the terminal leaves them.
static void MoveShownRows(ShownText& shown, int count, TextView view) {
  const TextCell blank{' ', 7};
  auto copyRow = [&shown](int from, int to) {
    std::copy(shown.Cells[from], shown.Cells[from] + TextColumns, shown.Cells[to]);
  };
  if (count > 0) {
    for (int row = 0; row + count < view.Rows; ++row) copyRow(row + count, row);
    for (int row = view.Rows - count; row < view.Rows; ++row) std::fill_n(shown.Cells[row], TextColumns, blank);
  } else if (count < 0) {
    for (int row = view.Rows - 1; row + count >= 0; --row) copyRow(row + count, row);
    for (int row = 0; row < -count; ++row) std::fill_n(shown.Cells[row], TextColumns, blank);
  }
}

bool BuildScrolledRows(const TextScreenState& screen, ShownText& shown, int terminalRows, std::string& out,
                       bool directColor, TextView view) {
  // A reset screen starts the count again; rows no longer kept are gone, as though
  // the terminal had scrolled past them.
  if (screen.RowsScrolledOff < shown.Scrolled) shown.Scrolled = shown.Top = screen.RowsScrolledOff;
  if (screen.RowsScrolledOff - shown.Scrolled > TextHistoryRows) {
    const uint64_t gone = screen.RowsScrolledOff - TextHistoryRows - shown.Scrolled;
    shown.Scrolled += gone, shown.Top += gone;
  }
  const uint64_t top = screen.RowsScrolledOff + static_cast<uint64_t>(view.First);
  const bool moved = shown.Scrolled < screen.RowsScrolledOff || shown.Top != top;
  for (; shown.Scrolled < screen.RowsScrolledOff; ++shown.Scrolled, ++shown.Top) {
    // The row goes into the terminal's top row, and a line feed on its bottom row
    // scrolls the whole terminal, which hands the top row to its scrollback. The
    // rows below the view are blank, so the terminal's rows then hold what the
    // view held after the same scroll. The line feed goes in the terminal's own
    // colours, and the row that moves up into the view's last is made black.
    FrameColors colors = {-1, false, directColor};
    AppendRowChanges(TsScrolledRow(shown.Scrolled), shown.Cells[0], 0, colors, out);
    AppendMove(out, terminalRows, 1);
    out += "\x1b[0m\n";
    AppendBlackRow(view.Rows, directColor, out);
    MoveShownRows(shown, 1, view);
  }
  // Rows still on the screen move in or out of view by deleting or inserting
  // lines at the top, which hands nothing to the scrollback.
  const int count = static_cast<int>(std::min<uint64_t>(shown.Top > top ? shown.Top - top : top - shown.Top, view.Rows));
  if (count > 0) {
    const bool up = top > shown.Top;
    AppendMove(out, 1, 1);
    out += "\x1b[0m\x1b[";
    AppendNumber(out, count);
    out += up ? 'M' : 'L';
    for (int row = 0; row < count; ++row) AppendBlackRow(up ? view.Rows - row : row + 1, directColor, out);
    MoveShownRows(shown, up ? count : -count, view);
  }
  shown.Top = top;
  return moved;
}

void BuildTitle(std::string_view hint, std::string& out) {
  out += "\x1b]2;veltor";
  if (!hint.empty()) out += " - ";
  AppendPlainText(hint, out);
  out += "\x1b\\";
}

// A control character would end a title early, start another sequence or move
// the cursor; a byte of the page's upper half would be no UTF-8 (and, alone,
// one of the C1 controls some terminals act on).
void AppendPlainText(std::string_view text, std::string& out) {
  for (char c : text) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte < ' ')
      out += ' ';
    else if (byte < 127)
      out += c;
    else
      out += Cp437ToUtf8(byte);
  }
}

static void AppendSize(std::string& out, int columns, int rows) {
  AppendNumber(out, columns);
  out += " x ";
  AppendNumber(out, rows);
}

void BuildSmallTerminalNote(const TerminalSize& size, std::string& out) {
  out += "\x1b[0m\x1b[H\x1b[2J";
  out += "Please enlarge this terminal\r\nto at least ";
  AppendSize(out, TextColumns, MinimumTerminalRows);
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
