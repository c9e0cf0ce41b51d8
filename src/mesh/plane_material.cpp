/*
 * Keeps a material's settings together with the two things it owns: a counted reference per
 * texture stage and an optional block of start times. References are taken through set_texture,
 * which assign uses for each stage, and given back there or in release. The start-time block is
 * allocated on first use and copied by content, so no two materials made with assign share one.
 * init and load overwrite the pointers without giving anything back, so a material in use needs
 * release before either. The rest sets option bits, answers drawing questions and converts to the
 * device and stored forms.
 */
#include "mesh/plane_material.h"

#include <bit>
#include <cstring>

#include "core/err.h"
#include "core/mem.h"
#include "gfx/texture_manager.h"

namespace le {
// Colour fields are stored as their four bytes in memory order.
inline void put(u8* p, ColorRGBA c) { put(p, c.value()); }
inline void get(const u8* p, ColorRGBA& c) { c.set_value(u32_at(p)); }
}  // namespace le

// The five stage slots (36) and the start-time block (72) are pointers.
#define KV_PLANE_MATERIAL_LAYOUT(F, Z) \
  F(0, diffuse)                        \
  F(4, ambient)                        \
  F(8, specular)                       \
  F(12, emissive)                      \
  F(16, power)                         \
  F(20, reflection_color)              \
  F(24, reflection_level)              \
  F(28, tint)                          \
  F(32, flags)                         \
  Z(36, 20)                            \
  F(56, shade_mode)                    \
  F(60, effect)                        \
  F(64, effect_arg)                    \
  F(68, pass)                          \
  Z(72, 4)                             \
  F(76, tex_effect_id)                 \
  F(78, transparency)                  \
  F(80, second_texture)                \
  F(82, mat_flags)
// The offsets belong to the stored image, not to the struct in memory: the five stage slots take 4
// bytes each (36 to 55) whatever the pointer size. The last field is one byte at 82, which gives
// the 83 bytes of kStoredSize.
KV_RECORD_DEFINE(PlaneMaterial, PlaneMaterial::kStoredSize, KV_PLANE_MATERIAL_LAYOUT)

namespace {

// Compares the bits, so a NaN equals an identical NaN, while 0.0 and -0.0 differ.
bool same_bits(float a, float b) { return std::bit_cast<u32>(a) == std::bit_cast<u32>(b); }

// Bytes in memory order red, green, blue, alpha, each divided by 255.
D3DCOLORVALUE to_color_value(ColorRGBA c) {
  float f[4];
  c.to_float4_direct(f);
  return D3DCOLORVALUE{f[0], f[1], f[2], f[3]};
}

// Through the owning texture manager, or the texture's own count.
void add_ref(Texture* t) {
  if (!t) return;
  if (t->owner)
    t->owner->add_ref(t);
  else
    ++t->ref_count;
}
void drop_ref(Texture* t) {
  if (t) t->release();
}

}  // namespace

// The blank record sets the pointers to null and the numbers to zero; only the defaults that
// differ follow.
void PlaneMaterial::init() {
  *this = PlaneMaterial{};
  diffuse = ambient = specular = kDefaultMaterialColor;
  power = 32.0f;
  shade_mode = 1;
  pass = 1;
  tint = kWhiteColor;
}

void PlaneMaterial::release() {
  for (Texture*& t : textures) {
    if (!t) continue;
    // The slot is emptied before the reference is dropped, so the material never points at a
    // texture that may be gone. A second release finds nothing left to drop.
    Texture* held = t;
    t = nullptr;
    drop_ref(held);
  }
  if (stage_start_times) {
    MEM_DEL(stage_start_times);
    stage_start_times = nullptr;
  }
}

void PlaneMaterial::assign(const PlaneMaterial& src) {
  if (&src == this) return;
  diffuse = src.diffuse;
  ambient = src.ambient;
  specular = src.specular;
  emissive = src.emissive;
  power = src.power;
  reflection_color = src.reflection_color;
  reflection_level = src.reflection_level;
  // Copying the pointers alone would leave two materials giving back one reference.
  for (int s = 0; s < kStages; ++s) set_texture(s, src.textures[s]);
  shade_mode = src.shade_mode;
  effect = src.effect;
  effect_arg = src.effect_arg;
  pass = src.pass;
  flags = src.flags;
  tint = src.tint;
  constexpr u8 kCopied = 0x1C;  // bits 2, 3 and 4
  // The bits outside the mask stay the target's own: 0x03 assigned from 0xF8 gives 0x03 | 0x18 =
  // 0x1B.
  mat_flags = u8((mat_flags & ~kCopied) | (src.mat_flags & kCopied));
  tex_effect_id = src.tex_effect_id;
  transparency = src.transparency;
  second_texture = src.second_texture;
  if (src.stage_start_times) {
    // An existing block is reused. A new one need not be cleared, as all five values are copied
    // over it.
    if (!stage_start_times) stage_start_times = static_cast<u32*>(MEM_ADD(kStages * 4));
    std::memcpy(stage_start_times, src.stage_start_times, kStages * 4);
  } else if (stage_start_times) {
    MEM_DEL(stage_start_times);
    stage_start_times = nullptr;
  }
}

