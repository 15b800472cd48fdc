/*
 * Keeps the console in one shared record: characters enter at the cursor, NextRow moves it down,
 * and on the last row ScrollUp saves the top row in a ring before shifting the others. The cursor
 * counts from 1 and the cells from 0. Static storage starts the cursor at 0, so TsReset has to run
 * before the first write.
 */
#include "pc/TextScreen.h"

#include <cstring>

TextScreenState TextScreen;

static void BlankRow(int row) {
  for (auto& cell : TextScreen.Cells[row]) cell = TextCell{' ', TextScreen.Color};
}

static void ScrollUp() {
  // Comes before the shift, which overwrites the top row. The slot is the running count modulo
  // 512, so row 512 replaces row 0.
  std::memcpy(TextScreen.History[TextScreen.RowsScrolledOff % TextHistoryRows], TextScreen.Cells[0],
              sizeof TextScreen.Cells[0]);
  ++TextScreen.RowsScrolledOff;
  // Source and destination share 23 rows, hence memmove.
  std::memmove(&TextScreen.Cells[0], &TextScreen.Cells[1], sizeof(TextScreen.Cells[0]) * (TextRows - 1));
  BlankRow(TextRows - 1);
}

static void NextRow() {
  TextScreen.CursorColumn = 1;
  if (TextScreen.CursorRow == TextRows)
    ScrollUp();
  else
    ++TextScreen.CursorRow;
}

void TsReset() {
  // Set before TsClear, because BlankRow fills with the colour in force.
  TextScreen.Color = 7;
  TextScreen.RowsScrolledOff = 0;
  TsClear();
}

void TsClear() {
  for (int row = 0; row < TextRows; ++row) BlankRow(row);
  TextScreen.CursorColumn = 1;
  TextScreen.CursorRow = 1;
  ++TextScreen.Generation;
}

void TsGotoXY(int column, int row) {
  if (column < 1 || column > TextColumns || row < 1 || row > TextRows) return;
  TextScreen.CursorColumn = column;
  TextScreen.CursorRow = row;
  ++TextScreen.Generation;
}

void TsSetColor(int color) { TextScreen.Color = static_cast<uint8_t>(color & 15); }

void TsWriteChar(uint8_t c) {
  switch (c) {
    case '\r': TextScreen.CursorColumn = 1; break;
    case '\n': NextRow(); TextScreen.CursorColumn = 1; break;
    case 7: break;  // the bell is the speaker's business
    case 8: if (TextScreen.CursorColumn > 1) --TextScreen.CursorColumn; break;
    default:
      TextScreen.Cells[TextScreen.CursorRow - 1][TextScreen.CursorColumn - 1] = TextCell{c, TextScreen.Color};
      // Writing the 80th column moves on to the next row at once, as the console did.
      if (TextScreen.CursorColumn == TextColumns)
        NextRow();
      else
        ++TextScreen.CursorColumn;
  }
  ++TextScreen.Generation;
}

void TsWrite(std::string_view text) {
  for (char c : text) TsWriteChar(static_cast<uint8_t>(c));
}

void TsWriteLn() {
  NextRow();
  ++TextScreen.Generation;
}

void TsBackspace() {
  if (TextScreen.CursorColumn > 1) {
    --TextScreen.CursorColumn;
  } else if (TextScreen.CursorRow > 1) {
    // An echoed line that wrapped is edited back across the row boundary.
    --TextScreen.CursorRow;
    TextScreen.CursorColumn = TextColumns;
  }
  TextScreen.Cells[TextScreen.CursorRow - 1][TextScreen.CursorColumn - 1] = TextCell{' ', TextScreen.Color};
  ++TextScreen.Generation;
}

// The buffer needs TextColumns bytes and must outlive the view, which points into it; no
// terminating zero is written. Inner blanks count, so "A B" has length 3.
std::string_view TsRowText(int row, char* buffer) {
  int length = 0;
  for (int column = 0; column < TextColumns; ++column) {
    buffer[column] = static_cast<char>(TextScreen.Cells[row - 1][column].Char);
    if (buffer[column] != ' ') length = column + 1;
  }
  return std::string_view(buffer, length);
}

const TextCell* TsScrolledRow(uint64_t n) {
  // With 600 rows scrolled off, 88 to 599 are kept: 600 - 88 is 512, 600 - 87 is one too many.
  // Testing n first keeps the unsigned subtraction from wrapping.
  if (n >= TextScreen.RowsScrolledOff || TextScreen.RowsScrolledOff - n > TextHistoryRows) return nullptr;
  return TextScreen.History[n % TextHistoryRows];
}
