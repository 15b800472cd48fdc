// The terminal front end: the device hooks, the terminal's modes and their undo.
//
// The text screen is drawn at the top-left of the normal screen (not the
// alternate one), so the last menu stays in the terminal after the program ends.
// Every change to the terminal's modes registers its undo; the undos run at every
// way out, also from a crash handler, so each of them is safe inside one.
#include "frontends/terminal/Terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/Program.h"
#include "frontends/terminal/TerminalParts.h"
#include "pc/Device.h"
#include "pc/Files.h"
#include "pc/GraphicsKernel.h"
#include "pc/Signals.h"
#include "pc/TextScreen.h"

using Clock = std::chrono::steady_clock;

// A long drawing is shown at most this often, and presenting takes about a
// twentieth of its time: the next frame waits 19 times as long as the last took
// (a symbol frame of the largest mode costs some milliseconds, a sixel one tens).
constexpr auto FrameInterval = std::chrono::milliseconds(33);
constexpr int DrawingPerPresenting = 19;
// Rows are drawn in microseconds: the clock is read only every so many of them.
constexpr int FramePointsPerClockCheck = 16;

static const char ClearScreen[] = "\x1b[0m\x1b[H\x1b[2J";
static const char KittyDeleteAll[] = "\x1b_Ga=d\x1b\\";
static const char ShowCursor[] = "\x1b[?25h";
static const char HideCursor[] = "\x1b[?25l";
// A present is one synchronized update: terminals that know the mode show it whole,
// never a cleared screen or half a picture; the others ignore it. A terminal
// holds back only so much of an update (kitty gives up past a few hundred
// kilobytes and logs the end as unmatched): a larger frame goes without one.
static const char BeginUpdate[] = "\x1b[?2026h";
static const char EndUpdate[] = "\x1b[?2026l";
static const char ResetAttributes[] = "\x1b[0m\x1b[?25h";
constexpr size_t SynchronizedUpdateLimit = 128 * 1024;

static int OutputFd = STDOUT_FILENO;
static TerminalSize Size = {TextColumns, TextRows, 0, 0};
static PictureMode Offered = PictureSymbols;

static ShownText Shown;
static std::string Frame;    // one present's bytes, reused
static std::string Picture;  // one picture frame's bytes, reused
static volatile sig_atomic_t UpdateOpen;  // a synchronized update was begun and not yet ended
static bool TextValid;     // Shown is what the terminal holds
static bool PictureValid;  // the terminal holds a picture frame, cleared around it
static bool NoteShown;     // the too-small note is on the terminal
static uint64_t ShownTextGeneration, ShownPictureGeneration, ShownHintGeneration;
static std::string NoticeText;  // shown on the terminal's last row while a picture is
static uint64_t ShownScrolled;  // text rows scrolled off that the terminal's scrollback holds
static bool DirectColor;        // the terminal takes 24-bit colour
static Clock::time_point NextFrameDue;
static int FramePointsUnchecked;

// The undo steps, run newest first. Each is only tcsetattr or write.
constexpr int UndoCapacity = 8;
using UndoStep = void (*)();
static UndoStep UndoSteps[UndoCapacity];
static volatile sig_atomic_t UndoCount;

static void PushUndo(UndoStep step) {
  int count = UndoCount;
  if (count == UndoCapacity) return;
  UndoSteps[count] = step;
  UndoCount = count + 1;
}

static void RunUndoSteps() {
  // Each step is taken off before it runs, so a crash inside one does not run it again.
  for (int count = UndoCount; count > 0; count = UndoCount) {
    UndoCount = count - 1;
    UndoSteps[count - 1]();
  }
}

static void WriteAll(const char* bytes, size_t count) {
  while (count > 0) {
    ssize_t written = write(OutputFd, bytes, count);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // the terminal is gone: nothing left to show it
    bytes += written;
    count -= static_cast<size_t>(written);
  }
}

template <size_t N>
static void WriteText(const char (&text)[N]) {
  WriteAll(text, N - 1);
}

// An update cut short (a crash while writing one) is ended; none is ended that was not begun.
static void UndoAttributes() {
  if (UpdateOpen) WriteText(EndUpdate);
  UpdateOpen = 0;
  WriteText(ResetAttributes);
}
static void UndoKittyImages() { WriteText(KittyDeleteAll); }

void TerminalBell() { WriteText("\a"); }

static TerminalSize QuerySize() {
  winsize window{};
  if (ioctl(OutputFd, TIOCGWINSZ, &window) != 0 && ioctl(STDIN_FILENO, TIOCGWINSZ, &window) != 0)
    return Size;
  if (window.ws_col == 0 || window.ws_row == 0) return Size;
  return {window.ws_col, window.ws_row, window.ws_xpixel, window.ws_ypixel};
}

