// The terminal's builders: the machine's screens turned into the bytes a terminal
// shows (text, sixel, kitty, symbols), and the terminal's answers read from the
// bytes it sent. Bytes in, bytes out: no I/O here, so tests and benchmarks use
// them without a terminal. TerminalDevice.h has the parts that talk to one.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "pc/TextScreen.h"

struct TerminalSize {
  int Columns, Rows;            // character cells
  int PixelWidth, PixelHeight;  // the whole window in pixels; 0 when the terminal does not say
};

// TerminalText.cpp: the text screen as ANSI escapes.

// What the terminal shows of the text screen, so that a present repaints only changed cells.
struct ShownText {
  TextCell Cells[TextRows][TextColumns];
};

int AnsiForeground(int pcColor);       // SGR foreground number of a PC text colour 0..15
void ForgetShownText(ShownText& shown);  // as the terminal is right after a clear: all blank
// The escapes that turn what the terminal shows into the screen, then the cursor
// placed, appended to out; shown becomes the screen. Cells are drawn on the PC's
// black; with directColor the 16 colours are the PC's own RGB, else the 16 indexes.
void BuildTextFrame(const TextScreenState& screen, ShownText& shown, std::string& out, bool directColor = false);
void AppendTextCursor(const TextScreenState& screen, std::string& out);
// The 80 x 25 cells black, after a clear, before the first frame draws on them.
void BuildTextBackground(bool directColor, std::string& out);
// Where the status line goes: rows and columns of the terminal outside what it
// shows (usedColumns x usedRows from the top-left); Rows is 0 where there is no
// room, and always in a terminal of exactly 80 x 25.
struct StatusPlace {
  int Row, Column;  // its first cell, counted from 1
  int Width, Rows;  // a row below, or a column block beside
};
StatusPlace PlaceStatus(const TerminalSize& size, int usedColumns, int usedRows);
// The hint, dim, word-wrapped over the place's rows; each row erased after it.
void BuildStatusLine(const StatusPlace& place, std::string_view text, std::string& out);
// The text screen's rows that scrolled off its top since shownScrolled, put into
// the terminal's own scrollback in order, so that a listing longer than the
// screen can be read back there; shown follows what the terminal then holds.
void BuildScrolledRows(const TextScreenState& screen, uint64_t& shownScrolled, ShownText& shown,
                       int terminalRows, std::string& out, bool directColor = false);
// The terminal's title saying what the hint says ("veltor" alone without one), so
// that a terminal with no room for the status line shows it too.
void BuildTitle(std::string_view hint, std::string& out);
inline constexpr char PushTitle[] = "\x1b[22;0t";  // the terminal keeps its own title to be given back
inline constexpr char PopTitle[] = "\x1b[23;0t";
// The note shown instead of the menu while the terminal is smaller than the text screen.
void BuildSmallTerminalNote(const TerminalSize& size, std::string& out);  // appended to out
// The last row of the screen that holds anything but blanks, 0 when all is blank.
int LastUsedRow(const TextScreenState& screen);

// TerminalGraphics.cpp: the graphics screen as kitty or sixel pixels, else as symbols through libchafa.

enum PictureMode { PictureSymbols, PictureSixels, PictureKitty };

// What the terminal that the environment describes can show: kitty, sixels or symbols.
PictureMode OfferedPictureMode(char** environment);
// Pixels 1:1 when the offered kind has pixels and the picture fits the window
// (leaving the last row free, so the terminal never scrolls); else symbols.
PictureMode ChoosePictureMode(PictureMode offered, const TerminalSize& size, int width, int height);
// Why a picture of width x height is shown as symbols (or not at all, without
// libchafa), and what would show it pixel for pixel; empty when it is shown in pixels.
std::string SymbolsNotice(PictureMode offered, const TerminalSize& size, int width, int height);
// The cells a picture of width x height covers in the mode ChoosePictureMode gave.
void PictureCells(PictureMode mode, const TerminalSize& size, int width, int height, int& columns, int& rows);
// The cell grid a picture of width x height takes as symbols: as large as fits, aspect kept.
void FitSymbolGrid(const TerminalSize& size, int width, int height, int& columns, int& rows);
// The open graphics screen, through its palette, as one frame for the terminal at
// the top-left corner, appended to out. Returns where in out the bytes begin that
// change what the terminal shows: those before only send picture data ahead.
size_t BuildPictureFrame(PictureMode mode, const TerminalSize& size, std::string& out);
void ReleasePictureCanvas();  // also forgets what was sent, so the next frame is whole

// TerminalSixel.cpp and TerminalKitty.cpp: our own encoders for exact pixels.
void BuildSixelFrame(std::string& out);
void ForgetSixelBands();
size_t BuildKittyFrame(std::string& out);  // returns where the showing part begins
void ForgetKittyImage();

// TerminalQuery.cpp: asking the terminal what it shows.
struct TerminalAnswers {
  bool DeviceAttributes;  // the primary device attributes came: every answer before them is in
  bool Sixels;            // they list sixel graphics
  bool Kitty;             // the kitty graphics query was answered OK
  int ColorRegisters;     // sixel colour registers; 0 when not told
};
// The queries: kitty graphics, then the device attributes that every terminal
// answers; where these list sixels, the number of colour registers after them.
extern const char TerminalQueries[];
extern const char RegisterQuery[];
// One sequence the terminal sent (a whole one, as DecodeKey splits them) noted in
// answers; false when it is no answer to the queries.
bool NoteTerminalAnswer(const uint8_t* sequence, size_t length, TerminalAnswers& answers);
// The best the answers offer: kitty, then sixels with 256 registers or more
// (or an untold number), else symbols; the database's choice when no answer came.
PictureMode AnsweredPictureMode(const TerminalAnswers& answers, PictureMode fromDatabase);
constexpr int AnswerDeadlineMilliseconds = 100;  // the most start-up waits for answers
struct AnswerRead {
  size_t Bytes;       // 0: nothing came in the time given
  int Milliseconds;   // how long the read waited
};
// Reads what the terminal sends within the given time.
using AnswerReader = AnswerRead (*)(uint8_t* into, size_t room, int milliseconds);
// Sends the queries (through write) and reads the answers within the deadline;
// bytes that are no answer (keys typed meanwhile) go to keep, in order.
PictureMode AskTerminal(PictureMode fromDatabase, void (*write)(const char*, size_t), AnswerReader read,
                        void (*keep)(const uint8_t*, size_t));
