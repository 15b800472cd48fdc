// The window front end: the whole PC screen in one SDL window.
//
// The active screen (text or graphics) is drawn straight into the window's own
// pixels, enlarged by whole factors, so a picture's pixels stay as they are.
// Under it, at the bottom of the window, a status line says what the terminal's
// hint line says, and the notices; the title says the same.
// Presenting happens at every key wait and, during long drawing, at most about
// 60 times a second; a key wait sleeps in the event queue.
#include "frontends/window/Window.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "app/Program.h"
#include "frontends/screen/Screen.h"
#include "frontends/speaker/Speaker.h"
#include "frontends/window/WindowParts.h"
#include "pc/CodePage.h"
#include "pc/BesideScreen.h"
#include "pc/Device.h"
#include "pc/FramePacing.h"
#include "pc/KeyIntake.h"
#include "pc/Keyboard.h"
#include "pc/RunError.h"
#include "pc/Signals.h"

using Clock = std::chrono::steady_clock;

// A long drawing is shown at most 60 times a second, and presenting takes at most
// a tenth of its time: where a frame costs more (a slow display), the next one
// waits nine times as long as the last took.
static FramePacing Pacing = {std::chrono::microseconds(16667), 9, {}, 0};
constexpr auto BlinkInterval = std::chrono::milliseconds(267);  // the VGA's cursor: 16 frames on, 16 off
constexpr int LargestTextFactor = 2;  // the first window: the text screen at most twice its size
constexpr auto SettleInterval = std::chrono::milliseconds(100);  // while the desktop is still resizing the window

static SDL_Window* Window;
// The window's own pixels, as SDL gives them for its size: the screens are drawn
// into them and SDL is handed only the parts drawn. A new size gives new pixels.
static SDL_Surface* Surface;
// Where the window's pixels are not words the screens can be drawn in, or the
// screen is shrunk to fit, it is drawn at its own size here and SDL converts and
// scales it onto the window.
static SDL_Surface* Canvas;
// The status line, drawn anew only when it changes: as wide as a window is likely to be.
constexpr int StatusColumns = 512;
static SDL_Surface* StatusLine;
static std::string ShownStatus;
static bool StatusValid;
static int StatusDrawnColumns;
static uint64_t ShownHint, ShownNotice;
// The window's size as the desktop shows it, where SDL's may be larger (a refused full screen).
static int RealWidth, RealHeight;
static bool RealSizeKnown;

// What the window shows, as the screens held it at the last present: a present
// draws only the rows (graphics) or cells (text) that differ since, and nothing
// when none does. MustShow asks only for the window's pixels to be handed over
// again (the desktop lost them); MustRedraw for everything to be drawn anew.
static bool ShownGraphics, ShownCursor, MustRedraw = true, MustShow;
static uint64_t ShownGeneration;
static SDL_Rect ShownPlace;
static SDL_Surface* ShownSurface;
static int ShownSurfaceWidth, ShownSurfaceHeight;
static std::vector<uint8_t> ShownPixels;  // the graphics screen's indexes
static uint8_t ShownPalette[256][3];
static TextCell ShownCells[TextRows][TextColumns];
static int ShownCursorRow, ShownCursorColumn;
static bool CursorShown = true;
static Clock::time_point NextBlink;

SDL_Window* WindowHandle() { return Window; }

static SDL_Surface* MakeSurface(int width, int height) {
  return SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888);
}

// The canvas for a screen of this size, made anew only when the size differs.
static SDL_Surface* SizedCanvas(int width, int height) {
  if (Canvas && Canvas->w == width && Canvas->h == height) return Canvas;
  if (Canvas) SDL_FreeSurface(Canvas);
  return Canvas = MakeSurface(width, height);
}

// Whether the screens can be drawn straight into these pixels, and in which order.
static bool DrawsInto(const SDL_Surface* surface, PixelOrder& order) {
  switch (surface->format->format) {
    case SDL_PIXELFORMAT_RGB888: case SDL_PIXELFORMAT_ARGB8888: order = PixelOrder::Argb; return true;
    case SDL_PIXELFORMAT_BGR888: case SDL_PIXELFORMAT_ABGR8888: order = PixelOrder::Abgr; return true;
    default: return false;
  }
}

static void AskRealSize() {
  RealSizeKnown = Window && RealWindowSize(Window, RealWidth, RealHeight);
}

