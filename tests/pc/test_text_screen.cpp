/*
 * Drives the one shared text screen through writes, cursor moves and line ends, then reads back
 * its cells, cursor and scrolled-off rows. The tests start with TsReset because cursor, colour and
 * scroll count carry over. Screen rows and columns count from 1, scrolled-off rows from 0.
 */
#include <gtest/gtest.h>

#include <string>

#include "pc/TextScreen.h"
#include "support/TestSupport.h"

TEST(TextScreen, WrapsAtColumnEightyAndScrollsAtTheBottom) {
  TsReset();
  TsSetColor(14);
  TsWrite(std::string(80, 'a'));
  EXPECT_EQ(TextScreen.CursorRow, 2);  // the 80th column moves on at once
  EXPECT_EQ(TextScreen.CursorColumn, 1);
  TsWrite("b");
  EXPECT_EQ(ScreenRow(2), "b");
  for (int i = 0; i < 23; ++i) TsWriteLn();
  EXPECT_EQ(TextScreen.CursorRow, 25);
  TsWrite("last"), TsWriteLn();
  // One scroll: row 1 is now what row 2 was.
  EXPECT_EQ(ScreenRow(1), "b");
  EXPECT_EQ(ScreenRow(24), "last");
  EXPECT_EQ(ScreenRow(25), "");
  EXPECT_EQ(CellColor(1, 1), 14);
}

TEST(TextScreen, ClearAndCursorMoves) {
  TsReset();
  TsWrite("hello");
  TsGotoXY(35, 3);
  TsWrite("x");
  EXPECT_EQ(ScreenRow(3), std::string(34, ' ') + "x");
  TsGotoXY(0, 3);  // outside the screen: ignored
  EXPECT_EQ(TextScreen.CursorColumn, 36);
  TsClear();
  EXPECT_EQ(ScreenRow(1), "");
  EXPECT_EQ(TextScreen.CursorRow, 1);
  EXPECT_EQ(TextScreen.CursorColumn, 1);
}

TEST(TextScreen, BackspaceCrossesAWrappedRow) {
  TsReset();
  TsWrite(std::string(80, 'a'));
  // From row 2, column 1 the cursor steps back to column 80 of row 1 and blanks that cell, which
  // leaves 79 letters.
  TsBackspace();
  EXPECT_EQ(TextScreen.CursorRow, 1);
  EXPECT_EQ(TextScreen.CursorColumn, 80);
  EXPECT_EQ(ScreenRow(1), std::string(79, 'a'));
}

TEST(TextScreen, KeepsTheLastRowsThatScrolledOffTheTop) {
  TsReset();
  // The first 24 line ends just move the cursor down to row 25; the other 600 scroll one row each.
  for (int line = 0; line < 24 + 600; ++line) TsWrite("row " + std::to_string(line)), TsWriteLn();
  ASSERT_EQ(TextScreen.RowsScrolledOff, 600u);
  EXPECT_EQ(TsScrolledRow(600 - TextHistoryRows - 1), nullptr);  // no longer kept
  EXPECT_EQ(TsScrolledRow(600), nullptr);                        // not scrolled off yet
  for (uint64_t n = 600 - TextHistoryRows; n < 600; ++n) {
    const TextCell* row = TsScrolledRow(n);
    ASSERT_NE(row, nullptr) << n;
    std::string text = "row " + std::to_string(n);
    for (size_t c = 0; c < text.size(); ++c) ASSERT_EQ(row[c].Char, text[c]) << n;
    // Without this check a row holding "row 599" would pass for "row 59".
    ASSERT_EQ(row[text.size()].Char, ' ') << n;
  }
  TsClear();  // a clear does not scroll
  EXPECT_EQ(TextScreen.RowsScrolledOff, 600u);
  TsReset();
  EXPECT_EQ(TextScreen.RowsScrolledOff, 0u);
}
