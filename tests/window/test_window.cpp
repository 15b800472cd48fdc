// The window front end in SDL's offscreen video driver and dummy audio driver, so
// no display or sound card is needed: events are pushed into SDL's queue as a
// desktop would send them, and what the window shows is read back from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iterator>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/Program.h"
#include "frontends/headless/Headless.h"
#include "frontends/screen/Screen.h"
#include "frontends/speaker/Speaker.h"
#include "frontends/window/WindowParts.h"
#include "pc/BesideScreen.h"
#include "pc/Device.h"
#include "pc/FramePacing.h"
#include "pc/GraphicsKernel.h"
#include "pc/Keyboard.h"
#include "pc/RunError.h"
#include "pc/TextScreen.h"
#include "support/TestSupport.h"

// The real window, offscreen.
class WindowTest : public WorkFolderTest {
 protected:
  static void SetUpTestSuite() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  }
  void SetUp() override {
    WorkFolderTest::SetUp();
    HeadlessStart("");
    ASSERT_TRUE(WindowOpen()) << SDL_GetError();
    WindowInstallHooks();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }
  void TearDown() override {
    SpeakerRecordInto(nullptr);
    SpeakerClose();
    WindowClose();
    PcResetDevice();
    WorkFolderTest::TearDown();
  }
  static void PushText(const char* text) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    SDL_strlcpy(event.text.text, text, sizeof event.text.text);
    SDL_PushEvent(&event);
  }
  static void PushKey(SDL_Keycode key, Uint16 mod = 0) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = key;
    event.key.keysym.mod = mod;
    SDL_PushEvent(&event);
  }
  static void PushClose() {
    SDL_Event event{};
    event.type = SDL_QUIT;
    SDL_PushEvent(&event);
  }
  // What the window's pixels hold, as an ARGB word.
  static uint32_t PixelAt(int x, int y) {
    const SDL_Surface* surface = SDL_GetWindowSurface(WindowHandle());
    uint32_t pixel = 0;
    const auto* at = static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch + x * surface->format->BytesPerPixel;
    SDL_ConvertPixels(1, 1, surface->format->format, at, surface->pitch, SDL_PIXELFORMAT_ARGB8888, &pixel, 4);
    return pixel | 0xff000000u;
  }
  // The start-up files for H: a 4-wide-step depth map of 64 x 40 and a 32 x 8 pattern.
  static void WriteRoadFiles() {
    std::vector<std::vector<uint8_t>> depth(40, std::vector<uint8_t>(64)), pattern(8, std::vector<uint8_t>(32));
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 64; ++x) depth[y][x] = static_cast<uint8_t>(x / 16 + (y > 20));
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 32; ++x) pattern[y][x] = static_cast<uint8_t>(x * 7 + y * 13);
    WriteFileBytes("TORUS.BMP", MakeBmp8(depth));
    WriteFileBytes("PT1.BMP", MakeBmp8(pattern));
  }
};

TEST_F(WindowTest, KeysComeAsThePcGaveThemAndAltEnterOnlyTogglesFullScreen) {
  PushText("aZ");
  PushKey(SDLK_a);  // its character came as text already
  PushText("\xc3\xa9");  // é, code 130 in code page 437
  for (SDL_Keycode key : {SDLK_RETURN, SDLK_KP_ENTER, SDLK_BACKSPACE, SDLK_ESCAPE, SDLK_TAB}) PushKey(key);
  for (SDL_Keycode key : {SDLK_UP, SDLK_F1, SDLK_F12, SDLK_HOME, SDLK_END, SDLK_INSERT, SDLK_DELETE, SDLK_PAGEUP,
                          SDLK_PAGEDOWN, SDLK_KP_8})
    PushKey(key);
  PushKey(SDLK_KP_8, KMOD_NUM);  // with Num Lock its digit comes as text
  PushKey(SDLK_LSHIFT);
  PushKey(SDLK_z, KMOD_LCTRL);  // the console's end-of-file key
  PushKey(SDLK_q, KMOD_LALT), PushText("q");  // Alt and Q: no character, and no Q
  PushKey(SDLK_q, KMOD_RALT | KMOD_MODE), PushText("@");  // AltGr and Q: a character of the layout
  PushKey(SDLK_RETURN, KMOD_LALT);
  PushText(".");
  std::vector<int> keys;
  while (keys.empty() || keys.back() != '.') {
    ASSERT_TRUE(WindowWaitForKeys());
    while (!KbEmpty()) keys.push_back(KbPop());
  }
  std::vector<int> expected = {'a', 'Z', 130, 13, 13, 8, 27, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 26, 0, '@', '.'};
  EXPECT_EQ(keys, expected);
  EXPECT_TRUE(SDL_GetWindowFlags(WindowHandle()) & SDL_WINDOW_FULLSCREEN_DESKTOP);
  PushKey(SDLK_KP_ENTER, KMOD_RALT);
  PushText(".");
  WindowWaitForKeys();
  EXPECT_FALSE(SDL_GetWindowFlags(WindowHandle()) & SDL_WINDOW_FULLSCREEN_DESKTOP);
}