// SDL's size and the desktop's differ: a full screen the desktop is still
// granting (its answer may come with no event), or never will.
static bool SizeUnsettled() {
  if (!RealSizeKnown) return false;
  int width, height;
  SDL_GetWindowSizeInPixels(Window, &width, &height);
  return width != RealWidth || height != RealHeight;
}

// What is drawn follows what the desktop shows, never more than SDL draws on.
static void ShownSize(int& width, int& height) {
  width = Surface->w, height = Surface->h;
  if (RealSizeKnown) width = std::min(width, RealWidth), height = std::min(height, RealHeight);
}

// The PC screen's room: the window above the status line.
static SDL_Rect Place(int width, int height, int screenWidth, int screenHeight) {
  const ScreenPlace place = FitScreen(width, std::max(0, height - StatusHeight), screenWidth, screenHeight);
  return SDL_Rect{place.X, place.Y, place.Width, place.Height};
}

static uint32_t Black() { return SDL_MapRGB(Surface->format, 0, 0, 0); }

// Only the bands around the screen are cleared: clearing all of it first would
// write every pixel twice. The status line's row is its own.
static void PaintBlackAround(const SDL_Rect& place, int width, int height) {
  height = std::max(0, height - StatusHeight);
  const SDL_Rect bands[4] = {{0, 0, width, place.y},
                             {0, place.y + place.h, width, height - place.y - place.h},
                             {0, place.y, place.x, place.h},
                             {place.x + place.w, place.y, width - place.x - place.w, place.h}};
  SDL_FillRects(Surface, bands, 4, Black());
}

// The hint first, as the terminal shows it, then the notice; the title says both.
static std::string StatusText() {
  std::string text(PcHint());
  const std::string_view notice = PcLastNotice();
  if (!text.empty() && !notice.empty()) text += "   ";
  return text.append(notice);
}

static void ShowTitle(const std::string& status) {
  std::string title = "veltor";
  if (!status.empty()) title += " - ";
  // A control character has no place in a title.
  for (char c : status) title += static_cast<unsigned char>(c) < ' ' ? " " : Cp437ToUtf8(static_cast<uint8_t>(c));
  SDL_SetWindowTitle(Window, title.c_str());
}

static bool StatusChanged() { return !StatusValid || StatusText() != ShownStatus; }

// The status line's row of the window, which it returns. Only the cells the
// window is wide enough to show are drawn; a wider window draws the rest.
static SDL_Rect DrawStatusLine(int width, int height) {
  if (height < StatusHeight) return {0, 0, 0, 0};
  const int columns = std::min(StatusColumns, (width + CellWidth - 1) / CellWidth);
  if (StatusChanged() || columns > StatusDrawnColumns) {
    const std::string status = StatusText();
    if (StatusChanged()) ShowTitle(status);
    DrawTextLine(status, columns, static_cast<uint32_t*>(StatusLine->pixels), StatusLine->pitch / 4);
    ShownStatus = status, StatusValid = true, StatusDrawnColumns = columns;
  }
  SDL_Rect from{0, 0, std::min(width, StatusColumns * CellWidth), StatusHeight};
  SDL_Rect to{0, height - StatusHeight, from.w, StatusHeight};
  SDL_BlitSurface(StatusLine, &from, Surface, &to);
  const SDL_Rect rest{from.w, height - StatusHeight, width - from.w, StatusHeight};
  if (rest.w > 0) SDL_FillRect(Surface, &rest, Black());
  return {0, height - StatusHeight, width, StatusHeight};
}

// A part of the active screen, in its pixels.
struct ScreenPart {
  int X, Y, Width, Height;
};

// The rows of the graphics screen that differ from the shown ones, first to last.
static ScreenPart ChangedPictureRows() {
  if (std::memcmp(Graphics.Palette, ShownPalette, sizeof ShownPalette) != 0) return {0, 0, Graphics.Width, Graphics.Height};
  const size_t width = static_cast<size_t>(Graphics.Width);
  const auto same = [&](int y) {
    return std::memcmp(Graphics.Pixels + y * width, ShownPixels.data() + y * width, width) == 0;
  };
  int first = 0, last = Graphics.Height - 1;
  while (first <= last && same(first)) ++first;
  while (last > first && same(last)) --last;
  return {0, first, Graphics.Width, last - first + 1};
}

