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
// A View2D is a View3D with a private scene of one sector whose mesh is the
// batch; actors put into the view stand in that sector until the batch is
// emptied, and View3D::render draws the whole of it.
//
// The global `view_2d` serves the whole interface; the screen effects own
// further instances. Main thread only.
#include "gfx/color_rgba.h"
#include "platform/types.h"
#include "scene/view3d.h"

class Actor;
class BmpRes;
class Plane;
class SceneSector;
class Texture;
struct PlaneMaterial;

class View2D : public View3D {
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
  static constexpr i32 kBatchSector = 1;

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
  // The 3D view's readiness: scene, surfaces, viewport and device.
  bool can_render() const { return is_ready(); }
  // Draws the batch (and the actors put into the view) and empties it.
  int render();
  // Empties the batch and takes every actor out of the view.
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
  // A mesh of the batch's vertex format laid out in pixels (y downwards)
  // with its own materials, its vertex (0, 0) at the screen point (x, y) of
  // the view's viewport. A mesh with its colour switch on tints its
  // materials by its colour, which reaches the stages in a tinted view.
  int put_mesh(const Plane& mesh, i16 x, i16 y);
  // Whether the batch's material tints reach the stages as the texture
  // factor; off in a new view.
  void set_tinted(bool on);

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
  // Places the actor at the screen point (in the middle depth of the
  // batch sector) with its scale and angles and adds it to that sector
  // until the batch is emptied. 0 without an actor or before init.
  int put_actor(i16 x, i16 y, u32 ignored, Actor** actor, float angle1, float angle2, float angle3, float scale);
  i32 actor_count() const;
  // In the order they were put; null outside.
  Actor* actor(i32 i) const;

  // Quarter turns taken modulo 4 into 0..3, negative ones too.
  static int quarter_turns(i32 rotation) { return ((rotation % 4) + 4) % 4; }

  // ---- the private scene ----
  Scene* get_batch_scene() const { return batch_scene; }
  SceneSector* batch_sector() const;
  // The sector's mesh; null before the first init.
  Plane* batch() const;

 private:
  // The material of the next primitive: the last one when it is equal,
  // else a new one; its index.
  u16 material_index(Plane& batch, const PlaneMaterial& m);
  // The batch when it takes that many more, else null.
  Plane* room_for(i32 vertices, i32 primitives) const;

  Scene* batch_scene = nullptr;  // owned
};

extern View2D view_2d;
