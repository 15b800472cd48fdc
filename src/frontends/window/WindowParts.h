// The pieces of the window front end. The key translation touches no window, so
// tests check it on its own; Window.cpp owns the window.
#pragma once
#include <SDL.h>

#include <cstdint>

#include "app/Program.h"

// WindowInput.cpp: what a window event means to the program.

// EventAltKey: a key without a character whose text input, coming next, is dropped.
// EventRedraw: the window's size changed, so everything is drawn anew; EventShow:
// the desktop lost what the window showed, which is handed over again as it stands.
enum EventMeaning { EventIgnored, EventKey, EventAltKey, EventText, EventFullScreen, EventClose, EventRedraw, EventShow };
struct WindowEvent {
  EventMeaning Meaning;
  uint8_t Code;  // for EventKey
};
WindowEvent TranslateEvent(const SDL_Event& event);
// Each character of a text-input event, in code page 437, pushed as one key.
void PushTypedText(const char* utf8);

// WindowDesktop.cpp: the desktop's own word, past SDL's idea of the window.
// The window's size as the desktop shows it; false where that cannot be asked.
bool RealWindowSize(SDL_Window* window, int& width, int& height);
bool DesktopGrantsFullScreen(SDL_Window* window);
// Whether the desktop may have sent what SDL has not read yet, asked of the X11
// connection with no request made; true where the window is not on X11.
bool DesktopMaySayMore(SDL_Window* window);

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
// The status line under the PC screen, at the bottom of the window, one row of text cells.
constexpr int StatusHeight = 16;
SDL_Window* WindowHandle();
