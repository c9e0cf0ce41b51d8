/*
 * Answers which modes a display has and places a picture inside an area. The two mode queries try
 * the installed source first and fall back to SDL for whichever function it leaves empty; the size
 * checks build on these queries, so they follow the source too.
 */
#include "platform/display_modes.h"

#include <SDL.h>

#include <algorithm>
#include <mutex>

namespace plat {

namespace {

std::mutex g_display_source_mutex;
DisplayModeSource g_display_source;

// Hands out a copy, so the source's functions run after the lock is released.
DisplayModeSource current_display_source() {
  std::lock_guard<std::mutex> lk(g_display_source_mutex);
  return g_display_source;
}

}  // namespace

void set_display_mode_source(DisplayModeSource source) {
  std::lock_guard<std::mutex> lk(g_display_source_mutex);
  g_display_source = std::move(source);
}

std::vector<DisplayModeEntry> listed_display_modes(int display) {
  if (const DisplayModeSource s = current_display_source(); s.modes) return s.modes(display);
  std::vector<DisplayModeEntry> list;
  const int n = SDL_GetNumDisplayModes(display);
  for (int i = 0; i < n; ++i) {
    SDL_DisplayMode m;
    if (SDL_GetDisplayMode(display, i, &m) != 0 || m.w <= 0 || m.h <= 0) continue;
    list.push_back({m.w, m.h, m.refresh_rate, int(SDL_BITSPERPIXEL(m.format))});
  }
  return list;
}

bool desktop_display_mode(int display, DisplayModeEntry& out) {
  if (const DisplayModeSource s = current_display_source(); s.desktop) return s.desktop(display, out);
  SDL_DisplayMode m;
  if (SDL_GetDesktopDisplayMode(display, &m) != 0) return false;
  out = {m.w, m.h, m.refresh_rate, int(SDL_BITSPERPIXEL(m.format))};
  return true;
}

bool display_lists_size(int display, int width, int height) {
  for (const DisplayModeEntry& m : listed_display_modes(display))
    if (m.width == width && m.height == height) return true;
  return false;
}

bool display_large_enough(int display) {
  DisplayModeEntry desk;
  if (!desktop_display_mode(display, desk)) return false;
  return desk.width >= kGameSizes[0][0] && desk.height >= kGameSizes[0][1];
}

void fit_picture(int width, int height, int area_w, int area_h, int& x, int& y, int& w, int& h) {
  // Without a real shape there is nothing to keep, and the divisions below need nonzero sizes.
  if (width <= 0 || height <= 0 || area_w <= 0 || area_h <= 0) {
    x = y = 0, w = area_w, h = area_h;
    return;
  }
  // Integer arithmetic: the wider of the two shapes decides.
  if (i64(area_w) * height <= i64(area_h) * width) {
    w = area_w;
    h = int(i64(height) * area_w / width);
  } else {
    // A 640x480 picture in 1920x1080 comes here, as 1920 * 480 exceeds 1080 * 640: h is 1080, w is
    // 640 * 1080 / 480 = 1440, and x becomes 240.
    h = area_h;
    w = int(i64(width) * area_h / height);
  }
  x = (area_w - w) / 2;
  y = (area_h - h) / 2;
}

}  // namespace plat
