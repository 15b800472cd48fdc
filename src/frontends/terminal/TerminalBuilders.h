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

// What the terminal shows of the text screen, so that a present repaints only
// changed cells. Rows are counted down the screen since it was reset, the rows
// scrolled off its top included.
struct ShownText {
  TextCell Cells[TextRows][TextColumns];  // from the terminal's top row down
  uint64_t Scrolled;  // the rows scrolled off the screen that the terminal's scrollback holds
  uint64_t Top;       // the row the terminal's top row shows
};

int AnsiForeground(int pcColor);       // SGR foreground number of a PC text colour 0..15
void ForgetShownText(ShownText& shown);  // as the terminal is right after a clear: all blank

// The rows of the text screen the terminal shows, from its top row down: all 25,
// or in a terminal of 24 rows the 24 that hold what must be read to answer.
struct TextView {
  int First;  // the first row shown, counted from 0
  int Rows;
  bool operator==(const TextView&) const = default;
};
constexpr TextView WholeText = {0, TextRows};
constexpr int MinimumTerminalRows = TextRows - 1;  // 80 x 24, the size most terminals open with
// In a terminal of fewer rows than the screen, rows 2-25 while row 25 holds
// anything or a line is typed on it, else rows 1-24, where every menu and
// question stands: the view moves by a row as row 25 is written, and back.
TextView ChooseTextView(const TextScreenState& screen, int terminalRows, bool lineAwaited);

// The escapes that turn what the terminal shows into the screen's rows in view,
// then the cursor placed, appended to out; shown becomes those rows. Cells are
// drawn on the PC's black; with directColor the 16 colours are the PC's own RGB,
// else the 16 indexes. False when the cursor's row is out of view (not placed).
bool BuildTextFrame(const TextScreenState& screen, ShownText& shown, std::string& out, bool directColor = false,
                    TextView view = WholeText);
bool AppendTextCursor(const TextScreenState& screen, std::string& out, TextView view = WholeText);
// The rows of cells in view black, after a clear, before the first frame draws on them.
void BuildTextBackground(bool directColor, std::string& out, int rows = TextRows);
// Where the status line goes: rows and columns of the terminal outside what it
// shows (usedColumns x usedRows from the top-left); Rows is 0 where there is no
// room, and always in a terminal of exactly 80 x 25.
struct StatusPlace {
  int Row, Column;  // its first cell, counted from 1
  int Width, Rows;  // a row below, or a column block beside
};
StatusPlace PlaceStatus(const TerminalSize& size, int usedColumns, int usedRows);
// The hint (in code page 437), dim, word-wrapped over the place's rows; each row
// erased after it.
void BuildStatusLine(const StatusPlace& place, std::string_view text, std::string& out);
// The text screen's rows that scrolled off its top since shown.Scrolled, put into
// the terminal's own scrollback in order, so that a listing longer than the
// screen can be read back there; then the terminal's rows moved to the view's
// (a row hidden above the view goes to no scrollback). shown follows what the
// terminal then holds. True when any row moved.
bool BuildScrolledRows(const TextScreenState& screen, ShownText& shown, int terminalRows, std::string& out,
                       bool directColor = false, TextView view = WholeText);
// The terminal's title saying what the hint says ("veltor" alone without one), so
// that a terminal with no room for the status line shows it too.
void BuildTitle(std::string_view hint, std::string& out);
// Text of the program's (code page 437) for the terminal's own lines: UTF-8, with
// no control character that would start a sequence or move the cursor.
void AppendPlainText(std::string_view text, std::string& out);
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
// Rows are kept under a picture, whatever shows it: for the keys of the question
// (the hint, word-wrapped over two rows where the longest may not fit in one),
// then the last row for a notice, which also keeps the terminal from scrolling.
int KeysRowsUnderPicture(const TerminalSize& size);
int RowsKeptUnderPicture(const TerminalSize& size);
// The part of the terminal a picture may cover: every column, the rows above those
// kept (the pixel height in proportion).
TerminalSize PictureArea(const TerminalSize& size);
// Pixels 1:1 when the offered kind has pixels and the picture fits its area; else symbols.
PictureMode ChoosePictureMode(PictureMode offered, const TerminalSize& size, int width, int height);
// Why a picture of width x height is shown as symbols (or not at all, without
// libchafa), and what would show it pixel for pixel; empty when it is shown in pixels.
std::string SymbolsNotice(PictureMode offered, const TerminalSize& size, int width, int height);
// The cells a picture of width x height covers in the mode ChoosePictureMode gave
// (in the terminal of the given size, within its picture area).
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
