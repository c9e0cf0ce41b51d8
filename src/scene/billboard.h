#pragma once
// Billboard: a textured quad that turns toward the camera, placed at a world
// position, with an optional pull toward the camera and an optional share of
// the camera's movement. The light system places the sun and the moon as
// billboards of kind 2 (drawn with the sky); the views use other kinds.
//
// An actor of definition mode 1 owns a billboard as its anchor (its bounds
// follow the billboard's position).
#include "gfx/vector3.h"
#include "mesh/actor_owner.h"
#include "platform/types.h"

class Plane;
class View3D;

class Billboard : public ActorAnchor {
 public:
  static constexpr u32 kSkyKind = 2;

  // The four words stored into the quad's material.
  struct MaterialWords {
    u32 blend_mode = 0;
    u32 effect = 1;
    u32 pass = 1;
    u32 raster_flags = 0;
  };

  Billboard() = default;
  ~Billboard() override { release(0); }
  Billboard(const Billboard&) = delete;
  Billboard& operator=(const Billboard&) = delete;

  // Builds the quad (vertex format 4, two triangles, one material with the
  // texture in stage 0); nothing when already created. `color` is a device
  // colour (blue in the low byte); the plane's kind is 6 or 5.
  void create(const Vector3& at, float new_width, float new_height, const char* texture_name, u32 new_mode, u32 color,
              u8 kind6, float new_pull, float follow_x, float follow_y, float follow_z, const MaterialWords& words);
  // Frees the quad unless `keep_plane` (another owner has it).
  void release(u8 keep_plane);

  void set_position(const Vector3& p) { position = p; }
  void set_width(float w) { width = w; }
  void set_height(float h) { height = h; }
  float get_width() const { return width; }
  float get_height() const { return height; }
  float half_width() const { return width * 0.5f; }
  float half_height() const { return height * 0.5f; }
  Plane* get_plane() const { return plane; }
  bool is_created() const { return created != 0; }

  // The four vertex colours (device colour) and the first one back.
  void set_color(u32 color);
  u32 color() const;

  // Turns and places the quad for the view: the world matrix of the
  // quad's root node.
  void update_matrix(View3D& view);
  Vector3 sphere_center(View3D& view) const;
  float sphere_radius() const { return (width > height ? width : height) * 0.5f; }

  // ActorAnchor
  Vector3 anchor_position() const override { return position; }
  // The owning actor's definition holds the plane by then.
  void release_anchor() override { release(1); }

  // ---- fields ----
  u8 created = 0;
  u32 kind = 0;
  Plane* plane = nullptr;
  Vector3 position{0, 0, 0};
  float width = 0, height = 0;
  u32 mode = 0;
  float pull = 0;
  Vector3 follow{0, 0, 0};
};
