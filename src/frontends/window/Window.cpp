// The window front end: the whole PC screen in one SDL window.
//
// The active screen (text or graphics) is drawn into a streaming texture of its
// own size and scaled by whole factors onto the window, so a picture's pixels
// stay as they are. Under it, at the bottom of the window, a status line says
// what the terminal's hint line says, and the notices; the title says the same.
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
static SDL_Renderer* Renderer;
// One texture for each screen, so that switching between them allocates nothing.
static SDL_Texture* TextTexture;
static SDL_Texture* PictureTexture;
static int PictureWidth, PictureHeight;
// The status line's texture: as wide as a window is likely to be, drawn anew only when it changes.
constexpr int StatusColumns = 512;
static SDL_Texture* StatusTexture;
static std::string ShownStatus;
static bool StatusValid;
static uint64_t ShownHint, ShownNotice;
// The window's size as the desktop shows it, where SDL's may be larger (a refused full screen).
static int RealWidth, RealHeight;
static bool RealSizeKnown;

static bool ShownGraphics, ShownCursor, MustRedraw = true;
static uint64_t ShownGeneration;
static SDL_Rect ShownPlace;
// What the window shows, as the screens held it at the last present: a present
// draws only the rows that differ since, and nothing when none does. Only the
// software renderer keeps the window's pixels from one present to the next;
// under any other every present draws the whole window.
static bool KeepsPicture;
static std::vector<uint8_t> ShownPixels;  // the graphics screen's indexes
static uint8_t ShownPalette[256][3];
static TextCell ShownCells[TextRows][TextColumns];
static int ShownCursorRow, ShownCursorColumn;
static bool CursorShown = true;
static Clock::time_point NextBlink;

SDL_Window* WindowHandle() { return Window; }
SDL_Renderer* WindowRenderer() { return Renderer; }

