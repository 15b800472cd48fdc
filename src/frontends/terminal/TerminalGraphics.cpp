// The graphics screen in the terminal: pixels at their true size through our own
// encoders where the terminal takes kitty or sixel images and the picture fits its
// window, else coloured block symbols scaled to fit the cell grid, through
// libchafa. The picture always stands at the top-left corner, as the graphics
// screen filled the PC's display.
#include <chafa.h>  // its types and constants: the library itself is loaded when first needed

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "frontends/loader/LazyLibrary.h"
#include "frontends/terminal/TerminalBuilders.h"
#include "pc/BesideScreen.h"
#include "pc/GraphicsKernel.h"

constexpr int AssumedCellWidth = 8;    // cell shape when the terminal does not tell its pixel size
constexpr int AssumedCellHeight = 16;
constexpr int RgbaBytes = 4;
// Chafa's threads for one frame. One per core (its default) measurably slows the
// drawing that the frame interrupts, by far more than the frame itself takes.
constexpr int PictureThreads = 4;
static const char CursorHome[] = "\x1b[H";

// libchafa and the glib under it are loaded when the terminal first needs them
// (to learn what it shows, or to draw symbols), not at start: a scripted run,
// which never does, pays nothing for them.
static LazyLibrary ChafaLibrary = {"libchafa.so.0"};
struct ChafaCalls {
  decltype(&chafa_term_db_detect) term_db_detect;
  decltype(&chafa_term_db_get_default) term_db_get_default;
  decltype(&chafa_term_db_get_fallback_info) term_db_get_fallback_info;
  decltype(&chafa_term_info_supplement) term_info_supplement;
  decltype(&chafa_term_info_unref) term_info_unref;
  decltype(&chafa_term_info_have_seq) term_info_have_seq;
  decltype(&chafa_canvas_unref) canvas_unref;
  decltype(&chafa_set_n_threads) set_n_threads;
  decltype(&chafa_canvas_config_new) canvas_config_new;
  decltype(&chafa_canvas_config_set_geometry) canvas_config_set_geometry;
  decltype(&chafa_canvas_config_set_cell_geometry) canvas_config_set_cell_geometry;
  decltype(&chafa_canvas_config_set_canvas_mode) canvas_config_set_canvas_mode;
  decltype(&chafa_canvas_config_set_pixel_mode) canvas_config_set_pixel_mode;
  decltype(&chafa_symbol_map_new) symbol_map_new;
  decltype(&chafa_symbol_map_add_by_tags) symbol_map_add_by_tags;
  decltype(&chafa_canvas_config_set_symbol_map) canvas_config_set_symbol_map;
  decltype(&chafa_canvas_new) canvas_new;
  decltype(&chafa_symbol_map_unref) symbol_map_unref;
  decltype(&chafa_canvas_config_unref) canvas_config_unref;
  decltype(&chafa_canvas_draw_all_pixels) canvas_draw_all_pixels;
  decltype(&chafa_canvas_print) canvas_print;
  decltype(&g_string_free) string_free;
};
static ChafaCalls Chafa;

// Each call is found by the name of the member that holds it, so the two never differ.
#define CHAFA_CALL(name) LibraryCall{"chafa_" #name, Chafa.name}

// False when the library cannot be loaded whole: the terminal then draws no symbols.
static bool LoadChafa() {
  return LoadLazyLibrary(
      ChafaLibrary, CHAFA_CALL(term_db_detect), CHAFA_CALL(term_db_get_default),
      CHAFA_CALL(term_db_get_fallback_info), CHAFA_CALL(term_info_supplement), CHAFA_CALL(term_info_unref),
      CHAFA_CALL(term_info_have_seq), CHAFA_CALL(canvas_unref), CHAFA_CALL(set_n_threads),
      CHAFA_CALL(canvas_config_new), CHAFA_CALL(canvas_config_set_geometry), CHAFA_CALL(canvas_config_set_cell_geometry),
      CHAFA_CALL(canvas_config_set_canvas_mode), CHAFA_CALL(canvas_config_set_pixel_mode), CHAFA_CALL(symbol_map_new),
      CHAFA_CALL(symbol_map_add_by_tags), CHAFA_CALL(canvas_config_set_symbol_map), CHAFA_CALL(canvas_new),
      CHAFA_CALL(symbol_map_unref), CHAFA_CALL(canvas_config_unref), CHAFA_CALL(canvas_draw_all_pixels),
      CHAFA_CALL(canvas_print), LibraryCall{"g_string_free", Chafa.string_free});
}

// Chafa's sequences for symbols in true colour, whatever the terminal is called.
static ChafaTermInfo* PrintingInfo;

static ChafaCanvas* Canvas;
static int CanvasColumns, CanvasRows, CanvasCellWidth, CanvasCellHeight;

static std::vector<uint8_t> Rgba;  // the picture through the palette, reused from frame to frame

