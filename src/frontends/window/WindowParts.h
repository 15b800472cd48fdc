// The pieces of the window front end. The screen builders and the key translation
// touch no window, so tests check them on their own; Window.cpp owns the window.
#pragma once
#include <SDL.h>

#include <cstdint>

#include "app/Program.h"
#include "pc/GraphicsKernel.h"
#include "pc/TextScreen.h"

// The text screen in pixels: each 8 x 8 glyph drawn in an 8 x 16 cell, every dot row twice.
constexpr int CellWidth = 8;
constexpr int CellHeight = 16;
constexpr int TextPixelWidth = TextColumns * CellWidth;
constexpr int TextPixelHeight = TextRows * CellHeight;
constexpr int CursorTopLine = 14;  // the cursor is the cell's two bottom lines, as on a VGA

// WindowScreen.cpp: the screens as 32-bit ARGB pixels, pitch counted in pixels.

uint32_t TextColorArgb(int pcColor);  // one of the 16 text colours
void DrawTextScreen(const TextScreenState& screen, bool cursorShown, uint32_t* pixels, int pitch);
void DrawGraphicsScreen(const GraphicsKernelState& graphics, uint32_t* pixels, int pitch);
// Where a screen of screenWidth x screenHeight stands in an output of outputWidth x
// outputHeight: scaled by the largest whole factor that fits, centred. A screen
// larger than the output is shrunk by the smallest whole divisor that fits.
SDL_Rect FitScreen(int outputWidth, int outputHeight, int screenWidth, int screenHeight);

// WindowInput.cpp: what a window event means to the program.

// EventAltKey: a key without a character whose text input, coming next, is dropped.
enum EventMeaning { EventIgnored, EventKey, EventAltKey, EventText, EventInterrupt, EventFullScreen, EventClose, EventRedraw };
struct WindowEvent {
  EventMeaning Meaning;
  uint8_t Code;  // for EventKey
};
WindowEvent TranslateEvent(const SDL_Event& event);
// Each character of a text-input event, in code page 437, pushed as one key.
void PushTypedText(const char* utf8);

// Window.cpp: the device hooks, open on a window of their own.
bool WindowOpen();  // false when no window can be made; SDL's error says why
void WindowClose();
void WindowPresent();
bool WindowWaitForKeys();
void WindowFramePoint();
void WindowDelay(int milliseconds);
void WindowGraphicsChanged(bool open);
void WindowInstallHooks();
void WindowShowEnd(const ProgramEnd& end);  // an error's message shown until a key or the close
SDL_Window* WindowHandle();
SDL_Renderer* WindowRenderer();