static void AppendClear() {
  Frame += ClearScreen;
  if (Offered == PictureKitty) Frame += KittyDeleteAll;
}

// The hint beside what the terminal shows (usedColumns x usedRows), when it changed
// or the screen was cleared; the text cursor is put back after it.
static void AppendStatus(bool cleared, int usedColumns, int usedRows) {
  if (!cleared && PcHintGeneration() == ShownHintGeneration) return;
  ShownHintGeneration = PcHintGeneration();
  StatusPlace place = PlaceStatus(Size, usedColumns, usedRows);
  if (place.Rows == 0) return;
  BuildStatusLine(place, PcHint(), Frame);
  if (!Graphics.Open) AppendTextCursor(TextScreen, Frame);
}

static bool TooSmall() { return Size.Columns < TextColumns || Size.Rows < TextRows; }

// Frame holds BeginUpdate from synchronizedFrom on (or none when that is npos).
static void WriteFrame(size_t synchronizedFrom = 0) {
  if (synchronizedFrom != std::string::npos) {
    Frame += EndUpdate;
    WriteAll(Frame.data(), synchronizedFrom);
    UpdateOpen = 1;
    WriteAll(Frame.data() + synchronizedFrom, Frame.size() - synchronizedFrom);
    UpdateOpen = 0;
  } else {
    WriteAll(Frame.data(), Frame.size());
  }
}

static void PresentText() {
  Frame.assign(BeginUpdate);
  if (TooSmall()) {
    ShownScrolled = TextScreen.RowsScrolledOff;  // the note keeps no rows
    if (NoteShown) return;
    if (Offered == PictureKitty) Frame += KittyDeleteAll;
    BuildSmallTerminalNote(Size, Frame);
    NoteShown = true, TextValid = false;
  } else {
    if (TextValid && TextScreen.Generation == ShownTextGeneration && PcHintGeneration() == ShownHintGeneration)
      return;
    Frame += HideCursor;  // else it would run through every cell written
    bool cleared = !TextValid;
    if (cleared) {
      AppendClear();
      BuildTextBackground(DirectColor, Frame);
      ForgetShownText(Shown);
      TextValid = true, NoteShown = false;
      ShownScrolled = TextScreen.RowsScrolledOff;
    }
    BuildScrolledRows(TextScreen, ShownScrolled, Shown, Size.Rows, Frame, DirectColor);
    BuildTextFrame(TextScreen, Shown, Frame, DirectColor);
    AppendStatus(cleared, TextColumns, TextRows);
    Frame += ShowCursor;
    ShownTextGeneration = TextScreen.Generation;
  }
  WriteFrame();
}

static void AppendNotice() {
  if (NoticeText.empty() || Size.Columns < 2) return;
  Frame += "\x1b[" + std::to_string(Size.Rows) + ";1H\x1b[0;2m";
  Frame.append(NoticeText, 0, static_cast<size_t>(Size.Columns - 1));
  Frame += "\x1b[0m\x1b[K";
}

// Picture data that shows nothing yet (a kitty image sent ahead) goes before the
// update, so the update itself stays small.
static void PresentPicture() {
  if (PictureValid && Graphics.Generation == ShownPictureGeneration && PcHintGeneration() == ShownHintGeneration)
    return;
  Picture.clear();
  PictureMode mode = ChoosePictureMode(Offered, Size, Graphics.Width, Graphics.Height);
  size_t shownFrom = 0;
  if (!PictureValid || Graphics.Generation != ShownPictureGeneration) shownFrom = BuildPictureFrame(mode, Size, Picture);
  bool synchronized = Picture.size() - shownFrom <= SynchronizedUpdateLimit;
  Frame.assign(Picture, 0, shownFrom);
  size_t synchronizedFrom = synchronized ? Frame.size() : std::string::npos;
  if (synchronized) Frame += BeginUpdate;
  bool cleared = !PictureValid;
  if (cleared) {
    Frame += HideCursor;
    AppendClear();
    PictureValid = true;
  }
  Frame.append(Picture, shownFrom);
  int columns, rows;
  PictureCells(mode, Size, Graphics.Width, Graphics.Height, columns, rows);
  AppendStatus(cleared, columns, rows);
  AppendNotice();
  ShownPictureGeneration = Graphics.Generation;
  WriteFrame(synchronizedFrom);
}

// A notice goes on the terminal's last row, dim, short of the last column so that
// the terminal never scrolls; it stays until the picture is left.
static void TerminalNotice(const char* text) {
  NoticeText = text;
  if (!Graphics.Open) return;
  Frame.assign(BeginUpdate);
  AppendNotice();
  WriteFrame();
}

