#include "platform/window.h"

#include "platform/display_modes.h"

#include <SDL.h>

#include <atomic>

namespace plat {

namespace {
Window* g_main_window = nullptr;
std::atomic<int> g_cursor_count{0};

bool init_video() {
  if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  // The GL library stays loaded for the life of the process. SDL would
  // unload it with the last GL window, and the software driver, loaded anew
  // for the next one, leaks a little each time and refuses new contexts
  // after about a thousand loads.
  static const bool gl_loaded = SDL_GL_LoadLibrary(nullptr) == 0;
  (void)gl_loaded;
  return true;
}
}  // namespace

Window* main_window() { return g_main_window; }
void set_main_window(Window* w) { g_main_window = w; }

int show_cursor(bool show) {
  int count = show ? ++g_cursor_count : --g_cursor_count;
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(count >= 0 ? SDL_ENABLE : SDL_DISABLE);
  return count;
}

Window* create_window(const char* title, int width, int height, bool visible) {
  if (!init_video()) return nullptr;
  // The device asks for a compatibility context: translated shaders use the
  // built-in varyings.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  Uint32 flags = SDL_WINDOW_OPENGL | (visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN);
  SDL_Window* sdl =
      SDL_CreateWindow(title ? title : "", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
  if (!sdl) return nullptr;
  Window* w = new Window;
  w->sdl = sdl;
  w->owned = true;
  return w;
}

void destroy_window(Window* w) {
  if (!w) return;
  if (g_main_window == w) g_main_window = nullptr;
  if (w->sdl) SDL_DestroyWindow(w->sdl);
  w->sdl = nullptr;
  if (w->owned) delete w;
}

bool window_client_size(Window* w, int* width, int* height) {
  if (!w || !w->sdl) return false;
  SDL_GetWindowSize(w->sdl, width, height);
  return true;
}

void set_window_client_rect(Window* w, int x, int y, int width, int height) {
  if (!w || !w->sdl) return;
  SDL_SetWindowSize(w->sdl, width, height);
  SDL_SetWindowPosition(w->sdl, x, y);
}

bool set_window_fullscreen(Window* w, bool fullscreen, int width, int height, int refresh) {
  if (!w || !w->sdl) return false;
  if (fullscreen) {
    int display = SDL_GetWindowDisplayIndex(w->sdl);
    if (display < 0) display = 0;
    // Full screen starts at the display's origin, wherever the window was.
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(display, &bounds) == 0) SDL_SetWindowPosition(w->sdl, bounds.x, bounds.y);
    if (!display_lists_size(display, width, height) && bounds.w > 0 && bounds.h > 0) {
      // A size the display does not list: the display keeps its own mode
      // and the picture is shown scaled, its shape kept. The window covers
      // the display without a frame first, so that it does so also where
      // no window manager answers the request for full screen.
      SDL_SetWindowBordered(w->sdl, SDL_FALSE);
      SDL_SetWindowSize(w->sdl, bounds.w, bounds.h);
      return SDL_SetWindowFullscreen(w->sdl, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
    }
    SDL_SetWindowSize(w->sdl, width, height);
    SDL_DisplayMode mode{};
    mode.w = width;
    mode.h = height;
    mode.refresh_rate = refresh;
    SDL_DisplayMode closest{};
    if (SDL_GetClosestDisplayMode(display, &mode, &closest)) SDL_SetWindowDisplayMode(w->sdl, &closest);
    return SDL_SetWindowFullscreen(w->sdl, SDL_WINDOW_FULLSCREEN) == 0;
  }
  bool ok = SDL_SetWindowFullscreen(w->sdl, 0) == 0;
  SDL_SetWindowBordered(w->sdl, SDL_TRUE);
  SDL_SetWindowSize(w->sdl, width, height);
  return ok;
}

bool desktop_size(int* width, int* height) {
  if (!init_video()) return false;
  SDL_DisplayMode m;
  if (SDL_GetDesktopDisplayMode(0, &m) != 0) return false;
  *width = m.w;
  *height = m.h;
  return true;
}

}  // namespace plat
