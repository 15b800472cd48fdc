// The 80 x 25 text console: cells of (character, foreground colour), a cursor and
// the colour in force. Writing wraps at column 80 and scrolls below row 25, as the
// PC console did. Rows and columns are counted from 1 in the calls, as on the PC.
#pragma once
#include <cstdint>
#include <string_view>

constexpr int TextColumns = 80;
constexpr int TextRows = 25;
constexpr int TextHistoryRows = 512;  // rows kept after they scroll off the top: a whole palette listing

struct TextCell {
  uint8_t Char;   // code page 437
  uint8_t Color;  // 0..15
};

struct TextScreenState {
  TextCell Cells[TextRows][TextColumns];
  int CursorColumn;  // 1..80
  int CursorRow;     // 1..25
  uint8_t Color;
  uint64_t Generation;  // bumped by every change, so front ends redraw only when needed
  // Rows that scrolled off the top, so that a front end can keep what the user has
  // not read yet: row n (counted from 0 since the reset) is History[n % TextHistoryRows].
  uint64_t RowsScrolledOff;
  TextCell History[TextHistoryRows][TextColumns];
};

extern TextScreenState TextScreen;

void TsReset();                 // blank screen, colour 7, cursor home, no history
void TsClear();                 // every cell blank; cursor to column 1, row 1
void TsGotoXY(int column, int row);
void TsSetColor(int color);
void TsWriteChar(uint8_t c);    // control characters other than CR, LF, BS, BEL are shown as glyphs
void TsWrite(std::string_view text);
void TsWriteLn();               // cursor to column 1 of the next row, scrolling at the bottom
void TsBackspace();             // cursor one column left (not past column 1), cell blanked
std::string_view TsRowText(int row, char* buffer);  // row 1..25 as plain text, trailing blanks trimmed
// Row n of those scrolled off the top since the reset; null when it is no longer kept.
const TextCell* TsScrolledRow(uint64_t n);