void TerminalPresent() {
  if (Graphics.Open)
    PresentPicture();
  else
    PresentText();
}

void TerminalFramePoint() {
  StopOnSignal();
  if (TakeResize()) TerminalResized();
  if (!Graphics.Open || ++FramePointsUnchecked < FramePointsPerClockCheck) return;
  FramePointsUnchecked = 0;
  Clock::time_point start = Clock::now();
  if (start < NextFrameDue) return;
  PresentPicture();
  Clock::time_point end = Clock::now();
  auto wait = (end - start) * DrawingPerPresenting;
  NextFrameDue = end + (wait > FrameInterval ? wait : Clock::duration(FrameInterval));
}

void TerminalGraphicsChanged(bool open) {
  NoticeText.clear();
  // The other screen (or the note) is drawn anew, after a clear, the next time it is presented.
  TextValid = PictureValid = NoteShown = false;
  if (open) NextFrameDue = Clock::now() + FrameInterval;
}

void TerminalResized() {
  Size = QuerySize();
  TextValid = PictureValid = NoteShown = false;
  TerminalPresent();
}

void TerminalUseDirectColor(bool direct) {
  DirectColor = direct;
  TextValid = false;
}

void TerminalUseOutput(int fd, const TerminalSize& size, PictureMode offered) {
  OutputFd = fd;
  Size = size;
  Offered = offered;
  TextValid = PictureValid = NoteShown = false;
}

static void TerminalTone(int hertz) { SoundTone(hertz); }
static void TerminalSilence() { SoundSilence(); }

static void TerminalDelay(int milliseconds) {
  TerminalPresent();
  SoundWait(milliseconds);
  WaitMilliseconds(milliseconds);
}

// A crash still gives the terminal back and leaves no half-written file, then dies
// of its signal as it would have.
static void OnCrash(int signal) {
  RemovePartialFiles();
  RunUndoSteps();
  WriteText("\r\n");
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

static void WatchCrashes() {
  static char crashStack[1 << 16];  // a stack overflow still finds room for the handler
  stack_t alternate{};
  alternate.ss_sp = crashStack;
  alternate.ss_size = sizeof crashStack;
  sigaltstack(&alternate, nullptr);
  struct sigaction action {};
  action.sa_handler = OnCrash;
  action.sa_flags = SA_ONSTACK | SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (int signal : CrashSignals) sigaction(signal, &action, nullptr);
}

// The last text screen stays: the shell continues on the line below its last row.
static void LeaveScreen() {
  Frame.clear();
  int lastRow = LastUsedRow(TextScreen);
  if (Graphics.Open || NoteShown)
    Frame += ClearScreen;
  else if (lastRow == 0)
    Frame += "\x1b[H";
  else
    Frame += "\x1b[" + std::to_string(lastRow) + ";1H\r\n";
  WriteAll(Frame.data(), Frame.size());
}

static void InstallHooks() {
  Device = DeviceHooks{TerminalPresent, TerminalWaitForKeys, TerminalFramePoint, TerminalTone,
                       TerminalSilence, TerminalDelay,      TerminalGraphicsChanged, TerminalNotice};
}

extern char** environ;

int TerminalMain() {
  // Signals are only recorded from before the first mode change, so none can end
  // the program between a change and its undo.
  WatchCrashes();
  StartSignalWatch();
  if (!StartRawKeyboard()) {
    std::fprintf(stderr, "veltor: the terminal's modes cannot be set\n");
    return 1;
  }
  PushUndo(RestoreKeyboard);
  PushUndo(UndoAttributes);
  // The terminal's answers before its name: the database is the fallback.
  PictureMode offered = OfferedPictureMode(environ);
  if (isatty(STDOUT_FILENO)) offered = AskTerminal(offered, WriteAll, ReadTerminalWithin, KeepTypedBytes);
  TerminalUseOutput(STDOUT_FILENO, QuerySize(), offered);
  // Terminals that take 24-bit colour say so in COLORTERM; others get the 16 indexes.
  const char* colorTerm = std::getenv("COLORTERM");
  TerminalUseDirectColor(colorTerm && (std::strcmp(colorTerm, "truecolor") == 0 || std::strcmp(colorTerm, "24bit") == 0));
  if (Offered == PictureKitty) PushUndo(UndoKittyImages);
  InstallHooks();
  TsReset();
  ProgramEnd end = RunVeltor();
  // A start that failed leaves the terminal as it was, with only the message below.
  if (end.StartedUp) {
    TerminalPresent();
    LeaveScreen();
  }
  RunUndoSteps();
  SoundClose();
  ReleasePictureCanvas();
  if (!end.Message.empty()) std::fprintf(stderr, "%s\n", end.Message.c_str());
  return end.Code;
}
