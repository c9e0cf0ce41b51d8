#pragma once
// The screen of the 2D benchmarks: the device in a 640 x 480 window on SDL's
// offscreen driver (or another size with its screen mode), the screen
// surfaces over its back buffer and depth surface, the layout of the mode,
// and textures destroyed with their last reference.
#include <cstdlib>

#include "core/screen_mode.h"
#include "app/vga_buf.h"
#include "gfx/sys3d.h"
#include "gfx/texture_manager.h"
#include "gfx/video_config.h"
#include "scene/gfx_scene_link.h"

inline bool start_headless_screen(i32 width = 640, i32 height = 480, int mode = 0) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  install_gfx_scene_seam(gfx_scene_link);
  video_config.set_defaults();
  video_config.windowed = 1;
  video_config.width = width;
  video_config.height = height;
  if (sys3d.init() != 1) return false;
  back_buffer.attach(sys3d.back_buffer);
  depth_buffer.attach(sys3d.depth_surface);
  set_screen_mode(mode);
  texture_manager.parking = 0;
  return true;
}
