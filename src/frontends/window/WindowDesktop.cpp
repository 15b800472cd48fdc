// What the X11 desktop itself says where SDL's own idea may be wrong: SDL takes a
// full-screen request as granted, and a desktop with no window manager grants
// none, so the window stays its size while SDL draws for the whole display.
#include "frontends/window/WindowParts.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

static bool X11Of(SDL_Window* window, Display*& display, Window& handle) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  display = info.info.x11.display, handle = info.info.x11.window;
  return display != nullptr;
}

bool RealWindowSize(SDL_Window* window, int& width, int& height) {
  Display* display;
  Window handle;
  XWindowAttributes attributes;
  if (!X11Of(window, display, handle) || !XGetWindowAttributes(display, handle, &attributes)) return false;
  width = attributes.width, height = attributes.height;
  return true;
}

// Full screen is the window manager's to grant; one that follows the desktop
// conventions names itself on the root window.
bool DesktopGrantsFullScreen(SDL_Window* window) {
  Display* display;
  Window handle;
  if (!X11Of(window, display, handle)) return true;  // elsewhere SDL's answer is the desktop's
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Atom type;
  int format;
  unsigned long count, left;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                        &format, &count, &left, &data);
  const bool named = status == Success && type == XA_WINDOW && count == 1;
  if (data) XFree(data);
  return named;
}

bool DesktopMaySayMore(SDL_Window* window) {
  Display* display;
  Window handle;
  if (!X11Of(window, display, handle)) return true;
  if (XQLength(display) > 0) return true;  // read already, while SDL waited for a reply
  pollfd watched{ConnectionNumber(display), POLLIN, 0};
  return poll(&watched, 1, 0) != 0;  // an error too: SDL's look meets it
}