// Start times are compared by block address, so two materials with the same times in separate
// blocks count as different.
bool PlaneMaterial::equals(const PlaneMaterial& o) const {
  for (int s = 0; s < kStages; ++s)
    if (textures[s] != o.textures[s]) return false;
  return diffuse == o.diffuse && ambient == o.ambient && specular == o.specular && emissive == o.emissive &&
         same_bits(power, o.power) && reflection_color == o.reflection_color &&
         same_bits(reflection_level, o.reflection_level) && tint == o.tint && flags == o.flags &&
         shade_mode == o.shade_mode && effect == o.effect && effect_arg == o.effect_arg && pass == o.pass &&
         stage_start_times == o.stage_start_times && tex_effect_id == o.tex_effect_id &&
         transparency == o.transparency && second_texture == o.second_texture && mat_flags == o.mat_flags;
}

// A null texture empties the stage, since both reference helpers skip null.
void PlaneMaterial::set_texture(i32 stage, Texture* texture) {
  KV_ASSERT(stage >= 0 && stage < kStages);
  Texture* old = textures[stage];
  textures[stage] = texture;
  add_ref(texture);
  drop_ref(old);
}

void PlaneMaterial::set_ambient(ColorRGBA value) {
  ambient = value;
  // Clears bits 12 to 15, so an ambient source chosen earlier does not outlast the new colour.
  flags &= ~kAmbientSourceMask;
}

void PlaneMaterial::set_specular(ColorRGBA value, float specular_power) {
  specular = value;
  power = specular_power;
}

void PlaneMaterial::set_reflection(ColorRGBA value, float level) {
  reflection_color = value;
  reflection_level = level;
}

void PlaneMaterial::set_mat_flag_bit3(bool on) {
  mat_flags = on ? u8(mat_flags | kMatFlagPass3) : u8(mat_flags & ~kMatFlagPass3);
}

bool PlaneMaterial::joins_pass3() const {
  if (!(mat_flags & kMatFlagPass3)) return false;
  // With mat_flags 0x08, shade mode 1 joins but mode 12 does not; mode 12 needs 0x18.
  const bool light_mapped = shade_mode == 12 || shade_mode == 13 || shade_mode == 17 || shade_mode == 18;
  return !light_mapped || (mat_flags & kMatFlagLightMap);
}

// A stage out of range reads as 0, the same as a stage whose time was never set; the setter
// asserts instead.
u32 PlaneMaterial::stage_start_time(i32 stage) const {
  if (!stage_start_times || stage < 0 || stage >= kStages) return 0;
  return stage_start_times[stage];
}

void PlaneMaterial::set_stage_start_time(i32 stage, u32 time) {
  KV_ASSERT(stage >= 0 && stage < kStages);
  // Cleared on allocation, so the other four stages go on reading as 0.
  if (!stage_start_times) stage_start_times = static_cast<u32*>(MEM_ADD_CLEAR(kStages * 4));
  stage_start_times[stage] = time;
}

void PlaneMaterial::to_d3d_material(D3DMATERIAL9* out) const {
  // Each byte becomes a fraction of 255: the default 240 gives about 0.941.
  out->Diffuse = to_color_value(diffuse);
  out->Ambient = to_color_value(ambient);
  out->Specular = to_color_value(specular);
  out->Emissive = to_color_value(emissive);
  out->Power = power;
}

u32 PlaneMaterial::environment_option(bool view_environment_mapping) const {
  if (!view_environment_mapping) return 0;
  // The conditional binds last, so any one of the three tests gives 0x1000.
  return shade_mode == 14 || effect == 30 || effect == 31 ? 0x1000 : 0;
}

void PlaneMaterial::load(const u8* in) {
  *this = PlaneMaterial{};
  from_image(in);
}

void PlaneMaterial::set_light_map(bool on) {
  // joins_pass3 reads this bit for the light-mapped shade modes.
  mat_flags = on ? u8(mat_flags | kMatFlagLightMap) : u8(mat_flags & ~kMatFlagLightMap);
}
