#pragma once
// WaterSurface: a flat rectangle of water in the city. A grid mesh of
// 512-unit cells at the water's height, whose material follows the water
// settings (detail 0 to 3, reflections on or off); a reflection texture
// shared with the other water at its height; up to two particle emitters;
// and a see-through window: around the point the city camera looks at, the
// water's vertex alpha falls so that it is more transparent there.
//
// The mesh belongs to the scene sector it is handed to; the surface keeps a
// pointer to it.
#include "gfx/vector3.h"
#include "platform/types.h"

class Plane;
class SceneSector;
class Texture;

class WaterSurface {
 public:
  static constexpr float kCell = 512.0f;
  static constexpr float kWindowReach = 4000.0f;
  static constexpr float kWindowInner = 1000.0f;
  static constexpr i32 kMaxEmitters = 2;
  static constexpr i32 kNameSize = 64;
  static constexpr u32 kEffectWord = 0x1000000;
  static constexpr u32 kBlendWater = 10;
  static constexpr u32 kBlendReflective = 15;
  static constexpr u32 kWaterPass = 2;
  static constexpr u32 kRasterWater = 0x100;
  static constexpr u32 kCubeEffectWord = 14;
  static constexpr u32 kPlainReflectionWord = 0x20010;
  static constexpr u32 kMeshKind = 3;

  // The grid of the mesh: columns and rows of vertices, their spacing and
  // the cell size that made them.
  struct Grid {
    i32 cols = 2, rows = 2;
    float dx = 0, dy = 0;
  };

  WaterSurface() = default;
  ~WaterSurface() { reset(); }
  WaterSurface(const WaterSurface&) = delete;
  WaterSurface& operator=(const WaterSurface&) = delete;

  void init(float x1, float y1, float z1, float x2, float y2, float z2, SceneSector* to_sector, float offset_x,
            float offset_y, u8 flag, const char* env_name, const char* bump_name, i32 tile_u_units, i32 tile_v_units,
            u32 value);
  // Name + ".TXT" from the particle library; at most two.
  void add_emitter(const char* name);
  // The material and colours again, for changed water settings.
  void refresh();
  // The see-through window, once a frame.
  void update();
  void release_reflection();
  void detach();
  void reset();
  // Takes four values and does nothing; kept for the callers that pass them.
  void set_window_values(float, float, float, float) {}

  void create_plane();
  void setup_material();
  void build_mesh();
  void set_vertex_colours();

  Grid grid() const;
  // The base alpha of the window for the current water settings.
  static u8 window_alpha();
  // A vertex's alpha at squared distance d2 from the window's centre with
  // the window radius r and base alpha a.
  static u8 alpha_at(float d2, float r, u8 a);

  // ---- fields ----
  u8 creator_flag = 0;
  u8 active = 0;
  u32 creator_value = 0;
  u32 emitters[kMaxEmitters] = {};
  u32 emitter_count = 0;
  void* owner = nullptr;
  char env_texture[kNameSize] = {};
  char bump_effect[kNameSize] = {};
  i32 tile_u = 0, tile_v = 0;
  SceneSector* sector = nullptr;
  i32 material = -1;
  Texture* reflection = nullptr;
  // One reference is taken per reflection stage set up; as many are given
  // back.
  i32 reflection_refs = 0;
  u8 window_active = 0;
  Vector3 window_centre{0, 0, 0};
  Vector3 offset{0, 0, 0};
  Vector3 box_min{0, 0, 0}, box_max{0, 0, 0};
  i32 record = 0;
  Plane* plane = nullptr;  // the sector's
  float cell = kCell;      // grows for a surface too large for 65,535 vertices

 private:
  // The vertex range [i0, i1) x [j0, j1) of the window around (x, y).
  void window_range(float x, float y, const Grid& g, i32& i0, i32& i1, i32& j0, i32& j1) const;
  void set_window_alpha(const Vector3& centre, float radius, u8 base, bool restore);
  void plain_water();
  bool reflective_stages(i32 effect);
};
