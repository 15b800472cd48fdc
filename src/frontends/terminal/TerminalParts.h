// The pieces of the terminal front end. The text and picture builders only turn
// the machine's screens into bytes (no I/O), so tests and benchmarks use them
// without a terminal; Terminal.cpp does the talking to the real one.
#pragma once
#include <cstdint>
#include <string>

#include "pc/TextScreen.h"

struct TerminalSize {
  int Columns, Rows;            // character cells
  int PixelWidth, PixelHeight;  // the whole window in pixels; 0 when the terminal does not say
};

constexpr int EscapeWaitMilliseconds = 50;  // a lone Escape is one when nothing follows this soon

// TerminalText.cpp: the text screen as ANSI escapes.

// What the terminal shows of the text screen, so that a present repaints only changed cells.
struct ShownText {
  TextCell Cells[TextRows][TextColumns];
};

int AnsiForeground(int pcColor);       // SGR foreground number of a PC text colour 0..15
void ForgetShownText(ShownText& shown);  // as the terminal is right after a clear: all blank
// The escapes that turn what the terminal shows into the screen, then the cursor
// placed, appended to out; shown becomes the screen.
void BuildTextFrame(const TextScreenState& screen, ShownText& shown, std::string& out);
// The note shown instead of the menu while the terminal is smaller than the text screen.
void BuildSmallTerminalNote(const TerminalSize& size, std::string& out);  // appended to out
// The last row of the screen that holds anything but blanks, 0 when all is blank.
int LastUsedRow(const TextScreenState& screen);

// TerminalGraphics.cpp: the graphics screen through libchafa.

enum PictureMode { PictureSymbols, PictureSixels, PictureKitty };

// What the terminal that the environment describes can show: kitty, sixels or symbols.
PictureMode OfferedPictureMode(char** environment);
// Pixels 1:1 when the offered kind has pixels and the picture fits the window
// (leaving the last row free, so the terminal never scrolls); else symbols.
PictureMode ChoosePictureMode(PictureMode offered, const TerminalSize& size, int width, int height);
// The cell grid a picture of width x height takes as symbols: as large as fits, aspect kept.
void FitSymbolGrid(const TerminalSize& size, int width, int height, int& columns, int& rows);
// The open graphics screen, through its palette, as one frame for the terminal at
// the top-left corner, appended to out.
void BuildPictureFrame(PictureMode mode, const TerminalSize& size, std::string& out);
void ReleasePictureCanvas();

// TerminalInput.cpp: raw keys, and the signals that stop the program or redraw it.
bool StartRawKeyboard();   // false when standard input is no terminal
void RestoreKeyboard();    // safe inside a signal handler
void StartSignalWatch();   // the stop signals and SIGWINCH are only recorded
bool TakeResize();         // a SIGWINCH came since the last call
void StopOnSignal();       // ProgramStop{128 + signal} once a stopping signal was recorded
bool TerminalWaitForKeys();
void WaitMilliseconds(int milliseconds);  // wakes for signals: a resize redraws, a stop stops

// TerminalSound.cpp: the speaker through the sound card, else the terminal bell.
void SoundTone(int hertz);
void SoundSilence();
void SoundClose();

// Terminal.cpp: the device hooks, also for a benchmark writing to another file.
void TerminalUseOutput(int fd, const TerminalSize& size, PictureMode offered);
void TerminalPresent();
void TerminalFramePoint();
void TerminalGraphicsChanged(bool open);
void TerminalResized();  // the window changed size: everything drawn anew
void TerminalBell();
