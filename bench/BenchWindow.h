// The window for a benchmark: on the display when there is one, else in SDL's
// offscreen driver; the speaker on SDL's dummy sound card unless told otherwise.
#pragma once
#include <SDL.h>

#include <cstdlib>
#include <string>

#include "frontends/window/WindowParts.h"

inline bool OpenBenchWindow(int width, int height) {
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  if (!WindowOpen()) return false;
  SDL_SetWindowSize(WindowHandle(), width, height);
  SDL_PumpEvents();
  WindowInstallHooks();
  return true;
}

// Where the window runs and what its pixels are, for a benchmark's label.
inline std::string BenchWindowLabel() {
  const SDL_Surface* surface = SDL_GetWindowSurface(WindowHandle());
  return std::string(SDL_GetCurrentVideoDriver()) + " video, " +
         (surface ? SDL_GetPixelFormatName(surface->format->format) : "no") + " window pixels";
}