TEST_F(WindowTest, CtrlCEndsTheRunAsInTheTerminal) {
  PushKey(SDLK_c, KMOD_RCTRL);
  try {
    WindowWaitForKeys();
    FAIL() << "no stop";
  } catch (const ProgramStop& stop) {
    EXPECT_EQ(stop.Code, 130);
  }
}

TEST_F(WindowTest, TheGraphicsScreenIsShownThroughThePaletteAtAWholeFactorWithBlackAround) {
  SDL_SetWindowSize(WindowHandle(), 1000, 700 + StatusHeight);  // mode 0 three times: 960 x 600 at 20, 50
  SDL_PumpEvents();
  OpenGraphicsMode(0);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) GkPutPixel(x, y, x < 10 && y < 5 ? 200 : 3);  // a block at the top left
  GkSetRgbPalette(200, 250, 20, 90);
  PcPresent();
  EXPECT_EQ(PixelAt(20, 50), 0xfffa145au);   // the block's first pixel, three times as large
  EXPECT_EQ(PixelAt(49, 64), 0xfffa145au);   // its last
  EXPECT_EQ(PixelAt(50, 64), 0xff00aaaau);   // then colour 3 of the default palette
  EXPECT_EQ(PixelAt(49, 65), 0xff00aaaau);
  EXPECT_EQ(PixelAt(19, 50), 0xff000000u);   // black left of the picture
  EXPECT_EQ(PixelAt(500, 49), 0xff000000u);  // and above it
  EXPECT_EQ(PixelAt(979, 649), 0xff00aaaau);  // the picture's last pixel
  EXPECT_EQ(PixelAt(980, 649), 0xff000000u);

  GkSetRgbPalette(3, 1, 2, 3);  // no pixel redrawn: the register alone changes what shows
  PcPresent();
  EXPECT_EQ(PixelAt(50, 64), 0xff010203u);

  GkCloseGraph();  // back to text: 640 x 400 once in 1000 x 700
  TsReset();
  TsGotoXY(1, 1), TsSetColor(15), TsWrite("\xdb");  // the full block, if the font has one, else blank
  PcPresent();
  EXPECT_EQ(PixelAt(180, 149), 0xff000000u);
  bool dot = FontRow(0xdb, 0) & 0x80;
  EXPECT_EQ(PixelAt(180, 150), dot ? 0xffffffffu : 0xff000000u);
}