// The cells that differ from the shown ones, the cursor's old and new cells among
// them when it blinked or moved: the text rows they stand in, and the columns.
static ScreenPart ChangedTextCells() {
  const bool cursorChanged = CursorShown != ShownCursor || TextScreen.CursorRow != ShownCursorRow ||
                             TextScreen.CursorColumn != ShownCursorColumn;
  int top = TextRows, bottom = -1, left = TextColumns, right = -1;
  const auto take = [&](int row, int column) {
    top = std::min(top, row), bottom = std::max(bottom, row), left = std::min(left, column), right = std::max(right, column);
  };
  for (int row = 0; row < TextRows; ++row) {
    if (std::memcmp(TextScreen.Cells[row], ShownCells[row], sizeof ShownCells[row]) == 0) continue;
    for (int column = 0; column < TextColumns; ++column)
      if (std::memcmp(&TextScreen.Cells[row][column], &ShownCells[row][column], sizeof(TextCell)) != 0) take(row, column);
  }
  if (cursorChanged) {
    take(TextScreen.CursorRow - 1, TextScreen.CursorColumn - 1);
    if (ShownCursorRow > 0 && ShownCursorColumn > 0) take(ShownCursorRow - 1, ShownCursorColumn - 1);
  }
  if (bottom < 0) return {0, 0, 0, 0};
  return {left * CellWidth, top * CellHeight, (right - left + 1) * CellWidth, (bottom - top + 1) * CellHeight};
}

// The part of the active screen, its top left at pixels, factor times as large:
// the text's cells are drawn at that size, the picture's rows grow where they stand.
static void DrawScreenPart(const ScreenPart& part, uint32_t* pixels, int pitch, int factor, PixelOrder order) {
  if (Graphics.Open) {
    DrawGraphicsRows(Graphics, part.Y, part.Height, pixels, pitch, order);
    EnlargeInPlace(pixels, pitch, part.Width, part.Height, factor);
  } else {
    DrawTextCells(TextScreen, CursorShown, part.Y / CellHeight, part.Height / CellHeight, part.X / CellWidth,
                  part.Width / CellWidth, pixels, pitch, factor, order);
  }
}

static void RememberShown(const ScreenPart& part) {
  if (Graphics.Open) {
    const size_t size = static_cast<size_t>(Graphics.Width) * Graphics.Height, width = static_cast<size_t>(Graphics.Width);
    ShownPixels.resize(size);
    std::memcpy(ShownPixels.data() + part.Y * width, Graphics.Pixels + part.Y * width, part.Height * width);
    std::memcpy(ShownPalette, Graphics.Palette, sizeof ShownPalette);
  } else {
    std::memcpy(ShownCells, TextScreen.Cells, sizeof ShownCells);
    ShownCursorRow = TextScreen.CursorRow, ShownCursorColumn = TextScreen.CursorColumn;
  }
}

// The part onto the window at the place's whole factor (0: shrunk, the whole
// screen); the window's part drawn is returned. Enlarged by a whole factor, the
// part is drawn straight where it goes; otherwise SDL converts and scales it
// from the canvas.
static SDL_Rect DrawPart(const ScreenPart& part, int screenWidth, int screenHeight, int factor) {
  const SDL_Rect to = factor > 0 ? SDL_Rect{ShownPlace.x + part.X * factor, ShownPlace.y + part.Y * factor,
                                            part.Width * factor, part.Height * factor}
                                 : ShownPlace;
  PixelOrder order;
  if (factor > 0 && DrawsInto(Surface, order)) {
    if (SDL_MUSTLOCK(Surface) && SDL_LockSurface(Surface) != 0) return {0, 0, 0, 0};
    const int pitch = Surface->pitch / 4;
    uint32_t* at = static_cast<uint32_t*>(Surface->pixels) + static_cast<ptrdiff_t>(to.y) * pitch + to.x;
    DrawScreenPart(part, at, pitch, factor, order);
    if (SDL_MUSTLOCK(Surface)) SDL_UnlockSurface(Surface);
  } else {
    SDL_Surface* canvas = SizedCanvas(screenWidth, screenHeight);
    if (!canvas) return {0, 0, 0, 0};
    const int pitch = canvas->pitch / 4;
    DrawScreenPart(part, static_cast<uint32_t*>(canvas->pixels) + static_cast<ptrdiff_t>(part.Y) * pitch + part.X, pitch, 1,
                   PixelOrder::Argb);
    SDL_Rect from = factor > 0 ? SDL_Rect{part.X, part.Y, part.Width, part.Height} : SDL_Rect{0, 0, screenWidth, screenHeight};
    SDL_Rect onto = to;
    SDL_BlitScaled(canvas, &from, Surface, &onto);
  }
  RememberShown(part);
  return to;
}

