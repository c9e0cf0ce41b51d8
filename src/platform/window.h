#pragma once
// The game window as the rest of the platform layer sees it.
struct SDL_Window;

namespace plat {

struct Window {
  SDL_Window* sdl = nullptr;
  void* gl_context = nullptr;  // the graphics device's context, while it exists
  bool owned = false;          // made by create_window (destroy_window frees it)
  // Where the last presented picture stood in the drawable area of
  // area_w x area_h pixels; all 0 until one is presented.
  struct {
    int x = 0, y = 0, w = 0, h = 0, area_w = 0, area_h = 0;
  } picture;
};

// The window that owns message boxes; null before the game window exists.
Window* main_window();
void set_main_window(Window* w);

inline SDL_Window* sdl_window_of(Window* w) { return w ? w->sdl : nullptr; }

// Show or hide the system cursor with the original platform's display count:
// each show adds one, each hide takes one, and the cursor shows while the
// count is at least 0. Returns the new count.
int show_cursor(bool show);

// A window that can hold the graphics device's GL context; null when no
// display can be opened. Without a display server the offscreen video driver
// serves (tests, CI).
Window* create_window(const char* title, int width, int height, bool visible);
void destroy_window(Window* w);
// Client area size in pixels; false without a window.
bool window_client_size(Window* w, int* width, int* height);
// Places the client area (windowed mode).
void set_window_client_rect(Window* w, int x, int y, int width, int height);
// Switches between full screen at the given mode and windowed.
bool set_window_fullscreen(Window* w, bool fullscreen, int width, int height, int refresh);
// The desktop size of the first display; false without video.
bool desktop_size(int* width, int* height);

}  // namespace plat