// A present draws only the rows that changed since the last one, and nothing
// when none did: whatever else is on the window stays as it was, and what the
// window shows is always the screen as it stands, drawn whole or in part.
TEST_F(WindowTest, APresentDrawsWhatChangedAndLeavesTheRest) {
  SDL_SetWindowSize(WindowHandle(), 640, 400 + StatusHeight);
  SDL_PumpEvents();
  OpenGraphicsMode(0);  // 320 x 200 twice
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) GkPutPixel(x, y, 3);
  PcPresent();
  const uint32_t cyan = 0xff00aaaau, white = 0xffffffffu;
  ASSERT_EQ(PixelAt(0, 0), cyan);
  // A mark the program never drew, over two rows that do not change.
  SDL_Rect mark{100, 20, 4, 4};
  SDL_Surface* window = SDL_GetWindowSurface(WindowHandle());
  SDL_FillRect(window, &mark, SDL_MapRGB(window->format, 255, 0, 0));
  GkPutPixel(5, 5, 3);  // the same colour again: nothing on the screen differs
  PcPresent();
  EXPECT_EQ(PixelAt(101, 21), 0xffff0000u) << "a present with nothing changed drew";
  // Rows 60 and 120 change: they and the rows between are drawn, the mark above stays.
  GkPutPixel(7, 60, 15), GkPutPixel(300, 120, 15);
  PcPresent();
  EXPECT_EQ(PixelAt(14, 120), white);
  EXPECT_EQ(PixelAt(15, 121), white);
  EXPECT_EQ(PixelAt(600, 240), white);
  EXPECT_EQ(PixelAt(16, 120), cyan);
  EXPECT_EQ(PixelAt(14, 119), cyan);
  EXPECT_EQ(PixelAt(101, 21), 0xffff0000u);
  // A palette register changes every row that shows it.
  GkSetRgbPalette(3, 1, 2, 3);
  PcPresent();
  EXPECT_EQ(PixelAt(101, 21), 0xff010203u);
  EXPECT_EQ(PixelAt(639, 399), 0xff010203u);
  GkCloseGraph();

  // Text: the cursor moved leaves its old cell as the cell is, stands in the new one.
  TsReset();
  TsGotoXY(1, 1), TsSetColor(15), TsWrite("A");
  PcPresent();
  const int place = 0, scale = 1;  // the text screen once in 640 x 400
  const auto cursorPixel = [&](int column, int row) {
    return PixelAt(place + ((column - 1) * CellWidth + 3) * scale, place + ((row - 1) * CellHeight + 15) * scale);
  };
  const uint32_t grey = 0xffaaaaaau;  // a blank cell's colour after TsReset: the cursor's
  EXPECT_EQ(cursorPixel(2, 1), grey);  // after the A
  TsGotoXY(5, 20);
  PcPresent();
  EXPECT_EQ(cursorPixel(2, 1), 0xff000000u);
  EXPECT_EQ(cursorPixel(5, 20), grey);
  // The status line alone changes: it is drawn, the screen above it kept.
  PcSetHint("HI");
  PcPresent();
  EXPECT_EQ(std::string(SDL_GetWindowTitle(WindowHandle())), "veltor - HI");
  EXPECT_EQ(cursorPixel(5, 20), grey);
  PcSetHint("");
}

// A drawing is shown while it is made: a frame point whose frame is due presents.
TEST_F(WindowTest, AFrameDueDuringADrawingShowsWhatIsDrawn) {
  SDL_SetWindowSize(WindowHandle(), 640, 400 + StatusHeight);
  SDL_PumpEvents();
  OpenGraphicsMode(0);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) GkPutPixel(x, y, 3);
  const uint32_t cyan = 0xff00aaaau;
  ASSERT_NE(PixelAt(0, 0), cyan) << "shown before any frame point";
  // The pacing's clock an hour on: whatever the machine's speed, the frame is due.
  PcUsePacingClock([] { return std::chrono::steady_clock::now() + std::chrono::hours(1); });
  for (int i = 0; i < FramePointsPerClockCheck; ++i) WindowFramePoint();
  PcUsePacingClock(nullptr);
  EXPECT_EQ(PixelAt(0, 0), cyan);
  EXPECT_EQ(PixelAt(639, 399), cyan);
  GkCloseGraph();
}

