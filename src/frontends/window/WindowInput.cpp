// Window events as the PC keyboard gave them. Characters come from text input, so
// the keyboard layout, Shift and dead keys are the desktop's business; the key
// events only give what has no character.
#include "frontends/window/WindowParts.h"
#include "pc/KeyIntake.h"
#include "pc/Keyboard.h"

constexpr uint8_t KeyTab = 9;

// Keys that the PC gave as two codes (a zero, then the key's number).
static bool HasNoCharacter(SDL_Keycode key) {
  switch (key) {
    case SDLK_UP: case SDLK_DOWN: case SDLK_LEFT: case SDLK_RIGHT:
    case SDLK_HOME: case SDLK_END: case SDLK_PAGEUP: case SDLK_PAGEDOWN:
    case SDLK_INSERT: case SDLK_DELETE:
      return true;
    default:
      return (key >= SDLK_F1 && key <= SDLK_F12) || (key >= SDLK_F13 && key <= SDLK_F24);
  }
}

// Without Num Lock the keypad's digits are the arrows, Home, End and the rest.
static bool IsKeypadMotion(const SDL_Keysym& key) {
  if (key.mod & KMOD_NUM) return false;
  return (key.sym >= SDLK_KP_1 && key.sym <= SDLK_KP_0) || key.sym == SDLK_KP_PERIOD;
}

static WindowEvent TranslateKey(const SDL_Keysym& key) {
  const bool alt = key.mod & KMOD_ALT, control = key.mod & KMOD_CTRL;
  switch (key.sym) {
    case SDLK_RETURN: case SDLK_KP_ENTER:
      return alt ? WindowEvent{EventFullScreen, 0} : WindowEvent{EventKey, KeyEnter};
    case SDLK_BACKSPACE: return {EventKey, KeyBackspace};
    case SDLK_ESCAPE: return {EventKey, KeyEscape};
    case SDLK_TAB: return {EventKey, KeyTab};
    default: break;
  }
  if (HasNoCharacter(key.sym) || IsKeypadMotion(key)) return {EventKey, KeyNoCharacter};
  // Alt and a character key gave no character on the PC (nor in a terminal, where
  // it comes as Escape and the character): its text that follows is dropped.
  if (alt && !control && !(key.mod & KMOD_MODE) && key.sym >= SDLK_SPACE && key.sym < SDLK_DELETE)
    return {EventAltKey, KeyNoCharacter};
  // Ctrl and a letter is that letter's control code, as in a terminal (Ctrl-C too, which the key intake makes a stop).
  if (control && !alt && key.sym >= SDLK_a && key.sym <= SDLK_z)
    return {EventKey, static_cast<uint8_t>(key.sym - SDLK_a + 1)};
  return {EventIgnored, 0};
}

WindowEvent TranslateEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT: return {EventClose, 0};
    case SDL_TEXTINPUT: return {EventText, 0};
    case SDL_KEYDOWN: return TranslateKey(event.key.keysym);
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE: return {EventClose, 0};
        case SDL_WINDOWEVENT_SIZE_CHANGED: return {EventRedraw, 0};
        case SDL_WINDOWEVENT_EXPOSED: case SDL_WINDOWEVENT_RESTORED: return {EventShow, 0};
        default: return {EventIgnored, 0};
      }
    default: return {EventIgnored, 0};
  }
}

void PushTypedText(const char* utf8) { KbTakeText(utf8); }
