#pragma once
// View2D: everything flat on the screen. Each drawing call of a frame
// appends vertices, primitives and (when the state changes) a material to
// one batch mesh; render draws the whole batch in one pass over what is on
// the screen and empties it. Nothing is drawn at the moment of a call and
// nothing persists from one frame to the next.
//
// Screen coordinates are pixels of the current screen layout, origin at
// the top left, y downwards; rectangles (x1, y1, x2, y2) are inclusive. A
// vertex at (x - W/2, y - H/2, 0) lands on pixel (x, y): the view looks
// down on its batch with an orthographic camera of one unit a pixel.
//
// The view keeps its own orthographic camera, viewport and batch mesh; the
// 3D view and scene code of the engine will take these over. Actors put
// into the view are drawn through the ui actor seam.
//
// The global `view_2d` serves the whole interface; the screen effects own
// further instances. Main thread only.
#include "gfx/color_rgba.h"
#include "gfx/matrix4.h"
#include "platform/types.h"

class Actor;
class BmpRes;
class Plane;
class Texture;
class VgaBuf;
struct PlaneMaterial;

class View2D {
 public:
  // Batch limits: what the device's dynamic buffers take in one draw.
  static constexpr i32 kMaxVertices = 12288;
  static constexpr i32 kMaxPrimitives = 5461;
  static constexpr i32 kVertexSpare = 31;
  static constexpr i32 kPrimitiveSpare = 7;
  static constexpr u32 kBatchKind = 8;
  static constexpr u8 kVertexFormat = 4;

  // Material words of 2D primitives.
  static constexpr u32 kEffect2D = 0x10000;
  static constexpr u32 kBlendAlpha = 3;
  static constexpr u32 kPass2D = 2;

  // The camera: looking straight down from near + 2 above the batch.
  static constexpr float kNear = 1.0f;
  static constexpr float kFarOrthographic = 16385.0f;

  View2D() = default;
  ~View2D() { deinit(); }
  View2D(const View2D&) = delete;
  View2D& operator=(const View2D&) = delete;

  // At engine start and after every display-mode change: camera, viewport
  // over the whole screen of the current layout, and an empty batch with
  // the bounds of that screen. Always 1.
  bool init();
  // At engine stop and before a display-mode change. Always 1.
  int deinit();
  // A batch, surfaces, a viewport inside them and a usable device.
  bool can_render() const;
  // Draws the batch (and the actors put into the view) and empties it.
  int render();
  int clear_batch();

  // ---- primitives: 1 when added, 0 when nothing was added ----
  int put_point(i16 x, i16 y, ColorRGBA colour);
  int put_line(i16 x1, i16 y1, i16 x2, i16 y2, ColorRGBA colour1, ColorRGBA colour2);
  int put_triangle(i16 x1, i16 y1, i16 x2, i16 y2, i16 x3, i16 y3, ColorRGBA colour1, ColorRGBA colour2,
                   ColorRGBA colour3);
  // colour_mode and alpha_mode: 0 texture, 1 vertex colour, 2 both
  // multiplied, 3 and 4 that times 2 and 4. filter: 0 point, 1 linear, 2
  // the device default. A source texel rectangle of -1s is the whole
  // texture; rotation turns the texture a quarter turn on the quad per
  // step; an angle above 0 turns the quad about its centre.
  int put_quad(i16 x1, i16 y1, i16 x2, i16 y2, ColorRGBA colour, Texture* texture = nullptr, i16 colour_mode = 0,
               i16 alpha_mode = 0, i16 filter = 0, i16 sx1 = -1, i16 sy1 = -1, i16 sx2 = -1, i16 sy2 = -1,
               i16 rotation = 0, i16 blend_mode = 3, float angle = 0);
  int put_quad_blend(i16 x1, i16 y1, i16 x2, i16 y2, u32 ignored, ColorRGBA colour, Texture* texture, i16 blend_mode,
                     i16 colour_mode = 0, i16 alpha_mode = 0, i16 filter = 0, i16 sx1 = -1, i16 sy1 = -1, i16 sx2 = -1,
                     i16 sy2 = -1, i16 rotation = 0, float angle = 0);
  int put_outline(i16 x1, i16 y1, i16 x2, i16 y2, ColorRGBA colour, i16 thickness, Texture* texture = nullptr,
                  i16 colour_mode = 0, i16 alpha_mode = 0, i16 filter = 0, i16 sx1 = -1, i16 sy1 = -1, i16 sx2 = -1,
                  i16 sy2 = -1, i16 rotation = 0, float angle = 0);
  // The far corner (x2, y2) of -1 gives the source's own size.
  int put_texture(i16 x, i16 y, Texture* texture, ColorRGBA colour, i16 colour_mode = 0, i16 alpha_mode = 0,
                  i16 filter = 0, i16 sx1 = -1, i16 sy1 = -1, i16 sx2 = -1, i16 sy2 = -1, i16 rotation = 0, i16 x2 = -1,
                  i16 y2 = -1, float angle = 0);
  // An image of a set by name; ox1 .. oy2 are texel offsets inside the
  // image (-1: its edge). The image's texture must already be held by the
  // texture manager and loaded.
  int put_bitmap(i16 x, i16 y, const char* name, const BmpRes* set, ColorRGBA colour, i16 colour_mode = 0,
                 i16 alpha_mode = 0, i16 filter = 0, i16 ox1 = -1, i16 oy1 = -1, i16 ox2 = -1, i16 oy2 = -1,
                 i16 rotation = 0, i16 x2 = -1, i16 y2 = -1, float angle = 0);
  // put_bitmap with the destination mapped from the 640 x 480 design.
  int put_bitmap_scaled(i16 x, i16 y, const char* name, const BmpRes* set, ColorRGBA colour, i16 colour_mode = 0,
                        i16 alpha_mode = 0, i16 filter = 0, i16 ox1 = -1, i16 oy1 = -1, i16 ox2 = -1, i16 oy2 = -1,
                        i16 rotation = 0, i16 x2 = -1, i16 y2 = -1, float angle = 0);
  // The nine images base0 .. base8 (corners 0, 2, 6, 8; edges 1, 3, 5, 7;
  // centre 4) over the rectangle; the number of pieces drawn.
  int put_frame(i16 x1, i16 y1, i16 x2, i16 y2, const char* base, const BmpRes* set, ColorRGBA colour,
                i16 colour_mode = 0, i16 alpha_mode = 0, i16 filter = 0, float angle = 0);