// On the text screen a present draws the cells that changed, wherever they are,
// and leaves every other cell of their rows as the window shows it.
TEST_F(WindowTest, ATextPresentDrawsTheChangedCellsAlone) {
  SDL_SetWindowSize(WindowHandle(), 640, 400 + StatusHeight);
  SDL_PumpEvents();
  TsReset();
  TsSetColor(15), TsGotoXY(10, 5), TsWrite("AB");
  PcPresent();
  const auto inkedIn = [](int column, int row) {  // the cell's pixels that are not black
    int inked = 0;
    for (int y = 0; y < CellHeight; ++y)
      for (int x = 0; x < CellWidth; ++x)
        inked += PixelAt((column - 1) * CellWidth + x, (row - 1) * CellHeight + y) != 0xff000000u;
    return inked;
  };
  const auto glyphDots = [](uint8_t c) {
    int dots = 0;
    for (int y = 0; y < 8; ++y) dots += 2 * __builtin_popcount(FontRow(c, y));
    return dots;
  };
  SDL_Rect mark{70 * CellWidth, 4 * CellHeight, CellWidth, CellHeight};  // cell 71 of row 5, never drawn by the program
  SDL_Surface* window = SDL_GetWindowSurface(WindowHandle());
  SDL_FillRect(window, &mark, SDL_MapRGB(window->format, 255, 0, 0));
  TsGotoXY(11, 5), TsWrite("C");        // one cell of row 5
  TsGotoXY(2, 7), TsWrite("D");         // and two more, rows and columns apart
  TsGotoXY(60, 9), TsWrite("E");
  TsGotoXY(1, 20);                      // the cursor out of the way
  PcPresent();
  EXPECT_EQ(inkedIn(11, 5), glyphDots('C'));
  EXPECT_EQ(inkedIn(10, 5), glyphDots('A'));
  EXPECT_EQ(inkedIn(2, 7), glyphDots('D'));
  EXPECT_EQ(inkedIn(60, 9), glyphDots('E'));
  EXPECT_EQ(PixelAt(70 * CellWidth + 3, 4 * CellHeight + 3), 0xffff0000u) << "a cell that did not change was drawn";
  TsGotoXY(30, 1), TsWrite("G"), TsGotoXY(1, 20);  // the top row alone, the cursor back where it stood
  PcPresent();
  EXPECT_EQ(inkedIn(30, 1), glyphDots('G'));
}

// What the window hands to the display: nothing when nothing changed, and all of
// it again, drawn as it was, when the desktop uncovers the window. The offscreen
// driver saves a file for every hand-over.
TEST_F(WindowTest, AnUncoveredWindowIsHandedOverAgainAndAnUnchangedOneNot) {
  const auto handedOver = [] {
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator("."))
      files += entry.path().filename().string().rfind("SDL_window", 0) == 0;
    return files;
  };
  setenv("SDL_VIDEO_OFFSCREEN_SAVE_FRAMES", "1", 1);
  SDL_SetWindowSize(WindowHandle(), 640, 400 + StatusHeight);
  SDL_PumpEvents();
  TsReset();
  TsWrite("A");
  PcPresent();
  const int first = handedOver();
  EXPECT_GT(first, 0);
  PcPresent();
  EXPECT_EQ(handedOver(), first) << "a present with nothing changed handed pixels over";
  SDL_Event exposed{};
  exposed.type = SDL_WINDOWEVENT;
  exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
  exposed.window.windowID = SDL_GetWindowID(WindowHandle());
  SDL_PushEvent(&exposed);
  PushText("x");
  WindowWaitForKeys();
  KbClear();
  PcPresent();
  EXPECT_EQ(handedOver(), first + 1);
  unsetenv("SDL_VIDEO_OFFSCREEN_SAVE_FRAMES");
}

// A screen larger than the window is shrunk by a whole divisor, black around it.
TEST_F(WindowTest, AScreenLargerThanTheWindowIsShrunkToFit) {
  OpenGraphicsMode(6);  // 1280 x 1024
  SDL_SetWindowSize(WindowHandle(), 640, 400 + StatusHeight);
  SDL_PumpEvents();
  for (int y = 0; y < 1024; ++y)
    for (int x = 0; x < 1280; ++x) GkPutPixel(x, y, x < 640 ? 4 : 2);  // red left, green right
  PcPresent();
  const ScreenPlace place = FitScreen(640, 400, 1280, 1024);
  ASSERT_LT(place.Width, 640);
  EXPECT_EQ(PixelAt(place.X + 5, place.Y + 5), 0xffaa0000u);
  EXPECT_EQ(PixelAt(place.X + place.Width - 5, place.Y + place.Height - 5), 0xff00aa00u);
  EXPECT_EQ(PixelAt(place.X - 1, place.Y + 5), 0xff000000u);
  EXPECT_EQ(PixelAt(place.X + place.Width, place.Y + 5), 0xff000000u);
  GkCloseGraph();
}

