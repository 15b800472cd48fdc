// The terminal front end: the device hooks.
//
// The text screen is drawn at the top-left of the normal screen (not the
// alternate one), so the last menu stays in the terminal after the program ends.
// Every change to the terminal's modes pushes its undo where it is made; the
// undos run at every way out, also from a crash handler.
#include "frontends/terminal/Terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/Program.h"
#include "frontends/terminal/TerminalDevice.h"
#include "pc/BesideScreen.h"
#include "pc/Device.h"
#include "pc/PartialFiles.h"
#include "pc/FramePacing.h"
#include "pc/GraphicsKernel.h"
#include "pc/Signals.h"
#include "pc/TextScreen.h"

using Clock = std::chrono::steady_clock;

// A long drawing is shown at most 30 times a second, and presenting takes about a
// twentieth of its time: the next frame waits 19 times as long as the last took
// (a symbol frame of the largest mode costs some milliseconds, a sixel one tens).
static FramePacing Pacing = {std::chrono::milliseconds(33), 19, {}, 0};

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
static std::string SymbolsText;  // why the picture is in symbols, on that row when no notice is
static uint64_t ShownTitleGeneration;
static volatile sig_atomic_t TitlePushed;  // the terminal keeps its own title until it is popped
static bool TitleShown;  // the title says the hint of ShownTitleGeneration
static TextView View = WholeText;  // the rows of the text screen the terminal shows
static bool DirectColor;   // the terminal takes 24-bit colour
static bool AwaitingKey;   // a wait for a key is under way
static std::string ShownKeys;  // what the rows under a picture say
// An update cut short (a crash while writing one) is ended; none is ended that was not begun.
static void UndoAttributes() {
  if (UpdateOpen) TerminalWriteText(EndUpdate);
  UpdateOpen = 0;
  TerminalWriteText(ResetAttributes);
}
static void UndoKittyImages() { TerminalWriteText(KittyDeleteAll); }
static void UndoTitle() {
  TerminalWriteText(PopTitle);
  TitlePushed = 0;
}

static TerminalSize QuerySize() {
  winsize window{};
  if (ioctl(TerminalFd(), TIOCGWINSZ, &window) != 0 && ioctl(STDIN_FILENO, TIOCGWINSZ, &window) != 0)
    return Size;
  if (window.ws_col == 0 || window.ws_row == 0) return Size;
  return {window.ws_col, window.ws_row, window.ws_xpixel, window.ws_ypixel};
}

static void AppendClear() {
  Frame += ClearScreen;
  if (Offered == PictureKitty) Frame += KittyDeleteAll;
}

static void KeepTitle(std::string& out) {
  PushUndo(UndoTitle);
  out += PushTitle;
  TitlePushed = 1;
  TitleShown = false;
}

// The title says the hint too, also where there is no room for the status line.
static void AppendTitle() {
  if (!TitlePushed) KeepTitle(Frame);
  if (TitleShown && ShownTitleGeneration == PcHintGeneration()) return;
  BuildTitle(PcHint(), Frame);
  ShownTitleGeneration = PcHintGeneration();
  TitleShown = true;
}

// The hint beside the text screen, when it changed or the rows it stood on were
// cleared or scrolled; the text cursor is put back after it.
static void AppendStatus(bool cleared) {
  AppendTitle();
  if (!cleared && PcHintGeneration() == ShownHintGeneration) return;
  ShownHintGeneration = PcHintGeneration();
  StatusPlace place = PlaceStatus(Size, TextColumns, View.Rows);
  if (place.Rows == 0) return;
  BuildStatusLine(place, PcHint(), Frame);
  AppendTextCursor(TextScreen, Frame, View);
}

// What the rows under a picture say: the keys of the question, as the hint gives
// them, and at a wait that any key will do when the question names none.
static std::string PictureKeys() {
  std::string keys(PcHint());
  if (AwaitingKey && PcKeys().empty() && !PcLineAwaited()) keys += keys.empty() ? "press any key" : "  press any key";
  return keys;
}

// The keys in the rows kept under a picture of usedRows, when they changed or the
// screen was cleared.
static void AppendPictureKeys(bool cleared, int usedRows, const std::string& keys) {
  AppendTitle();
  if (!cleared && keys == ShownKeys) return;
  ShownKeys = keys;
  BuildStatusLine({usedRows + 1, 1, Size.Columns, KeysRowsUnderPicture(Size)}, keys, Frame);
}

static bool TooSmall() { return Size.Columns < TextColumns || Size.Rows < MinimumTerminalRows; }

// Frame holds BeginUpdate from synchronizedFrom on (or none when that is npos).
// Frames hide the cursor, set colours and begin updates: one undo resets them all.
static void WriteFrame(size_t synchronizedFrom = 0) {
  PushUndo(UndoAttributes);
  if (synchronizedFrom != std::string::npos) {
    Frame += EndUpdate;
    TerminalWrite(Frame.data(), synchronizedFrom);
    UpdateOpen = 1;
    TerminalWrite(Frame.data() + synchronizedFrom, Frame.size() - synchronizedFrom);
    UpdateOpen = 0;
  } else {
    TerminalWrite(Frame.data(), Frame.size());
  }
}

