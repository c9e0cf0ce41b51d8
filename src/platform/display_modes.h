#pragma once
// What the display offers: its modes and its desktop mode, from the system
// or, for tests, from a source put in its place. The game's own sizes that
// the display does not list are offered too and shown scaled (see
// picture_rect); a display below the smallest of them cannot run the game.
#include <functional>
#include <vector>

#include "platform/types.h"

namespace plat {

struct DisplayModeEntry {
  int width = 0, height = 0, refresh = 0;
  int bits = 32;  // bits a pixel
};

struct DisplayModeSource {
  std::function<std::vector<DisplayModeEntry>(int display)> modes;
  std::function<bool(int display, DisplayModeEntry& out)> desktop;
};

// Puts a source in the system's place; an empty one puts the system back.
void set_display_mode_source(DisplayModeSource source);
std::vector<DisplayModeEntry> listed_display_modes(int display);
bool desktop_display_mode(int display, DisplayModeEntry& out);

// The sizes the game runs at; offered whether the display lists them or not.
inline constexpr int kGameSizes[][2] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 960}, {1280, 1024}, {1600, 1200}};
// Whether the display lists the size itself (a real mode change).
bool display_lists_size(int display, int width, int height);
// Whether the display is large enough for the smallest game size.
bool display_large_enough(int display);

// Where a picture of width x height stands in an area of area_w x area_h:
// as large as fits with its shape kept, centred (black bars beside or
// above and below).
void fit_picture(int width, int height, int area_w, int area_h, int& x, int& y, int& w, int& h);

}  // namespace plat