static SDL_Texture* MakeTexture(int width, int height) {
  return SDL_CreateTexture(Renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
}

// The graphics screen's texture, made anew only when the mode's size differs.
static SDL_Texture* SizedPictureTexture() {
  if (PictureTexture && Graphics.Width == PictureWidth && Graphics.Height == PictureHeight) return PictureTexture;
  if (PictureTexture) SDL_DestroyTexture(PictureTexture);
  PictureWidth = Graphics.Width, PictureHeight = Graphics.Height;
  return PictureTexture = MakeTexture(PictureWidth, PictureHeight);
}

static void AskRealSize() {
  RealSizeKnown = Window && RealWindowSize(Window, RealWidth, RealHeight);
}

// SDL's size and the desktop's differ: a full screen the desktop is still
// granting (its answer may come with no event), or never will.
static bool SizeUnsettled() {
  if (!RealSizeKnown) return false;
  int width, height;
  SDL_GetRendererOutputSize(Renderer, &width, &height);
  return width != RealWidth || height != RealHeight;
}

// What is drawn follows what the desktop shows, never more than SDL draws on.
static void ShownSize(int& width, int& height) {
  SDL_GetRendererOutputSize(Renderer, &width, &height);
  if (RealSizeKnown) width = std::min(width, RealWidth), height = std::min(height, RealHeight);
}

// The PC screen's room: the window above the status line.
static SDL_Rect Place(int width, int height, int screenWidth, int screenHeight) {
  const ScreenPlace place = FitScreen(width, std::max(0, height - StatusHeight), screenWidth, screenHeight);
  return SDL_Rect{place.X, place.Y, place.Width, place.Height};
}

// Only the bands around the screen are cleared: clearing all of it first would
// write every pixel twice. The status line's row is its own.
static void PaintBlackAround(const SDL_Rect& place, int width, int height) {
  height = std::max(0, height - StatusHeight);
  const SDL_Rect bands[4] = {{0, 0, width, place.y},
                             {0, place.y + place.h, width, height - place.y - place.h},
                             {0, place.y, place.x, place.h},
                             {place.x + place.w, place.y, width - place.x - place.w, place.h}};
  SDL_SetRenderDrawColor(Renderer, 0, 0, 0, 255);
  SDL_RenderFillRects(Renderer, bands, 4);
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

static void DrawStatusLine(int width, int height) {
  if (height < StatusHeight) return;
  if (StatusChanged()) {
    const std::string status = StatusText();
    void* pixels;
    int pitch;
    if (!StatusTexture || SDL_LockTexture(StatusTexture, nullptr, &pixels, &pitch) != 0) return;
    DrawTextLine(status, StatusColumns, static_cast<uint32_t*>(pixels), pitch / 4);
    SDL_UnlockTexture(StatusTexture);
    ShowTitle(status);
    ShownStatus = status, StatusValid = true;
  }
  const SDL_Rect from{0, 0, std::min(width, StatusColumns * CellWidth), StatusHeight};
  const SDL_Rect to{0, height - StatusHeight, from.w, StatusHeight};
  SDL_RenderCopy(Renderer, StatusTexture, &from, &to);
  const SDL_Rect rest{from.w, to.y, width - from.w, StatusHeight};
  SDL_SetRenderDrawColor(Renderer, 0, 0, 0, 255);
  if (rest.w > 0) SDL_RenderFillRect(Renderer, &rest);
}

struct RowBand {
  int First, Count;  // pixel rows of the screen
};

// The rows of the graphics screen that differ from the shown ones, first to last.
static RowBand ChangedPictureRows() {
  if (std::memcmp(Graphics.Palette, ShownPalette, sizeof ShownPalette) != 0) return {0, Graphics.Height};
  const size_t width = static_cast<size_t>(Graphics.Width);
  const auto same = [&](int y) {
    return std::memcmp(Graphics.Pixels + y * width, ShownPixels.data() + y * width, width) == 0;
  };
  int first = 0, last = Graphics.Height - 1;
  while (first <= last && same(first)) ++first;
  while (last > first && same(last)) --last;
  return {first, last - first + 1};
}

// The text rows whose cells or cursor differ from the shown ones, as pixel rows.
static RowBand ChangedTextRows() {
  const auto same = [](int row) {
    const bool cursorHere = row == TextScreen.CursorRow - 1 || row == ShownCursorRow - 1;
    if (cursorHere && (CursorShown != ShownCursor || TextScreen.CursorRow != ShownCursorRow ||
                       TextScreen.CursorColumn != ShownCursorColumn))
      return false;
    return std::memcmp(TextScreen.Cells[row], ShownCells[row], sizeof ShownCells[row]) == 0;
  };
  int first = 0, last = TextRows - 1;
  while (first <= last && same(first)) ++first;
  while (last > first && same(last)) --last;
  return {first * CellHeight, (last - first + 1) * CellHeight};
}

// The band's rows into the screen's texture, then onto the window at the place's
// whole factor; the screens are remembered as shown.
static void DrawBand(SDL_Texture* texture, const RowBand& band, int screenWidth, int factor) {
  const bool graphics = Graphics.Open;
  const SDL_Rect rows{0, band.First, screenWidth, band.Count};
  void* pixels;
  int pitch;
  if (SDL_LockTexture(texture, &rows, &pixels, &pitch) != 0) return;
  if (graphics)
    DrawGraphicsRows(Graphics, band.First, band.Count, static_cast<uint32_t*>(pixels), pitch / 4);
  else
    DrawTextRows(TextScreen, CursorShown, band.First / CellHeight, band.Count / CellHeight,
                 static_cast<uint32_t*>(pixels), pitch / 4);
  SDL_UnlockTexture(texture);
  const SDL_Rect to = factor > 0 ? SDL_Rect{ShownPlace.x, ShownPlace.y + band.First * factor, ShownPlace.w, band.Count * factor}
                                 : ShownPlace;
  SDL_RenderCopy(Renderer, texture, factor > 0 ? &rows : nullptr, &to);
  if (graphics) {
    const size_t size = static_cast<size_t>(Graphics.Width) * Graphics.Height, width = static_cast<size_t>(Graphics.Width);
    ShownPixels.resize(size);
    std::memcpy(ShownPixels.data() + band.First * width, Graphics.Pixels + band.First * width, band.Count * width);
    std::memcpy(ShownPalette, Graphics.Palette, sizeof ShownPalette);
  } else {
    std::memcpy(ShownCells, TextScreen.Cells, sizeof ShownCells);
    ShownCursorRow = TextScreen.CursorRow, ShownCursorColumn = TextScreen.CursorColumn;
  }
}

static void PresentNow() {
  const bool graphics = Graphics.Open;
  SDL_Texture* texture = graphics ? SizedPictureTexture() : TextTexture;
  if (!texture) return;
  if (SizeUnsettled()) AskRealSize();
  int width, height;
  ShownSize(width, height);
  const int screenWidth = graphics ? Graphics.Width : TextPixelWidth;
  const int screenHeight = graphics ? Graphics.Height : TextPixelHeight;
  const SDL_Rect place = Place(width, height, screenWidth, screenHeight);
  // Only rows enlarged by a whole factor can be drawn alone: shrunk ones are sampled.
  const int factor = place.w >= screenWidth && place.w % screenWidth == 0 ? place.w / screenWidth : 0;
  const bool whole = !KeepsPicture || MustRedraw || graphics != ShownGraphics || factor == 0 ||
                     std::memcmp(&place, &ShownPlace, sizeof place) != 0 ||
                     (graphics && ShownPixels.size() != static_cast<size_t>(Graphics.Width) * Graphics.Height);
  const RowBand band = whole ? RowBand{0, screenHeight} : graphics ? ChangedPictureRows() : ChangedTextRows();
  const bool status = whole || StatusChanged();
  ShownHint = PcHintGeneration(), ShownNotice = PcNoticeGeneration();
  ShownGraphics = graphics, ShownCursor = CursorShown, MustRedraw = false;
  ShownGeneration = graphics ? Graphics.Generation : TextScreen.Generation;
  ShownPlace = place;
  if (band.Count <= 0 && !status) return;  // nothing differs from what the window shows
  if (whole) PaintBlackAround(place, width, height);
  if (band.Count > 0) DrawBand(texture, band, screenWidth, factor);
  if (status) DrawStatusLine(width, height);
  SDL_RenderPresent(Renderer);
}

void WindowPresent() {
  const bool graphics = Graphics.Open;
  const uint64_t generation = graphics ? Graphics.Generation : TextScreen.Generation;
  if (!MustRedraw && graphics == ShownGraphics && generation == ShownGeneration &&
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
  SDL_Event event;
  const int timeout = wake == Clock::time_point::max() ? -1 : MillisecondsUntil(wake);  // -1: until an event
  if (SDL_WaitEventTimeout(&event, timeout)) HandleEvent(event);
  HandlePendingEvents();
  if (SizeUnsettled()) {
    const int width = RealWidth, height = RealHeight;
    AskRealSize();
    MustRedraw = MustRedraw || width != RealWidth || height != RealHeight;
  }
  if (MustRedraw) WindowPresent();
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

// Keys typed meanwhile wait their turn; a close ends the drawing now.
void WindowFramePoint() { PcPacedFrame(Pacing, HandlePendingEvents, WindowPresent); }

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

bool WindowOpen() {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");  // whole factors, every pixel a block
  // Copying one screen a frame is light work for the processor, and lighter than
  // OpenGL where that is emulated (no GPU, a remote or virtual display). The
  // environment's SDL_RENDER_DRIVER still wins.
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  const int factor = FirstTextFactor();
  Window = SDL_CreateWindow("veltor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, TextPixelWidth * factor,
                            TextPixelHeight * factor + StatusHeight, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (Window) Renderer = SDL_CreateRenderer(Window, -1, 0);
  if (Renderer) TextTexture = MakeTexture(TextPixelWidth, TextPixelHeight);
  SDL_RendererInfo info{};
  KeepsPicture = Renderer && SDL_GetRendererInfo(Renderer, &info) == 0 && std::strcmp(info.name, "software") == 0;
  if (TextTexture) StatusTexture = MakeTexture(StatusColumns * CellWidth, StatusHeight);
  if (!StatusTexture) {
    WindowClose();
    return false;
  }
  SDL_StartTextInput();
  MustRedraw = true, StatusValid = false;
  CursorShown = true;
  NextBlink = Clock::now() + BlinkInterval;
  AskRealSize();
  return true;
}

void WindowClose() {
  if (TextTexture) SDL_DestroyTexture(TextTexture);
  if (PictureTexture) SDL_DestroyTexture(PictureTexture);
  if (StatusTexture) SDL_DestroyTexture(StatusTexture);
  if (Renderer) SDL_DestroyRenderer(Renderer);
  if (Window) SDL_DestroyWindow(Window);
  TextTexture = PictureTexture = StatusTexture = nullptr, Renderer = nullptr, Window = nullptr;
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
  const int result = SDL_InitSubSystem(SDL_INIT_VIDEO);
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
