#pragma once
// ScreenFilter: draws the finished picture of a view a second time through
// a full-screen pixel shader. It copies the back buffer into a texture and
// draws that texture back over the viewport as one quad whose view carries
// the filter's feature bits (0x20000 the past mood, 0x40000 black and
// white), from which the pixel-shader set picks the shader. A view owns at
// most one; the game never makes one.
#include "platform/types.h"

class DynamicTexture;
class Plane;
class View2D;

class ScreenFilter {
 public:
  static constexpr u32 kPastMood = 0x20000;
  static constexpr u32 kBlackWhite = 0x40000;

  ScreenFilter() = default;
  ~ScreenFilter() { shutdown(); }
  ScreenFilter(const ScreenFilter&) = delete;
  ScreenFilter& operator=(const ScreenFilter&) = delete;

  // Builds for a picture of w x h pixels; nothing when ready.
  void init(i32 w, i32 h);
  void shutdown();
  // The feature bits of the quad's view (0: off).
  void set_mode(u32 bits);
  bool is_active() const { return ready == 1 && mode != 0; }
  // Copies the back buffer and draws it back through the filter's shader.
  void draw();
  void end_draw() {}

  // The copy texture is square, of the larger side, so that the whole
  // picture fits also when it is taller than wide.
  void create_texture(i32 w, i32 h);
  void release_texture();
  // Takes a reference to the texture and puts it on stages 0 to 3 of the
  // quad.
  void set_texture(DynamicTexture* t);
  void clear_texture();
  // A second texture of the same kind; nothing draws with it.
  void create_second_texture(i32 w, i32 h);
  void release_second_texture();
  void set_second_texture(DynamicTexture* t);
  void clear_second_texture();

  u8 ready = 0;
  u32 mode = 0;
  View2D* view = nullptr;
  Plane* quad = nullptr;
  DynamicTexture* texture = nullptr;
  DynamicTexture* second_texture = nullptr;
  i32 width = -1, height = -1;
  i32 second_width = -1, second_height = -1;
};
