#include "mesh/plane_tex_effect.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "core/misc.h"
#include "gfx/tex_effect_res.h"
#include "gfx/texture.h"
#include "gfx/texture_manager.h"
#include "mesh/plane_material.h"

namespace {

// Names are kept within a texture name's 64 characters.
constexpr size_t kNameRoom = Texture::kMaxName + 1;
// Frame textures stay parked long after their last use.
constexpr i32 kFrameStamp = -5000;

struct EffectLayers {
  const TexEffect* effect = nullptr;
  i32 variant = 0;
  i32 stages = 0;
};

// The effect and variant a material's shade mode names; false for none, an
// effect the table lacks or a variant outside the effect's.
bool effect_of(const PlaneMaterial& m, EffectLayers& out) {
  if ((m.shade_mode & 0xFF000000u) != 0x01000000u) return false;
  const i32 id = i32(m.shade_mode & 0xFFFF);
  if (id == 0) return false;
  out.effect = tex_effect_res.get(id);
  if (!out.effect) return false;
  out.variant = i32((m.shade_mode >> 16) & 0xFF);
  if (out.variant >= out.effect->variant_count || out.variant >= TexEffect::kVariants) return false;
  out.stages = out.effect->layer_count[out.variant];
  if (out.stages > PlaneMaterial::kStages) out.stages = PlaneMaterial::kStages;
  return out.stages > 0;
}

void copy_name(char* out, const char* name) { std::snprintf(out, kNameRoom, "%s", name ? name : ""); }

// A base name and a frame number, cut to a texture name's length.
void frame_name(char* out, const char* base, const char* number) {
  size_t n = 0;
  for (const char* part : {base, number})
    for (const char* c = part; *c && n + 1 < kNameRoom; ++c) out[n++] = *c;
  out[n] = 0;
}

// The integer right after `at`: an optional sign and digits, 0 without
// digits; raised to 1 and cut to `frames`.
i32 frame_number(const char* at, i32 frames) {
  bool negative = false;
  if (*at == '+' || *at == '-') negative = *at++ == '-';
  i64 k = 0;
  for (; *at >= '0' && *at <= '9'; ++at)
    if (k <= frames) k = k * 10 + (*at - '0');
  if (negative) k = -k;
  // A name this stepping did not make may carry any number.
  if (k < 1) k = 1;
  if (k > frames) k = frames;
  return i32(k);
}

// The frame shown: the number after the base name in the current name, 1
// when the base name does not occur.
i32 current_frame(const char* current, const char* base, i32 frames) {
  const char* at = std::strstr(current, base);
  return at ? frame_number(at + std::strlen(base), frames) : 1;
}

void load_frame(PlaneMaterial& m, i32 stage, const char* name, u32 surface_mode, u32 clock) {
  const i32 kind = surface_mode == 2 ? TextureManager::kKindBump : TextureManager::kKind2D;
  Texture* t = texture_manager.get_texture(name, kind, 0, 0);
  const i32 saved = texture_manager.use_stamp;
  texture_manager.use_stamp = kFrameStamp;
  m.set_texture(stage, t);
  texture_manager.use_stamp = saved;
  if (t) texture_manager.release_texture(t);
  m.set_stage_start_time(stage, clock);
}

void to_upper(char* s) {
  for (; *s; ++s)
    if (*s >= 'a' && *s <= 'z') *s = char(*s - 'a' + 'A');
}

}  // namespace

void step_effect_frames_elapsed(PlaneMaterial& m, u32 surface_mode, u32 clock) {
  EffectLayers e;
  if (!effect_of(m, e)) return;
  for (i32 s = 0; s < e.stages; ++s) {
    const i32 frames = e.effect->frame_count[e.variant][s];
    const float* times = e.effect->frame_times[e.variant][s];
    const char* base = e.effect->texture_name[e.variant][s];
    if (frames <= 1 || !times) continue;
    char current[kNameRoom];
    copy_name(current, m.textures[s] ? m.textures[s]->name : base);

    const i32 k = current_frame(current, base, frames);
    const u32 elapsed = clock - m.stage_start_time(s);
    const double duration = times[k - 1];
    if (double(elapsed) < duration) continue;

    const i32 n = k + 1 == frames ? frames : (k + 1) % frames;
    char next[kNameRoom];
    frame_name(next, base, misc.format_int(n, 1));
    if (!texture_manager.find_texture(next)) {
      // Not resident: keep the frame a while rather than stall on a read.
      const double hold = duration * 10 >= 500 ? 500 : duration * 10;
      if (double(elapsed) < hold) continue;
    }
    load_frame(m, s, next, surface_mode, clock);
  }
}

void step_effect_frames_clock(PlaneMaterial& m, u32 surface_mode, u32 clock) {
  EffectLayers e;
  if (!effect_of(m, e)) return;
  for (i32 s = 0; s < e.stages; ++s) {
    const i32 frames = e.effect->frame_count[e.variant][s];
    const float* times = e.effect->frame_times[e.variant][s];
    const char* base = e.effect->texture_name[e.variant][s];
    if (frames <= 1) {
      if (!m.textures[s]) load_frame(m, s, base, surface_mode, clock);
      continue;
    }
    if (!times) continue;
    // Upper case on copies: a texture's own name stays as it is.
    char current[kNameRoom], next[kNameRoom];
    copy_name(current, m.textures[s] ? m.textures[s]->name : base);
    copy_name(next, base);
    to_upper(current);
    to_upper(next);

    const i32 k = current_frame(current, next, frames);
    // Durations below a millisecond step every millisecond.
    const float d = times[k - 1];
    const u32 period = d >= 1.0f ? (d < 4294967040.0f ? u32(d) : 4294967040u) : 1u;
    if (clock / period == m.stage_start_time(s) / period) continue;

    char number[12], name[kNameRoom];
    std::snprintf(number, sizeof number, "%d", i32((clock / period) % u32(frames)) + 1);
    frame_name(name, next, number);
    load_frame(m, s, name, surface_mode, clock);
  }
}
