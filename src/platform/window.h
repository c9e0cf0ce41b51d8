#pragma once
// The game window as the rest of the platform layer sees it.
struct SDL_Window;

namespace plat {

struct Window {
  SDL_Window* sdl = nullptr;
};

// The window that owns message boxes; null before the game window exists.
Window* main_window();
void set_main_window(Window* w);

inline SDL_Window* sdl_window_of(Window* w) { return w ? w->sdl : nullptr; }

// Show or hide the system cursor with the original platform's display count:
// each show adds one, each hide takes one, and the cursor shows while the
// count is at least 0. Returns the new count.
int show_cursor(bool show);

}  // namespace plat