// The offscreen desktop is smaller than twice the text screen, so the first window
// is the text screen once and the status line under it; a mode taller or wider
// than the room above the status line makes it grow, as far as the desktop goes,
// even when only one side is too small.
TEST_F(WindowTest, AModeLargerThanTheWindowMakesItGrowOnASmallDesktop) {
  SDL_Rect desktop;
  ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &desktop), 0) << SDL_GetError();
  ASSERT_TRUE(desktop.w < 1280 || desktop.h < 800) << desktop.w << " x " << desktop.h;
  int width, height;
  SDL_GetWindowSize(WindowHandle(), &width, &height);
  ASSERT_EQ(std::make_pair(width, height), std::make_pair(640, 400 + StatusHeight));
  const struct {
    int16_t Mode;
    int Width, Height;
  } cases[] = {{1, 640, 400 + StatusHeight},
               {2, 640, 480 + StatusHeight},  // only the height is too small
               {3, 800, 600 + StatusHeight},
               {6, std::min(1280, desktop.w), std::min(1024 + StatusHeight, desktop.h)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Mode);
    SDL_SetWindowSize(WindowHandle(), 640, 400 + StatusHeight);
    OpenGraphicsMode(c.Mode);
    SDL_GetWindowSize(WindowHandle(), &width, &height);
    EXPECT_EQ(std::make_pair(width, height), std::make_pair(c.Width, c.Height));
    GkCloseGraph();
  }
}

TEST_F(WindowTest, ClosingTheWindowWhileAKeyIsAwaitedEndsWithZero) {
  WriteRoadFiles();
  PushClose();
  ProgramEnd end = RunVeltor();
  EXPECT_EQ(end.Code, 0);
  EXPECT_EQ(end.Message, "");
}

// The title says what the status line says: the keys a question takes, the
// palette keys at the beep, a notice after them, the file written.
TEST_F(WindowTest, TheTitleSaysTheHintAndTheNotice) {
  WriteRoadFiles();  // and no KOR1.MAP, so M cannot load it
  // One key at each wait, the title seen before it.
  static std::vector<std::string> titles;
  titles.clear();
  Device.WaitForKeys = [] {
    static const char* const keys[] = {"h", "0", "\r", "m", "x", "q"};
    titles.push_back(SDL_GetWindowTitle(WindowHandle()));
    const char* key = keys[std::min(titles.size(), std::size(keys)) - 1];
    key[0] == '\r' ? PushKey(SDLK_RETURN) : PushText(key);
    return WindowWaitForKeys();
  };
  ASSERT_EQ(RunVeltor().Code, 1);
  ASSERT_EQ(titles.size(), 6u);
  EXPECT_EQ(titles[0], "veltor");  // the menu: no hint yet
  EXPECT_EQ(titles[1].rfind("veltor - 0 320x200  1 640x400", 0), 0u) << titles[1];
  const std::string keys = "veltor - palette: all black  0-8 random palette  M colour map  O file palette";
  EXPECT_EQ(titles[3].rfind(keys, 0), 0u) << titles[3];  // the palette keys' first wait
  EXPECT_EQ(titles[4].rfind(keys, 0), 0u) << titles[4];
  EXPECT_NE(titles[4].find("keep it   colour map not loaded, the palette stays as it was"), std::string::npos)
      << titles[4];
  EXPECT_EQ(titles[5].rfind("veltor - HIDDEN.BMP 64x40 written", 0), 0u) << titles[5];  // the menu again
}

// The status line under the PC screen, in the text font, never over the picture:
// the picture fills the room above it, exactly as without a status line.
TEST_F(WindowTest, TheStatusLineStandsUnderThePictureInTheTextFont) {
  SDL_SetWindowSize(WindowHandle(), 640, 400 + StatusHeight);
  SDL_PumpEvents();
  OpenGraphicsMode(1);  // 640 x 400: the whole room above the status line
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 640; ++x) GkPutPixel(x, y, 15);
  const std::string hint = "HI";  // then blanks
  PcSetHint(hint);
  PcPresent();
  EXPECT_EQ(PixelAt(0, 399), 0xffffffffu);  // the picture's last row is whole
  EXPECT_EQ(PixelAt(639, 399), 0xffffffffu);
  const uint32_t grey = TextColorArgb(TextLineColor);
  int inked = 0;
  for (int y = 400; y < 400 + StatusHeight; ++y)
    for (int x = 0; x < 640; ++x) {
      const uint32_t pixel = PixelAt(x, y);
      EXPECT_TRUE(pixel == grey || pixel == 0xff000000u) << x << ", " << y;
      const size_t cell = static_cast<size_t>(x / CellWidth);
      const uint8_t c = cell < hint.size() ? static_cast<uint8_t>(hint[cell]) : ' ';
      const bool dot = FontRow(c, (y - 400) / 2) & (0x80 >> (x % CellWidth));
      EXPECT_EQ(pixel == grey, dot) << x << ", " << y;
      inked += pixel == grey;
    }
  EXPECT_GT(inked, 0);
  EXPECT_EQ(std::string(SDL_GetWindowTitle(WindowHandle())), "veltor - HI");
  PcSetHint("");
  GkCloseGraph();
}

