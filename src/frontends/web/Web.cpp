// The page front end: the program compiled to WebAssembly, its device hooks met by
// the page's script (page/veltor-page.js) through the functions below, each a call
// to the one object the instance was made with as its page (page/veltor-main.js).
//
// Waits and delays suspend the program into the browser (Asyncify), so an idle
// page costs nothing; long drawing yields at most about 60 times a second, so the
// picture grows on the page. The suspending functions are few and each is named
// in the link's ASYNCIFY_IMPORTS.
#include <emscripten.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "app/Program.h"
#include "bmp/BmpFields.h"
#include "depthmap/DepthMap.h"
#include "depthmap/Messages.h"
#include "depthmap/PictureSource.h"
#include "frontends/screen/Screen.h"
#include "pc/CodePage.h"
#include "pc/BesideScreen.h"
#include "pc/Device.h"
#include "pc/FramePacing.h"
#include "pc/GraphicsKernel.h"
#include "pc/KeyIntake.h"
#include "pc/Keyboard.h"
#include "pc/PartialFiles.h"
#include "pc/RunError.h"
#include "pc/TextScreen.h"
#include "shared/Globals.h"

// The page's side. A key is a Unicode code point (0 and up) or -(code + 1) for a
// key given as its code; NoKey when none is queued.
EM_JS(int, WebNextKey, (), { return Module.page.nextKey(); });
// Rows top..top+rows-1 of a screen width x height.
EM_JS(void, WebShowPixels, (const uint32_t* pixels, int graphics, int width, int height, int top, int rows),
      { Module.page.showPixels(HEAPU8, pixels, graphics !== 0, width, height, top, rows); });
EM_JS(void, WebPlaceScreen, (int graphics, int width, int shownWidth, int shownHeight),
      { Module.page.placeScreen(graphics !== 0, width, shownWidth, shownHeight); });
// The text cursor blinks on the page by itself, so a key wait never wakes for it:
// column and row from 1, its colour as ARGB; column 0 hides it.
EM_JS(void, WebShowCursor, (int column, int row, uint32_t argb), { Module.page.showCursor(column, row, argb); });
EM_JS(int, WebAreaWidth, (), { return Module.page.areaWidth(); });
EM_JS(int, WebAreaHeight, (), { return Module.page.areaHeight(); });
EM_JS(void, WebTone, (int hertz), { Module.page.tone(hertz); });
EM_JS(void, WebSilence, (), { Module.page.silence(); });
EM_JS(void, WebSetHint, (const char* text), { Module.page.setHint(UTF8ToString(text)); });
// The keys the question waited on takes (PcKeys), and whether it reads a typed line
// with the words that ask for it.
EM_JS(void, WebSetKeys, (const char* keys, int line, const char* question),
      { Module.page.setKeys(UTF8ToString(keys), line !== 0, UTF8ToString(question)); });
// The text screen as lines of text: those that changed since it was last shown, and all 25.
EM_JS(void, WebShowText, (const char* changed, const char* whole),
      { Module.page.showText(UTF8ToString(changed), UTF8ToString(whole)); });
EM_JS(void, WebNotice, (const char* text), { Module.page.notice(UTF8ToString(text)); });
EM_JS(void, WebFolderChanged, (), { Module.page.folderChanged(); });
// The suspending ones.
EM_JS(void, WebWaitForKey, (), { return Asyncify.handleSleep(function(wake) { Module.page.waitForKey(wake); }); });
EM_JS(void, WebSleep, (int milliseconds),
      { return Asyncify.handleSleep(function(wake) { Module.page.sleep(milliseconds, wake); }); });
EM_JS(void, WebYield, (), { return Asyncify.handleSleep(function(wake) { Module.page.yieldNow(wake); }); });
EM_JS(void, WebShowEnd, (const char* message),
      { return Asyncify.handleSleep(function(wake) { Module.page.showEnd(UTF8ToString(message), wake); }); });

constexpr int NoKey = -0x7fffffff;

// At most 60 frames a second, and presenting (with the browser's turn) at most a tenth of the time.
static FramePacing Pacing = {std::chrono::microseconds(16667), 9, {}, 0};

