// The window-system suite meets the SDL binding on a real X display: the user's
// requests are SDL's window events, keys are real ones sent with xdotool, and
// places are what SDL says of the SDL window.
#include "conformance/window_binding.h"

#include <SDL.h>

#include "sdl_display.h"
#include "window/sdl/sdl_host.h"
#include "window/sdl/sdl_window.h"

bool StartWindowBinding(WindowBinding* binding, std::string* whyNot) {
  if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    *whyNot = std::string("no display for SDL: ") + SDL_GetError();
    return false;
  }
  *binding = WindowBinding{WindowBindingKind::Sdl, SdlHostWindows()};
  return true;
}

void StopWindowBinding() {}

void WaitForTheSystem(int32_t milliseconds) {
  SDL_Delay(static_cast<Uint32>(milliseconds));
}

void PostCloseRequest(WindowHandle window) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.event = SDL_WINDOWEVENT_CLOSE;
  event.window.windowID = SDL_GetWindowID(SdlWindowOf(window));
  SDL_PushEvent(&event);
}

bool PressTab(WindowHandle window, std::string* whyNot) {
  if (SDL_GetKeyboardFocus() != SdlWindowOf(window)) {
    *whyNot = "the window does not have the keyboard";
    return false;
  }
  if (!Xdotool("key Tab")) {
    *whyNot = "xdotool could not send the key";
    return false;
  }
  return true;
}

bool GetPlaceOnDisplay(WindowHandle window, WindowRect* rect) {
  SDL_Window* sdl = SdlWindowOf(window);
  if (!sdl) return false;
  int x = 0, y = 0, width = 0, height = 0;
  SDL_GetWindowPosition(sdl, &x, &y);
  SDL_GetWindowSizeInPixels(sdl, &width, &height);
  *rect = WindowRect{x, y, x + width, y + height};
  return true;
}

bool IsOnTop(WindowHandle window) {
  SDL_Window* sdl = SdlWindowOf(window);
  return sdl && (SDL_GetWindowFlags(sdl) & SDL_WINDOW_ALWAYS_ON_TOP);
}