static ChafaTermInfo* DetectTerminal(const char* term) {
  char variable[64] = "TERM=";
  std::strncat(variable, term, sizeof variable - 6);
  char* environment[] = {variable, nullptr};
  return Chafa.term_db_detect(Chafa.term_db_get_default(), environment);
}

static ChafaTermInfo* Printing() {
  if (PrintingInfo) return PrintingInfo;
  PrintingInfo = Chafa.term_db_get_fallback_info(Chafa.term_db_get_default());
  ChafaTermInfo* source = DetectTerminal("xterm-256color");
  Chafa.term_info_supplement(PrintingInfo, source);
  Chafa.term_info_unref(source);
  return PrintingInfo;
}

PictureMode OfferedPictureMode(char** environment) {
  if (!LoadChafa()) return PictureSymbols;
  ChafaTermInfo* info = Chafa.term_db_detect(Chafa.term_db_get_default(), environment);
  PictureMode mode = PictureSymbols;
  if (Chafa.term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1))
    mode = PictureKitty;
  else if (Chafa.term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_SIXELS))
    mode = PictureSixels;
  Chafa.term_info_unref(info);
  return mode;
}

static bool KnowsPixels(const TerminalSize& size) {
  return size.Columns > 0 && size.Rows > 1 && size.PixelWidth >= size.Columns && size.PixelHeight >= size.Rows;
}

int KeysRowsUnderPicture(const TerminalSize& size) { return size.Columns >= static_cast<int>(PcHintCapacity) ? 1 : 2; }

int RowsKeptUnderPicture(const TerminalSize& size) { return KeysRowsUnderPicture(size) + 1; }

TerminalSize PictureArea(const TerminalSize& size) {
  TerminalSize area = size;
  area.Rows = std::max(1, size.Rows - RowsKeptUnderPicture(size));
  if (KnowsPixels(size)) area.PixelHeight = size.PixelHeight / size.Rows * area.Rows;
  return area;
}

PictureMode ChoosePictureMode(PictureMode offered, const TerminalSize& size, int width, int height) {
  if (offered == PictureSymbols || !KnowsPixels(size)) return PictureSymbols;
  int cellWidth = size.PixelWidth / size.Columns, cellHeight = size.PixelHeight / size.Rows;
  bool fits = width <= cellWidth * size.Columns && height <= cellHeight * PictureArea(size).Rows;
  return fits ? offered : PictureSymbols;
}

// Each fits the 79 columns a notice has in a terminal of 80.
std::string SymbolsNotice(PictureMode offered, const TerminalSize& size, int width, int height) {
  if (ChoosePictureMode(offered, size, width, height) != PictureSymbols) return "";
  if (!LoadChafa()) return std::string("no picture (") + ChafaLibrary.Name + " missing or incomplete); pixels: veltor-window, kitty";
  if (offered == PictureSymbols) return "symbols (no pixel graphics here); pixels: veltor-window, kitty, xterm -ti vt340";
  if (!KnowsPixels(size)) return "symbols (no size in pixels told); pixels: veltor-window, kitty, xterm -ti vt340";
  return "symbols (too large here); pixels: larger terminal, smaller mode, veltor-window";
}

void PictureCells(PictureMode mode, const TerminalSize& size, int width, int height, int& columns, int& rows) {
  if (mode == PictureSymbols) return FitSymbolGrid(PictureArea(size), width, height, columns, rows);
  int cellWidth = size.PixelWidth / size.Columns, cellHeight = size.PixelHeight / size.Rows;
  columns = (width + cellWidth - 1) / cellWidth, rows = (height + cellHeight - 1) / cellHeight;
}

void FitSymbolGrid(const TerminalSize& size, int width, int height, int& columns, int& rows) {
  int64_t cellWidth = AssumedCellWidth, cellHeight = AssumedCellHeight;
  if (KnowsPixels(size)) cellWidth = size.PixelWidth / size.Columns, cellHeight = size.PixelHeight / size.Rows;
  int64_t w = width > 0 ? width : 1, h = height > 0 ? height : 1;
  // A cell is cellWidth x cellHeight pixels of the window: keep the picture's shape in those.
  int64_t fitRows = (2 * size.Columns * h * cellWidth + w * cellHeight) / (2 * w * cellHeight);
  int64_t fitColumns = size.Columns;
  if (fitRows > size.Rows) {
    fitRows = size.Rows;
    fitColumns = (2 * size.Rows * w * cellHeight + h * cellWidth) / (2 * h * cellWidth);
  }
  columns = static_cast<int>(fitColumns < 1 ? 1 : fitColumns > size.Columns ? size.Columns : fitColumns);
  rows = static_cast<int>(fitRows < 1 ? 1 : fitRows);
}

void ReleasePictureCanvas() {
  if (Canvas) Chafa.canvas_unref(Canvas);
  Canvas = nullptr;
  ForgetSixelBands();
  ForgetKittyImage();
}