// A window made wider shows the status line as far as it now goes.
TEST_F(WindowTest, AWiderWindowShowsMoreOfTheStatusLine) {
  SDL_SetWindowSize(WindowHandle(), 640, 400 + StatusHeight);
  SDL_PumpEvents();
  const std::string hint = std::string(85, '.') + "END";  // its last cells beyond the first window's 80
  PcSetHint(hint);
  PcPresent();
  SDL_SetWindowSize(WindowHandle(), 1000, 400 + StatusHeight);
  PushText("x");  // the window hears of its new size while it waits for the key
  WindowWaitForKeys();
  KbClear();
  PcPresent();
  const uint32_t grey = TextColorArgb(TextLineColor);
  for (int y = 400; y < 400 + StatusHeight; ++y)
    for (int x = 85 * CellWidth; x < 88 * CellWidth; ++x) {
      const bool dot = FontRow(static_cast<uint8_t>(hint[x / CellWidth]), (y - 400) / 2) & (0x80 >> (x % CellWidth));
      EXPECT_EQ(PixelAt(x, y) == grey, dot) << x << ", " << y;
    }
  PcSetHint("");
}

TEST_F(WindowTest, ARunTimeErrorStaysOnTheScreenUntilAKeyOrTheClose) {
  WriteRoadFiles();
  PushText("zabc"), PushKey(SDLK_RETURN);
  ProgramEnd end = RunVeltor();
  ASSERT_EQ(end.Code, 106);
  for (bool closed : {false, true}) {
    closed ? PushClose() : PushText("x");
    WindowShowEnd(end);
    KbClear();
    EXPECT_NE(ScreenText().find(end.Message + "\nPress any key to close the window"), std::string::npos) << ScreenText();
  }
  PushClose();
  WindowShowEnd(ProgramEnd{0, ""});  // after Q: gone at once, the close still waiting in the queue
  SDL_Event event;
  EXPECT_EQ(SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_QUIT, SDL_QUIT), 1);
}

// What the folder holds: every name, and whether HIDDEN.BMP is still the old one.
static std::pair<std::set<std::string>, bool> FolderState(const std::vector<uint8_t>& old) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) names.insert(entry.path().filename());
  return {names, ReadFileBytes("HIDDEN.BMP") == old};
}

TEST_F(WindowTest, ClosingTheWindowWhileTheOutputIsWrittenLeavesTheFilesAsARunTimeErrorDoes) {
  const std::vector<uint8_t> old = {'o', 'l', 'd'};

  // A pattern whose rows end early: run-time error 100 once the output is begun.
  WriteRoadFiles();
  std::vector<uint8_t> pattern = ReadFileBytes("PT1.BMP");
  pattern.resize(pattern.size() - 200);
  WriteFileBytes("PT1.BMP", pattern);
  WriteFileBytes("HIDDEN.BMP", old);
  PushText("h0"), PushKey(SDLK_RETURN);
  ProgramEnd error = RunVeltor();
  ASSERT_EQ(error.Code, 100) << error.Message;
  auto afterError = FolderState(old);

  // The whole pattern, and the window closed on the tenth row.
  HeadlessStart("");
  WindowInstallHooks();
  WriteRoadFiles();
  WriteFileBytes("HIDDEN.BMP", old);
  static int rows;
  rows = 0;
  Device.FramePoint = [] {
    if (Graphics.Open && ++rows == 50) PushClose();  // 40 rows of the depth map, then the engine's
    WindowFramePoint();
  };
  PushText("h0"), PushKey(SDLK_RETURN);
  ProgramEnd closed = RunVeltor();
  EXPECT_EQ(closed.Code, 0);
  EXPECT_EQ(closed.Message, "");
  EXPECT_LT(rows, 80) << "the close was not seen during the drawing";
  EXPECT_EQ(FolderState(old), afterError);
}