static void PresentNow() {
  const bool graphics = Graphics.Open;
  Surface = SDL_GetWindowSurface(Window);
  if (!Surface) return;
  if (SizeUnsettled()) AskRealSize();
  int width, height;
  ShownSize(width, height);
  const int screenWidth = graphics ? Graphics.Width : TextPixelWidth;
  const int screenHeight = graphics ? Graphics.Height : TextPixelHeight;
  const SDL_Rect place = Place(width, height, screenWidth, screenHeight);
  // Only rows enlarged by a whole factor can be drawn alone: shrunk ones are sampled.
  const int factor = place.w >= screenWidth && place.w % screenWidth == 0 ? place.w / screenWidth : 0;
  const bool newPixels = Surface != ShownSurface || Surface->w != ShownSurfaceWidth || Surface->h != ShownSurfaceHeight;
  const bool whole = MustRedraw || newPixels || graphics != ShownGraphics || factor == 0 ||
                     std::memcmp(&place, &ShownPlace, sizeof place) != 0 ||
                     (graphics && ShownPixels.size() != static_cast<size_t>(Graphics.Width) * Graphics.Height);
  const ScreenPart part = whole ? ScreenPart{0, 0, screenWidth, screenHeight} : graphics ? ChangedPictureRows() : ChangedTextCells();
  const bool status = whole || StatusChanged(), again = MustShow;
  ShownHint = PcHintGeneration(), ShownNotice = PcNoticeGeneration();
  ShownGraphics = graphics, ShownCursor = CursorShown, MustRedraw = MustShow = false;
  ShownGeneration = graphics ? Graphics.Generation : TextScreen.Generation;
  ShownPlace = place;
  ShownSurface = Surface, ShownSurfaceWidth = Surface->w, ShownSurfaceHeight = Surface->h;
  if (part.Height <= 0 && !status && !again) return;  // nothing differs from what the window shows
  if (whole) PaintBlackAround(place, width, height);
  SDL_Rect drawn[2];
  int count = 0;
  if (part.Height > 0) drawn[count++] = DrawPart(part, screenWidth, screenHeight, factor);
  if (status) drawn[count++] = DrawStatusLine(width, height);
  if (whole || again)
    SDL_UpdateWindowSurface(Window);
  else
    SDL_UpdateWindowSurfaceRects(Window, drawn, count);
}

void WindowPresent() {
  const bool graphics = Graphics.Open;
  const uint64_t generation = graphics ? Graphics.Generation : TextScreen.Generation;
  if (!MustRedraw && !MustShow && graphics == ShownGraphics && generation == ShownGeneration &&
      (graphics || CursorShown == ShownCursor) && ShownHint == PcHintGeneration() &&
      ShownNotice == PcNoticeGeneration())
    return;
  PresentNow();
}

// A desktop that grants no full screen leaves the window as it was: SDL would take
// the request as granted and draw for the whole display.
static void ToggleFullScreen() {
  const bool full = SDL_GetWindowFlags(Window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
  MustRedraw = true;
  if (!full && !DesktopGrantsFullScreen(Window)) {
    PcNotice("no full screen: the desktop has no window manager to grant it");
    return;
  }
  SDL_SetWindowFullscreen(Window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  AskRealSize();
}

// What one event does: a key for the program, the full screen, a redraw or the end.
static void HandleEvent(const SDL_Event& event) {
  static bool DropText;  // the text of an Alt key: it follows the key at once, before any other key
  WindowEvent meaning = TranslateEvent(event);
  if (event.type == SDL_KEYDOWN) DropText = meaning.Meaning == EventAltKey;
  switch (meaning.Meaning) {
    case EventKey: case EventAltKey: KbTakeKey(meaning.Code); break;
    case EventText:
      if (!DropText) PushTypedText(event.text.text);
      DropText = false;
      break;
    case EventClose: throw ProgramStop{0, ""};  // files are left as a run-time error leaves them
    case EventFullScreen: ToggleFullScreen(); break;
    case EventRedraw:
      AskRealSize();
      MustRedraw = true;
      break;
    case EventShow:
      AskRealSize();  // a desktop may resize the window with no word of it but this
      MustShow = true;
      break;
    case EventIgnored: break;
  }
}

static void HandlePendingEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) HandleEvent(event);
}

