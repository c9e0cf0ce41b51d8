#include "platform/system_cursor.h"

#include <SDL.h>

#include <atomic>
#include <cstring>

namespace plat {

namespace {
std::atomic<int> g_x{0}, g_y{0};

// A driver that moves a pointer the player sees.
bool real_pointer() {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
}
}  // namespace

void set_cursor_pos(int x, int y) {
  g_x = x;
  g_y = y;
  if (real_pointer()) SDL_WarpMouseGlobal(x, y);
}

void get_cursor_pos(int* x, int* y) {
  int px = g_x, py = g_y;
  SDL_Window* focus = real_pointer() ? SDL_GetMouseFocus() : nullptr;
  if (focus) {
    // Over a window, where its motion events put the pointer: the global
    // state of X11 is a cache that only raw device motion refreshes, so a
    // pointer moved any other way would be read where it was.
    int wx = 0, wy = 0;
    SDL_GetWindowPosition(focus, &wx, &wy);
    SDL_GetMouseState(&px, &py);
    px += wx;
    py += wy;
    g_x = px;
    g_y = py;
  } else if (real_pointer()) {
    SDL_GetGlobalMouseState(&px, &py);
    g_x = px;
    g_y = py;
  }
  if (x) *x = px;
  if (y) *y = py;
}

}  // namespace plat