  // ---- animated bitmaps; times in milliseconds of Misc::get_time ----
  int put_bitmap_fade_in(u32 start, u32 duration, i16 x, i16 y, const char* name, const BmpRes* set, ColorRGBA colour,
                         i16 colour_mode, i16 alpha_mode, i16 filter, i16 ox1, i16 oy1, i16 ox2, i16 oy2, i16 rotation,
                         i16 x2, i16 y2, u8 as_frame = 0, float angle = 0);
  int put_bitmap_fade_out(u32 start, u32 duration, i16 x, i16 y, const char* name, const BmpRes* set, ColorRGBA colour,
                          i16 colour_mode, i16 alpha_mode, i16 filter, i16 ox1, i16 oy1, i16 ox2, i16 oy2, i16 rotation,
                          i16 x2, i16 y2, u8 as_frame = 0, float angle = 0);
  int put_bitmap_moving(u32 start, u32 duration, i16 from_x, i16 from_y, i16 to_x, i16 to_y, const char* name,
                        const BmpRes* set, ColorRGBA colour, i16 colour_mode = 0, i16 alpha_mode = 0, i16 filter = 0,
                        i16 ox1 = -1, i16 oy1 = -1, i16 ox2 = -1, i16 oy2 = -1, i16 rotation = 0, i16 x2 = -1,
                        i16 y2 = -1, float angle = 0);
  int put_bitmap_stretching(u32 start, u32 duration, i16 from_x2, i16 to_x2, i16 x, i16 y, const char* name,
                            const BmpRes* set, ColorRGBA colour, i16 colour_mode = 0, i16 alpha_mode = 0,
                            i16 filter = 0, i16 ox1 = -1, i16 oy1 = -1, i16 ox2 = -1, i16 oy2 = -1, i16 rotation = 0,
                            i16 ignored1 = 0, i16 ignored2 = 0, float angle = 0);

  // ---- screen scaling from the 640 x 480 design; all return 1 ----
  static int scale_rect(i16 x1, i16 y1, i16 x2, i16 y2, float* fx, float* fy, i16* ox1, i16* oy1, i16* ox2, i16* oy2);
  static int scale_rect_by(i16 x1, i16 y1, i16 x2, i16 y2, float fx, float fy, i16* ox1, i16* oy1, i16* ox2, i16* oy2);
  static int scale_triangle(i16 x1, i16 y1, i16 x2, i16 y2, i16 x3, i16 y3, float* fx, float* fy, i16* ox1, i16* oy1,
                            i16* ox2, i16* oy2, i16* ox3, i16* oy3);
  // From a layout designed for mode 0, 1 or 2 (640 x 480, 800 x 600,
  // 1024 x 768); another design mode leaves the rectangle unchanged.
  static int rescale_rect_from_mode(i16 x1, i16 y1, i16 x2, i16 y2, i8 design_mode, i16* ox1, i16* oy1, i16* ox2,
                                    i16* oy2);
  static int scale_rect_centred(i16 x1, i16 y1, i16 x2, i16 y2, float* fx, float* fy, i16* ox1, i16* oy1, i16* ox2,
                                i16* oy2);

  // ---- actors ----
  // Places the actor at the screen point (in the view's middle depth) with
  // its scale and angles and adds it to the view until the batch is
  // emptied. Always 1.
  int put_actor(i16 x, i16 y, u32 ignored, Actor** actor, float angle1, float angle2, float angle3, float scale);
  i32 actor_count() const { return actor_count_; }
  Actor* actor(i32 i) const { return i >= 0 && i < actor_count_ ? actors_[i] : nullptr; }

  // Quarter turns taken modulo 4 into 0..3, negative ones too.
  static int quarter_turns(i32 rotation) { return ((rotation % 4) + 4) % 4; }

  // ---- the view ----
  Plane* batch() const { return batch_; }
  // The matrices the device is given (brought up to date first).
  const Matrix4& get_d3d_view_matrix();
  const Matrix4& get_d3d_projection_matrix();
  float middle_depth() const { return kFarOrthographic / 2; }

  VgaBuf* colour_surface = nullptr;
  VgaBuf* depth_surface = nullptr;
  i32 x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  i32 width = 0, height = 0;
  u8 rendering = 0;

 private:
  // The material of the next primitive: the last one when it is equal,
  // else a new one; its index.
  u16 material_index(const PlaneMaterial& m);
  bool room_for(i32 vertices, i32 primitives) const;
  void update_matrices();
  void draw_batch();
  void draw_actors(i32 pass);

  Plane* batch_ = nullptr;
  Actor** actors_ = nullptr;  // in place of the batch sector's actor list
  i32 actor_count_ = 0;
  i32 actor_capacity_ = 0;
  u8 dirty_ = 1;
  Matrix4 d3d_view_ = identity_matrix;
  Matrix4 d3d_projection_ = identity_matrix;
};

extern View2D view_2d;