// The screen as the canvas takes it (bytes red, green, blue, alpha), a band of rows
// at a time: the text screen is one band, a 1280 x 1024 screen six. The whole of
// that screen at once would keep 5 MiB of the page's memory for no more than this.
constexpr int BandPixels = TextPixelWidth * TextPixelHeight;
static uint32_t Pixels[BandPixels];
static bool ShownGraphics, MustRedraw = true;
static uint64_t ShownGeneration, ShownHint = ~uint64_t{0}, ShownNotice = ~uint64_t{0};
static int ShownWidth, ShownHeight;  // in device pixels
static bool CursorShown = true;  // false once the program has ended

// Keys typed on the page into the queue, in the order typed: a key's code, or a
// character's code point.
static void TakeKeys() {
  for (int key = WebNextKey(); key != NoKey; key = WebNextKey()) {
    if (key < 0)
      KbTakeKey(static_cast<uint8_t>(-key - 1));
    else
      KbTakeCharacter(static_cast<uint32_t>(key));
  }
}

static void ShowHint() {
  if (PcHintGeneration() == ShownHint) return;
  ShownHint = PcHintGeneration();
  WebSetHint(Cp437TextToUtf8(PcHint()).c_str());
}

static uint64_t ShownKeys = ~uint64_t{0};

static std::string RowText(int row) {
  char buffer[TextColumns];
  return std::string(TsRowText(row, buffer));
}
static bool HasWords(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
}

// The words of the question a typed line answers, for the label of the page's text
// field: its row before the cursor, up to the last ':' or '?' (what follows was
// typed already); a row of no words ("> ") asks through the last line above that
// ends in one. Over a picture the question is drawn, and the hint says it.
static std::string QuestionWords() {
  if (Graphics.Open) return Cp437TextToUtf8(PcHint());
  const auto asking = [](const std::string& text) { return text.find_last_of(":?"); };
  std::string text = RowText(TextScreen.CursorRow).substr(0, TextScreen.CursorColumn - 1);
  if (const size_t end = asking(text); end != std::string::npos && HasWords(text.substr(0, end)))
    return Cp437TextToUtf8(text.substr(0, end + 1));
  for (int row = TextScreen.CursorRow - 1; row >= 1; --row)
    if (text = RowText(row); !text.empty() && asking(text) == text.size() - 1 && HasWords(text))
      return Cp437TextToUtf8(text);
  return "";
}

// At a wait only: while the program draws, the last question's buttons stay.
static void ShowKeys() {
  if (PcKeysGeneration() == ShownKeys) return;
  ShownKeys = PcKeysGeneration();
  const std::string question = PcLineAwaited() ? QuestionWords() : "";
  WebSetKeys(Cp437TextToUtf8(PcKeys()).c_str(), PcLineAwaited(), question.c_str());  // the entries' line ends stay
}

// The text screen's rows as the page last had them, counted from the first row
// ever written (rows that scroll off the top keep their numbers).
static std::string TextShown[TextRows];
static uint64_t TextShownFirst;

// For a screen reader: the lines that changed since the text screen was last shown,
// rows that scrolled off meanwhile among them, and the whole screen.
static void ShowText() {
  const uint64_t first = TextScreen.RowsScrolledOff;
  std::string changed, whole;
  for (uint64_t n = std::min(TextShownFirst, first); n < first + TextRows; ++n) {
    std::string now;
    if (n >= first) {
      now = RowText(static_cast<int>(n - first) + 1);
    } else if (const TextCell* cells = TsScrolledRow(n)) {
      for (int column = 0; column < TextColumns; ++column) now += static_cast<char>(cells[column].Char);
      now.erase(now.find_last_not_of(' ') + 1);
    }
    const bool seen = n >= TextShownFirst && n < TextShownFirst + TextRows;
    if (!now.empty() && (!seen || TextShown[n - TextShownFirst] != now)) changed += Cp437TextToUtf8(now) + "\n";
    if (n >= first) whole += Cp437TextToUtf8(now) + "\n";
  }
  for (int row = 1; row <= TextRows; ++row) TextShown[row - 1] = RowText(row);
  TextShownFirst = first;
  WebShowText(changed.c_str(), whole.c_str());
}