static int MillisecondsUntil(Clock::time_point when) {
  auto left = std::chrono::ceil<std::chrono::milliseconds>(when - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

// Sleeps in the event queue until an event comes or the moment passes; the
// text cursor blinks meanwhile.
static void WaitForEventUntil(Clock::time_point deadline) {
  Clock::time_point wake = deadline;
  if (!Graphics.Open) {
    if (Clock::now() >= NextBlink) {
      CursorShown = !CursorShown;
      NextBlink = Clock::now() + BlinkInterval;
      WindowPresent();
    }
    if (NextBlink < wake) wake = NextBlink;
  }
  if (SizeUnsettled()) wake = std::min(wake, Clock::now() + SettleInterval);
  wake = std::min(wake, SpeakerRestDue());
  SDL_Event event;
  const int timeout = wake == Clock::time_point::max() ? -1 : MillisecondsUntil(wake);  // -1: until an event
  // A wait that ends with no event leaves none behind: asking SDL again costs as much as the wait.
  if (SDL_WaitEventTimeout(&event, timeout)) {
    HandleEvent(event);
    HandlePendingEvents();
  }
  SpeakerRest();
  if (SizeUnsettled()) {
    const int width = RealWidth, height = RealHeight;
    AskRealSize();
    MustRedraw = MustRedraw || width != RealWidth || height != RealHeight;
  }
  if (MustRedraw || MustShow) WindowPresent();
}

bool WindowWaitForKeys() {
  HandlePendingEvents();
  while (KbEmpty()) WaitForEventUntil(Clock::time_point::max());
  return true;
}

void WindowDelay(int milliseconds) {
  WindowPresent();
  SpeakerWait(milliseconds);
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  while (Clock::now() < deadline) WaitForEventUntil(deadline);
}

// Keys typed meanwhile wait their turn; a close ends the drawing now. SDL's own
// look reads and flushes the display's connection, which costs more than the
// rows drawn between two looks, so between frames it is made only when the
// desktop has sent something; each frame makes it anyway (SDL keeps the screen
// saver away there).
static void LookWhenSent() {
  if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) || DesktopMaySayMore(Window)) HandlePendingEvents();
}

static void LookAndPresent() {
  HandlePendingEvents();
  WindowPresent();
}

void WindowFramePoint() { PcPacedFrame(Pacing, LookWhenSent, LookAndPresent); }

// A mode larger than the window makes the window grow, as far as the desktop has room.
static void MakeRoomFor(int width, int height) {
  if (SDL_GetWindowFlags(Window) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED)) return;
  height += StatusHeight;
  int windowWidth, windowHeight;
  SDL_GetWindowSize(Window, &windowWidth, &windowHeight);
  if (windowWidth >= width && windowHeight >= height) return;
  SDL_Rect desktop;
  if (SDL_GetDisplayUsableBounds(SDL_GetWindowDisplayIndex(Window), &desktop) != 0) return;
  SDL_SetWindowSize(Window, SDL_min(SDL_max(windowWidth, width), desktop.w), SDL_min(SDL_max(windowHeight, height), desktop.h));
  AskRealSize();
}

// A notice stands on the status line and in the title (PcLastNotice); standard
// error has it too, for a window started from a terminal.
static void WindowNotice(const char* text) { std::fprintf(stderr, "veltor: %s\n", text); }

void WindowGraphicsChanged(bool open) {
  if (open) MakeRoomFor(Graphics.Width, Graphics.Height);
  MustRedraw = true;
  PcPaceFromNow(Pacing);
}

static void WindowTone(int hertz) { SpeakerTone(hertz); }  // silence where there is no sound card

void WindowInstallHooks() {
  PcInstallDevice({.Present = WindowPresent, .WaitForKeys = WindowWaitForKeys, .FramePoint = WindowFramePoint,
                   .Tone = WindowTone, .Silence = SpeakerSilence, .Delay = WindowDelay,
                   .GraphicsChanged = WindowGraphicsChanged, .Notice = WindowNotice});
}

static int FirstTextFactor() {
  SDL_Rect desktop;
  if (SDL_GetDisplayUsableBounds(0, &desktop) != 0) return 1;
  int factor = SDL_min(desktop.w / TextPixelWidth, (desktop.h - StatusHeight) / TextPixelHeight);
  return SDL_max(1, SDL_min(factor, LargestTextFactor));
}

// With no session bus named, D-Bus would start one for the display (a daemon
// left running after the window closes, and a process forked at every start)
// only for SDL to look on it for services a bus started so has not got. SDL
// looks for the bus at its first start alone.
static int InitVideo() {
  const bool named = std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr;
  if (!named) setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
  const int result = SDL_InitSubSystem(SDL_INIT_VIDEO);
  if (!named) unsetenv("DBUS_SESSION_BUS_ADDRESS");
  return result;
}