static void PresentText() {
  Frame.assign(BeginUpdate);
  if (TooSmall()) {
    Shown.Scrolled = Shown.Top = TextScreen.RowsScrolledOff;  // the note keeps no rows
    if (NoteShown) return;
    if (Offered == PictureKitty) Frame += KittyDeleteAll;
    BuildSmallTerminalNote(Size, Frame);
    NoteShown = true, TextValid = false;
  } else {
    const TextView view = ChooseTextView(TextScreen, Size.Rows, PcLineAwaited());
    if (TextValid && TextScreen.Generation == ShownTextGeneration && PcHintGeneration() == ShownHintGeneration &&
        view == View)
      return;
    View = view;
    Frame += HideCursor;  // else it would run through every cell written
    bool cleared = !TextValid;
    if (cleared) {
      AppendClear();
      BuildTextBackground(DirectColor, Frame, View.Rows);
      ForgetShownText(Shown);
      TextValid = true, NoteShown = false;
      Shown.Scrolled = TextScreen.RowsScrolledOff;
      Shown.Top = TextScreen.RowsScrolledOff + static_cast<uint64_t>(View.First);
    }
    // A scroll takes the hint's rows below the screen up with it.
    const bool scrolled = BuildScrolledRows(TextScreen, Shown, Size.Rows, Frame, DirectColor, View);
    const bool cursorShown = BuildTextFrame(TextScreen, Shown, Frame, DirectColor, View);
    AppendStatus(cleared || scrolled);
    if (cursorShown) Frame += ShowCursor;  // a cursor out of view would stand on another row's text
    ShownTextGeneration = TextScreen.Generation;
  }
  WriteFrame();
}

static void AppendNotice() {
  const std::string& text = NoticeText.empty() ? SymbolsText : NoticeText;
  if (text.empty() || Size.Columns < 2) return;
  Frame += "\x1b[" + std::to_string(Size.Rows) + ";1H\x1b[0;2m";
  AppendPlainText(std::string_view(text).substr(0, static_cast<size_t>(Size.Columns - 1)), Frame);
  Frame += "\x1b[0m\x1b[K";
}