// The program's last notice (a refusal too) on the notice line, until the machine clears it.
static void ShowNotice() {
  if (PcNoticeGeneration() == ShownNotice) return;
  ShownNotice = PcNoticeGeneration();
  WebNotice(Cp437TextToUtf8(PcLastNotice()).c_str());
}

static void ShowCursor() {
  const int column = TextScreen.CursorColumn, row = TextScreen.CursorRow;
  if (Graphics.Open || !CursorShown)
    WebShowCursor(0, 0, 0);
  else
    WebShowCursor(column, row, TextColorArgb(TextScreen.Cells[row - 1][column - 1].Color));
}

static void WebPresent() {
  ShowHint();
  ShowNotice();
  const bool graphics = Graphics.Open;
  const uint64_t generation = graphics ? Graphics.Generation : TextScreen.Generation;
  const int width = graphics ? Graphics.Width : TextPixelWidth, height = graphics ? Graphics.Height : TextPixelHeight;
  const ScreenPlace place = FitScreen(WebAreaWidth(), WebAreaHeight(), width, height);
  const bool drawn = !MustRedraw && graphics == ShownGraphics && generation == ShownGeneration;
  if (drawn && place.Width == ShownWidth && place.Height == ShownHeight) return;
  if (drawn) {
    // Only the room changed (a resize, other keys beside the screen): the pixels stand.
    WebPlaceScreen(graphics, width, place.Width, place.Height);
  } else if (graphics) {
    const int band = BandPixels / width;
    for (int top = 0; top < height; top += band) {
      const int rows = std::min(band, height - top);
      DrawGraphicsRows(Graphics, top, rows, Pixels, width, PixelOrder::Abgr);
      WebShowPixels(Pixels, 1, width, height, top, rows);
    }
    WebPlaceScreen(1, width, place.Width, place.Height);
  } else {
    DrawTextScreen(TextScreen, false, Pixels, width, PixelOrder::Abgr);
    WebShowPixels(Pixels, 0, width, height, 0, height);
    WebPlaceScreen(0, width, place.Width, place.Height);
    ShowText();
  }
  ShowCursor();
  ShownGraphics = graphics, MustRedraw = false;
  ShownGeneration = generation, ShownWidth = place.Width, ShownHeight = place.Height;
}

static bool WebWaitForKeys() {
  TakeKeys();
  if (!KbEmpty()) return true;
  WebFolderChanged();  // a file written since the last wait gets its link now
  ShowKeys();
  while (KbEmpty()) {
    WebPresent();
    WebWaitForKey();  // until a key, a resize or a change to the folder
    TakeKeys();
  }
  return true;
}

static void WebDelay(int milliseconds) {
  WebPresent();
  WebSleep(milliseconds);
}

// During long drawing the page gets its turn once a frame: it shows the picture
// so far and takes keys (kept for later, but Ctrl-C ends the drawing).
static void PresentAndYield() {
  WebPresent();
  WebYield();
}
static void WebFramePoint() { PcPacedFrame(Pacing, TakeKeys, PresentAndYield); }

static void WebGraphicsChanged(bool) {
  WebNotice("");
  MustRedraw = true;
  PcPaceFromNow(Pacing);
}

static void WebToneHook(int hertz) { WebTone(hertz); }
static void WebSilenceHook() { WebSilence(); }

// The page keeps its files in one folder, so a name that reaches into another
// would be written where no link shows it and nothing keeps it; a name with a
// dot first is how the folder knows a file still being written.
static const char* WebNameRefusal(const char* name) {
  static std::string refusal;
  const std::string_view text(name);
  if (text.find_first_of("/\\") != std::string_view::npos || text == "..")
    refusal = std::string("the page keeps its files in one folder: ") + name;
  else if (text.starts_with('.'))
    refusal = std::string("the page keeps no file whose name begins with a dot: ") + name;
  else
    return nullptr;
  return refusal.c_str();
}

static std::string EndMessage(const ProgramEnd& end) {
  if (!end.Message.empty()) return end.Message;
  if (end.Code == ExitOnInterrupt) return "veltor was interrupted (Ctrl+C).";
  if (end.Code == 1) return "veltor has ended; something asked for was refused (exit code 1).";
  if (end.Code != 0) return "veltor ended with exit code " + std::to_string(end.Code) + ".";
  return "veltor has ended.";
}