// Each tone's length in samples, and its frequency from its changes of sign.
static std::vector<std::pair<size_t, double>> Measure(const std::vector<std::vector<int16_t>>& tones, int rate) {
  std::vector<std::pair<size_t, double>> measured;
  for (const auto& samples : tones) {
    int changes = 0;
    for (size_t i = 1; i < samples.size(); ++i) changes += (samples[i] > 0) != (samples[i - 1] > 0);
    measured.emplace_back(samples.size(), changes / 2.0 * rate / static_cast<double>(samples.size()));
  }
  return measured;
}

TEST_F(WindowTest, TheBeepIsA550HertzToneOf200MillisecondsEachTime) {
  WriteRoadFiles();
  std::vector<std::vector<int16_t>> tones;
  SpeakerRecordInto(&tones);
  PushText("h0"), PushKey(SDLK_RETURN), PushText("ox");  // three beeps: the palette keys' start, O, leaving
  PushText("q");
  ASSERT_EQ(RunVeltor().Code, 0);
  const int rate = SpeakerRate();
  auto measured = Measure(tones, rate);
  ASSERT_EQ(measured.size(), 3u);
  for (auto [length, hertz] : measured) {
    EXPECT_EQ(length, static_cast<size_t>(rate) / 5);  // 200 ms
    EXPECT_NEAR(hertz, 550, 550 / 110.0);             // within one period of the 110
  }
}

// An open card costs CPU while it plays silence: it is let go once a beep has
// sounded, never before its end, and the next beep opens it again and sounds the same.
TEST_F(WindowTest, TheCardIsLetGoOnceABeepHasSoundedAndOpenedForTheNext) {
  std::vector<std::vector<int16_t>> tones;
  SpeakerRecordInto(&tones);
  for (int beep = 0; beep < 2; ++beep) {
    const auto start = SpeakerClock::now();
    Device.Tone(550), Device.Delay(200), Device.Silence();
    ASSERT_TRUE(SpeakerHoldsCard());
    EXPECT_GE(SpeakerRestDue(), start + std::chrono::milliseconds(200));
    // The card plays at its own pace: the rest waits for its queue however long that takes.
    for (int round = 0; round < 100 && SpeakerHoldsCard(); ++round) {
      std::this_thread::sleep_until(std::min(SpeakerRestDue(), SpeakerClock::now() + std::chrono::milliseconds(100)));
      SpeakerRest();
    }
    EXPECT_FALSE(SpeakerHoldsCard());
    EXPECT_EQ(SpeakerRestDue(), SpeakerClock::time_point::max());
  }
  ASSERT_EQ(tones.size(), 2u);
  EXPECT_EQ(tones[0].size(), static_cast<size_t>(SpeakerRate()) / 5);
  EXPECT_EQ(tones[0], tones[1]);
}

// Where there is no sound card the tone says so (the terminal then rings its
// bell) and nothing stays open; once one is there again, the next run finds it.
TEST_F(WindowTest, WithNoSoundCardAToneSaysSoAndHoldsNothing) {
  setenv("SDL_AUDIODRIVER", "veltor-no-such-driver", 1);
  EXPECT_FALSE(SpeakerTone(550));
  Device.Delay(10), Device.Silence();
  EXPECT_FALSE(SpeakerHoldsCard());
  EXPECT_EQ(SpeakerRestDue(), SpeakerClock::time_point::max());
  SpeakerClose();
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  EXPECT_TRUE(SpeakerTone(550));
  EXPECT_TRUE(SpeakerHoldsCard());
}

// A wait while no tone sounds hands the card nothing, and before any tone opens none.
TEST_F(WindowTest, AWaitInSilenceSoundsNothing) {
  SpeakerWait(50);
  EXPECT_FALSE(SpeakerHoldsCard());
  std::vector<std::vector<int16_t>> tones;
  SpeakerRecordInto(&tones);
  ASSERT_TRUE(SpeakerTone(550));
  SpeakerSilence();
  SpeakerWait(50);
  ASSERT_EQ(tones.size(), 1u);
  EXPECT_TRUE(tones[0].empty()) << tones[0].size() << " samples handed over in silence";
}
