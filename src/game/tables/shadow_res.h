#pragma once
// Table SHADOW (global `shadow_res`): rectangles of the fake-shadow texture
// "FakeShadow", by kind (1 round 'r', 2 'c', 3 others) and proportion, and
// the quads that lay them on the ground under things without a shadow map.
#include "gfx/color_rgba.h"
#include "gfx/vector3.h"
#include "game/tables/table_records.h"

class Plane;

struct ShadowInfo {
  i16 id;
  char code[9];
  char name[33];
  i16 left, top, right, bottom;  // texels of the shadow texture
  i16 number;
  i16 width, depth;  // the size of shadow the rectangle suits
  u8 kind;           // from the code's last letter: 'c' 2, 'r' 1, others 3
};

struct ShadowUv {
  float ua, va, ub, vb;
};

// Anything that can hold a fake-shadow mesh; it owns the mesh it is given.
class ShadowHolder {
 public:
  virtual Plane* shadow_plane() = 0;
  virtual void attach_shadow_plane(Plane* plane) = 0;

 protected:
  ~ShadowHolder() = default;
};

class ShadowRes : public TableRecords<ShadowInfo> {
 public:
  static constexpr const char* kTable = "SHADOW";
  static constexpr const char* kTexture = "FakeShadow";
  // The material of the shadow quads.
  static constexpr u32 kPass = 2;
  static constexpr u32 kBlendMode = 29;
  static constexpr u32 kFilterPreset = 0;
  // The render bits of the material's render mode.
  static constexpr u32 kRenderBits = 0x20;
  static constexpr u32 kRenderMask = 0xF0;

  ShadowRes() : TableRecords("ShadowRes") {}
  ~ShadowRes() { deinit(); }

  // Reloads when called again.
  void init();
  void deinit();
  // By code without regard to case; 0 when none.
  i16 search(const char* code) const;
  // The record's rectangle in texture coordinates for a texture of that
  // size; an axis of size 0 spans 0 to 1.
  static ShadowUv uv_of(const ShadowInfo& record, u32 texture_width, u32 texture_height);
  // Of the records of a kind, the one whose width ÷ depth is nearest the
  // asked one (from the last down; the first exact one at once, of equal
  // ones the higher id); 0 when none. Records of depth 0 never match, and
  // an asked size of 0 answers 0.
  i16 best_match(i32 width, i32 depth, i32 kind) const;
  // Appends a quad between the corners (on corner A's height) to the
  // holder's shadow mesh, made on first use, textured with the record's
  // rectangle of "FakeShadow". A colour whose alpha is below the SHADOW
  // minAlpha constant adds nothing. `material_flags` becomes the flags
  // word of the mesh's material. The distance does not change the quad.
  void make_fake_shadow(ShadowHolder& holder, float distance, i32 shadow_id, const Vector3& corner_a,
                        const Vector3& corner_b, ColorRGBA colour, u32 material_flags);

  // The SHADOW constants, read on first use.
  float max_dist() const { return max_dist_; }
  float min_dist() const { return min_dist_; }
  i32 min_alpha() const { return min_alpha_; }

 private:
  void read_constants();

  u8 constants_read_ = 0;
  float max_dist_ = 0;
  float min_dist_ = 0;
  i32 min_alpha_ = 0;
};

extern ShadowRes shadow_res;