// A picture added to the folder becomes a depth map by veltor-depthmap's own
// routine. The page calls this while the program waits; it touches none of the
// program's state. The picture stays in the page's memory (Module.pictureBytes)
// and is read from there a piece at a time, so a large file never fills the
// program's. 1 when made (WebDepthMapBytes, WebDepthMapSize, and how a colour
// map was read in WebDepthMapReading), 0 when refused (WebDepthMapMessage).
EM_JS(int, WebReadPicture, (double at, uint8_t* out, int count), {
  const bytes = Module.pictureBytes;
  const part = bytes.subarray(Math.min(at, bytes.length), Math.min(at + count, bytes.length));
  HEAPU8.set(part, out);
  return part.length;
});
namespace {
class PageSource : public PictureSource {
 public:
  size_t ReadAt(int64_t at, uint8_t* out, size_t count) override {
    return static_cast<size_t>(WebReadPicture(static_cast<double>(at), out, static_cast<int>(std::min<size_t>(count, 1 << 30))));
  }
};
}  // namespace
static DepthMap MadeDepthMap;
static std::string DepthMapMessage;
extern "C" EMSCRIPTEN_KEEPALIVE int WebMakeDepthMap(const char* name, int colour, int reverse) {
  MadeDepthMap = {};
  DepthMapMessage.clear();
  PageSource source;
  try {
    DepthMapOptions options;
    options.Colour = colour != 0;
    options.Reverse = reverse != 0;
    MadeDepthMap = MakeDepthMap(source, name, options);
    return 1;
  } catch (const Refusal& refusal) {
    // An 8-bit BMP came here only because veltor cannot read it as it stands: that first.
    uint8_t head[BitmapHeadersSize];
    const std::string why = NotUsableAsItIs(head, source.ReadAt(0, head, sizeof head));
    DepthMapMessage = ShownText(why.empty() ? refusal.Message
                                            : std::string(name) + " is an 8-bit BMP veltor cannot read as it is (" + why +
                                                  "), nor make a grey depth map of: " + refusal.Message);
  } catch (const std::bad_alloc&) {
    DepthMapMessage = ShownText(std::string(name) + ": not enough memory to read the picture; scale it down first");
  }
  return 0;
}
extern "C" EMSCRIPTEN_KEEPALIVE const uint8_t* WebDepthMapBytes() { return MadeDepthMap.Bytes.data(); }
extern "C" EMSCRIPTEN_KEEPALIVE int WebDepthMapSize() { return static_cast<int>(MadeDepthMap.Bytes.size()); }
extern "C" EMSCRIPTEN_KEEPALIVE const char* WebDepthMapReading() { return MadeDepthMap.Reading.c_str(); }
extern "C" EMSCRIPTEN_KEEPALIVE const char* WebDepthMapMessage() { return DepthMapMessage.c_str(); }
// An 8-bit BMP veltor reads as it stands goes into the folder unchanged.
extern "C" EMSCRIPTEN_KEEPALIVE int WebUsableAsItIs(const uint8_t* bytes, int size) {
  return UsableAsItIs(bytes, static_cast<size_t>(size)) ? 1 : 0;
}

// The program again and again: each end shows its message and a button that
// starts it anew from the folder as it is.
int main() {
  umask(022);  // emscripten's starts at 0777: a file written would keep no permission
  for (;;) {
    PcInstallDevice({.Present = WebPresent, .WaitForKeys = WebWaitForKeys, .FramePoint = WebFramePoint,
                     .Tone = WebToneHook, .Silence = WebSilenceHook, .Delay = WebDelay,
                     .GraphicsChanged = WebGraphicsChanged, .NameRefusal = WebNameRefusal});
    ResetGlobals();
    TsReset();
    KbClear();
    MustRedraw = true, CursorShown = true, ShownKeys = ~uint64_t{0};
    for (std::string& row : TextShown) row.clear();
    TextShownFirst = 0;
    const ProgramEnd end = RunVeltor();
    RemovePartialFiles();
    PcSetHint("");  // nothing the program was asking stays under its end
    WebSilence();
    CursorShown = false;
    ShowCursor();
    WebPresent();
    WebFolderChanged();
    WebShowEnd(EndMessage(end).c_str());
  }
}