static ChafaCanvas* NewCanvas(int columns, int rows, int cellWidth, int cellHeight) {
  Chafa.set_n_threads(PictureThreads);
  ChafaCanvasConfig* config = Chafa.canvas_config_new();
  Chafa.canvas_config_set_geometry(config, columns, rows);
  Chafa.canvas_config_set_cell_geometry(config, cellWidth, cellHeight);
  Chafa.canvas_config_set_canvas_mode(config, CHAFA_CANVAS_MODE_TRUECOLOR);
  Chafa.canvas_config_set_pixel_mode(config, CHAFA_PIXEL_MODE_SYMBOLS);
  ChafaSymbolMap* symbols = Chafa.symbol_map_new();
  Chafa.symbol_map_add_by_tags(symbols, CHAFA_SYMBOL_TAG_BLOCK);
  Chafa.canvas_config_set_symbol_map(config, symbols);
  ChafaCanvas* canvas = Chafa.canvas_new(config);
  Chafa.symbol_map_unref(symbols);
  Chafa.canvas_config_unref(config);
  return canvas;
}

// The canvas is kept while the mode and the grid stay the same: making one is costly.
static void UseCanvas(int columns, int rows, int cellWidth, int cellHeight) {
  if (Canvas && columns == CanvasColumns && rows == CanvasRows && cellWidth == CanvasCellWidth &&
      cellHeight == CanvasCellHeight)
    return;
  if (Canvas) Chafa.canvas_unref(Canvas);
  Canvas = NewCanvas(columns, rows, cellWidth, cellHeight);
  CanvasColumns = columns, CanvasRows = rows;
  CanvasCellWidth = cellWidth, CanvasCellHeight = cellHeight;
}

// The framebuffer through the palette registers into an RGBA picture of
// width x height; what lies beyond the framebuffer is black.
static void ConvertPixels(int width, int height) {
  static const uint8_t Black[RgbaBytes] = {0, 0, 0, 255};
  uint8_t colors[256][RgbaBytes];
  for (int i = 0; i < 256; ++i)
    colors[i][0] = Graphics.Palette[i][0], colors[i][1] = Graphics.Palette[i][1],
    colors[i][2] = Graphics.Palette[i][2], colors[i][3] = 255;
  Rgba.resize(static_cast<size_t>(width) * height * RgbaBytes);
  int shownWidth = width < Graphics.Width ? width : Graphics.Width;
  for (int y = 0; y < height; ++y) {
    uint8_t* target = Rgba.data() + static_cast<size_t>(y) * width * RgbaBytes;
    int x = 0;
    if (y < Graphics.Height) {
      const uint8_t* source = Graphics.Pixels + static_cast<size_t>(y) * Graphics.Width;
      for (; x < shownWidth; ++x) std::memcpy(target + x * RgbaBytes, colors[source[x]], RgbaBytes);
    }
    for (; x < width; ++x) std::memcpy(target + x * RgbaBytes, Black, RgbaBytes);
  }
}

// Chafa ends symbol rows with a bare line feed; the terminal's output settings
// are not ours to rely on, so each becomes carriage return and line feed.
static void AppendRows(const GString* text, std::string& out) {
  const char* at = text->str;
  const char* end = text->str + text->len;
  while (at < end) {
    auto* lineEnd = static_cast<const char*>(std::memchr(at, '\n', static_cast<size_t>(end - at)));
    if (!lineEnd) {
      out.append(at, end);
      break;
    }
    out.append(at, lineEnd);
    out += "\r\n";
    at = lineEnd + 1;
  }
}

static void AppendSymbols(const TerminalSize& size, std::string& out) {
  if (!LoadChafa()) return;
  int columns, rows;
  FitSymbolGrid(PictureArea(size), Graphics.Width, Graphics.Height, columns, rows);
  int cellWidth = AssumedCellWidth, cellHeight = AssumedCellHeight;
  UseCanvas(columns, rows, cellWidth, cellHeight);
  int width = Graphics.Width, height = Graphics.Height;
  ConvertPixels(width, height);
  Chafa.canvas_draw_all_pixels(Canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, Rgba.data(), width, height,
                               width * RgbaBytes);
  GString* text = Chafa.canvas_print(Canvas, Printing());
  out += CursorHome;
  AppendRows(text, out);
  Chafa.string_free(text, TRUE);
}

size_t BuildPictureFrame(PictureMode mode, const TerminalSize& size, std::string& out) {
  size_t shownFrom = out.size();
  if (!Graphics.Open || Graphics.Width <= 0 || Graphics.Height <= 0 || size.Columns < 1 || size.Rows < 1)
    return shownFrom;
  if (mode == PictureKitty) return BuildKittyFrame(out);
  if (mode == PictureSixels) {
    out += CursorHome;
    BuildSixelFrame(out);
  } else {
    AppendSymbols(size, out);
  }
  return shownFrom;
}
