#pragma once
// A 640 x 480 view of a scene on the started headless device, drawn by the
// scene's own frame, and the pixels it leaves in the back buffer.
#include <cstring>

#include "app/vga_buf.h"
#include "core/camera3d.h"
#include "gfx/sys3d.h"
#include "scene/view3d.h"
#include "support/back_buffer_pixel.h"

namespace citytest {

class PictureView {
 public:
  // Clears to `clear` (ARGB) before each frame.
  void start(Scene& scene, D3DCOLOR clear) {
    started_ = true;
    colour_.attach(sys3d.back_buffer);
    depth_.attach(sys3d.depth_surface);
    view.init();
    view.set_viewport(&colour_, &depth_, 0, 0, 639, 479);
    view.set_projection(1, 5000, 5000);
    view.set_clear(1, 1, clear);
    view.set_scene(&scene);
  }
  void stop() {
    if (!started_) return;
    started_ = false;
    view.deinit();
    colour_.release();
    depth_.release();
  }
  // The frame's colour at (x, y) as 0xRRGGBB; 0 outside.
  static u32 pixel(i32 x, i32 y) { return x > 639 || y > 479 ? 0 : kvtest::back_buffer_pixel(x, y); }
  static int channel(u32 rgb, int shift) { return int(rgb >> shift & 0xFF); }
  // Starts again on `scene` cleared to blue and answers the frame's colour
  // at a ground point seen from 400 units above; 0 when it is off the frame.
  u32 from_above(Scene& scene, float x, float y) {
    stop();
    start(scene, 0xFF0000FFu);
    Camera3D c;
    c.x = x, c.y = y;
    c.v_dir = 1.5f;
    c.dist = 400;
    view.set_camera(&c);
    view.render(1);
    i32 px = -1, py = -1;
    float depth = 0;
    const D3DVECTOR at{x, y, 0};
    return view.project_point(at, &px, &py, &depth) ? pixel(px, py) : 0;
  }

  View3D view;

 private:
  VgaBuf colour_, depth_;
  bool started_ = false;
};

}  // namespace citytest