bool WindowOpen() {
  if (InitVideo() != 0) return false;
  // The window's own pixels, drawn by the processor: a screen a frame is light
  // work for it, and lighter than OpenGL where that is emulated (no GPU, a remote
  // or virtual display). The environment's SDL_FRAMEBUFFER_ACCELERATION still wins.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  const int factor = FirstTextFactor();
  Window = SDL_CreateWindow("veltor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, TextPixelWidth * factor,
                            TextPixelHeight * factor + StatusHeight, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (Window) StatusLine = MakeSurface(StatusColumns * CellWidth, StatusHeight);
  if (!StatusLine || !SDL_GetWindowSurface(Window)) {
    WindowClose();
    return false;
  }
  SDL_StartTextInput();
  MustRedraw = true, MustShow = false, StatusValid = false, StatusDrawnColumns = 0;
  CursorShown = true;
  NextBlink = Clock::now() + BlinkInterval;
  AskRealSize();
  return true;
}

void WindowClose() {
  if (Canvas) SDL_FreeSurface(Canvas);
  if (StatusLine) SDL_FreeSurface(StatusLine);
  if (Window) SDL_DestroyWindow(Window);  // and its pixels
  Canvas = StatusLine = Surface = ShownSurface = nullptr, Window = nullptr;
  RealSizeKnown = false;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// A window has nothing to give back: a signal ends the program at once. SDL leaves
// handlers that are already set, so a signal never passes for a closed window.
// A run-time error's line would go only to standard error, which a window started
// from the desktop has nowhere to show: it stands on the text screen until a key
// is pressed or the window closed.
void WindowShowEnd(const ProgramEnd& end) {
  if (end.Code == 0 || end.Message.empty()) return;
  TsSetColor(15);
  TsWriteLn();
  TsWrite(end.Message);
  TsWriteLn();
  TsWrite("Press any key to close the window");
  try {
    PcWaitForKey();
  } catch (const ProgramStop&) {  // the window closed
  }
}

static std::string DisplayVariable(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? std::string(name) + "=" + value + " does not answer" : std::string(name) + " is not set";
}

// SDL's drivers say on standard error what they did not find while it looks for
// one (no XDG_RUNTIME_DIR, say), which reads as the cause; ours says what is.
static int InitVideoQuietly() {
  const int savedError = dup(STDERR_FILENO), nowhere = open("/dev/null", O_WRONLY);
  if (nowhere >= 0) dup2(nowhere, STDERR_FILENO);
  const int result = InitVideo();
  if (savedError >= 0) dup2(savedError, STDERR_FILENO), close(savedError);
  if (nowhere >= 0) close(nowhere);
  return result;
}

// With no desktop SDL falls back to a driver that shows nothing, and the program
// would run on unseen. A driver named in SDL_VIDEODRIVER is the user's own choice.
static bool RealDisplay(std::string& why) {
  if (std::getenv("SDL_VIDEODRIVER")) return true;
  if (InitVideoQuietly() != 0) {
    why = SDL_GetError();
    return false;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver && (std::strcmp(driver, "x11") == 0 || std::strcmp(driver, "wayland") == 0)) return true;
  why = "there is no X11 or Wayland display to open it on (" + DisplayVariable("DISPLAY") + ", " +
        DisplayVariable("WAYLAND_DISPLAY") + "); in a terminal, veltor runs there";
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return false;
}

int WindowMain() {
  EndOnFatalSignals();
  std::string why;
  if (!RealDisplay(why)) {
    std::fprintf(stderr, "veltor-window: no window can be opened: %s\n", why.c_str());
    return 1;
  }
  if (!WindowOpen()) {
    std::fprintf(stderr, "veltor-window: no window can be opened: %s\n", SDL_GetError());
    return 1;
  }
  WindowInstallHooks();
  TsReset();
  ProgramEnd end = RunVeltor();
  // Standard error has the line before the window waits for a key: a signal
  // meanwhile ends the program at once.
  if (!end.Message.empty()) std::fprintf(stderr, "%s\n", end.Message.c_str());
  WindowShowEnd(end);
  SpeakerClose();
  // The window is left to the end of the process: SDL wakes its own event wait by
  // sending the window an event on a second connection, and one still on its way
  // when the window is destroyed ends the program with an X error (exit code 1).
  // The server takes the window away with the connection.
  return end.Code;
}
