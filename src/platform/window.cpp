#include "platform/window.h"

#include <SDL.h>

#include <atomic>

namespace plat {

namespace {
Window* g_main_window = nullptr;
std::atomic<int> g_cursor_count{0};
}  // namespace

Window* main_window() { return g_main_window; }
void set_main_window(Window* w) { g_main_window = w; }

int show_cursor(bool show) {
  int count = show ? ++g_cursor_count : --g_cursor_count;
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(count >= 0 ? SDL_ENABLE : SDL_DISABLE);
  return count;
}

}  // namespace plat