// Picture data that shows nothing yet (a kitty image sent ahead) goes before the
// update, so the update itself stays small.
static void PresentPicture() {
  const std::string keys = PictureKeys();
  if (PictureValid && Graphics.Generation == ShownPictureGeneration && keys == ShownKeys && TitleShown &&
      ShownTitleGeneration == PcHintGeneration())
    return;
  Picture.clear();
  PictureMode mode = ChoosePictureMode(Offered, Size, Graphics.Width, Graphics.Height);
  if (mode == PictureKitty) PushUndo(UndoKittyImages);  // images placed stay after the program unless deleted
  size_t shownFrom = 0;
  if (!PictureValid || Graphics.Generation != ShownPictureGeneration) shownFrom = BuildPictureFrame(mode, Size, Picture);
  bool synchronized = Picture.size() - shownFrom <= SynchronizedUpdateLimit;
  bool cleared = !PictureValid;
  // A clear makes kitty free every image not yet placed: the one about to be
  // placed is sent after it.
  bool clearFirst = cleared && mode == PictureKitty;
  Frame.clear();
  if (clearFirst) Frame += HideCursor, AppendClear();
  Frame.append(Picture, 0, shownFrom);
  size_t synchronizedFrom = synchronized ? Frame.size() : std::string::npos;
  if (synchronized) Frame += BeginUpdate;
  if (cleared) {
    SymbolsText = SymbolsNotice(Offered, Size, Graphics.Width, Graphics.Height);
    if (!clearFirst) Frame += HideCursor, AppendClear();
    PictureValid = true;
  }
  Frame.append(Picture, shownFrom);
  int columns, rows;
  PictureCells(mode, Size, Graphics.Width, Graphics.Height, columns, rows);
  AppendPictureKeys(cleared, rows, keys);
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

// The window changed size, or the terminal was taken back: everything is drawn anew.
static void Redraw() {
  Size = QuerySize();
  TextValid = PictureValid = NoteShown = false;
  TerminalPresent();
}

static void LeaveScreen();

// After a stop (ours, or SIGSTOP from outside) the shell may have changed the modes.
static void TakeBack() {
  StartRawKeyboard();
  Redraw();
}

// Ctrl-Z or SIGTSTP: the terminal given back as at the end, then stopped; once
// continued, taken back.
static void Suspend() {
  std::string hint(PcHint());
  PcSetHint("");  // no hint stays on the shell's screen
  if (!Graphics.Open) TerminalPresent();
  LeaveScreen();
  RunUndoSteps();
  StopProcess();
  PcSetHint(hint);
  TakeBack();
}

static void Answer(WaitEnd change) {
  if (change == WaitResized) Redraw();
  if (change == WaitSuspended) Suspend();
  if (change == WaitContinued) TakeBack();
}

// Set for the length of a wait however it ends: a stop unwinds through it.
struct AwaitingKeys {
  AwaitingKeys() { AwaitingKey = true; }
  ~AwaitingKeys() { AwaitingKey = false; }
};

bool TerminalWaitForKeys() {
  AwaitingKeys awaiting;
  TerminalPresent();  // under a picture, a question that names no keys takes any
  for (;;) {
    WaitEnd end = WaitForKeys();
    if (end == WaitDone) return true;
    if (end == WaitFailed) return false;
    Answer(end);
  }
}

// A poll for typed keys costs more than drawing a row, so frame points look at
// most every KeyLookInterval; Ctrl-C still acts long before a user can tell.
constexpr auto KeyLookInterval = std::chrono::milliseconds(10);
static int PointsSinceKeys;
static Clock::time_point NextKeyLook;

void TerminalFramePoint() {
  StopOnSignal();
  if (++PointsSinceKeys >= FramePointsPerClockCheck) {
    PointsSinceKeys = 0;
    const Clock::time_point now = Clock::now();
    if (now >= NextKeyLook) {
      NextKeyLook = now + KeyLookInterval;
      TakeTypedKeys();
    }
  }
  Answer(TakeTerminalChange());
  if (Graphics.Open) PcPacedFrame(Pacing, nullptr, PresentPicture);
}

void TerminalGraphicsChanged(bool open) {
  NoticeText.clear(), SymbolsText.clear();
  // The other screen (or the note) is drawn anew, after a clear, the next time it is presented.
  TextValid = PictureValid = NoteShown = false;
  if (open) PcPaceFromNow(Pacing);
}

void TerminalUseDirectColor(bool direct) {
  DirectColor = direct;
  TextValid = false;
}

void TerminalUseOutput(int fd, const TerminalSize& size, PictureMode offered) {
  TerminalUseFd(fd);
  TitlePushed = 0;  // another terminal, with a title of its own
  Size = size;
  Offered = offered;
  TextValid = PictureValid = NoteShown = false;
}

static void TerminalDelay(int milliseconds) {
  TerminalPresent();
  SoundWait(milliseconds);
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  for (WaitEnd end; (end = WaitUntil(deadline)) != WaitDone;) Answer(end);
}

// A crash still gives the terminal back and leaves no half-written file, then dies
// of its signal as it would have.
static void OnCrash(int signal) {
  RemovePartialFiles();
  RunUndoSteps();
  TerminalWriteText("\r\n");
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
  int lastRow = std::max(0, LastUsedRow(TextScreen) - View.First);
  if (Graphics.Open || NoteShown)
    Frame += ClearScreen;
  else if (lastRow == 0)
    Frame += "\x1b[H";
  else
    Frame += "\x1b[" + std::to_string(lastRow) + ";1H\r\n";
  TerminalWrite(Frame.data(), Frame.size());
}

static void InstallHooks() {
  PcInstallDevice({.Present = TerminalPresent, .WaitForKeys = TerminalWaitForKeys, .FramePoint = TerminalFramePoint,
                   .Tone = SoundTone, .Silence = SoundSilence, .Delay = TerminalDelay,
                   .GraphicsChanged = TerminalGraphicsChanged, .Notice = TerminalNotice});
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
  // The terminal's answers before its name: the database is the fallback.
  TerminalUseOutput(STDOUT_FILENO, QuerySize(), OfferedPictureMode(environ));
  if (isatty(STDOUT_FILENO)) {
    // tmux takes the kitty query for a new title: the user's own is kept before it.
    Frame.clear();
    KeepTitle(Frame);
    TerminalWrite(Frame.data(), Frame.size());
    Offered = AskTerminal(Offered, TerminalWrite, ReadTerminalWithin, KeepTypedBytes);
  }
  // Terminals that take 24-bit colour say so in COLORTERM; others get the 16 indexes.
  const char* colorTerm = std::getenv("COLORTERM");
  TerminalUseDirectColor(colorTerm && (std::strcmp(colorTerm, "truecolor") == 0 || std::strcmp(colorTerm, "24bit") == 0));
  InstallHooks();
  TsReset();
  ProgramEnd end = RunVeltor();
  // A start that failed leaves the terminal as it was, with only the message below.
  if (end.StartedUp) {
    PcSetHint("");  // whatever way the program ended, no hint of what it was doing stays
    TerminalPresent();
    LeaveScreen();
  }
  RunUndoSteps();
  SoundClose();
  ReleasePictureCanvas();
  if (!end.Message.empty()) std::fprintf(stderr, "%s\n", end.Message.c_str());
  return end.Code;
}
