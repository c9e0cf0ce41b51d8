// Actor appearance overrides: the three multiplied alpha factors and the
// fade they drive, the timed fade-in, see-through mode, alpha and
// brightness overrides, view layers and texture-transform numbers. Every
// change lands on the actor's own plane copies; the definition's model
// plane is the source to restore from and says which overrides the model
// allows.
#include "gfx/seams/gfx_shell_seam.h"
#include "gfx/tex_effect_res.h"
#include "gfx/texture_manager.h"
#include "mesh/actor.h"
#include "mesh/actor_def.h"
#include "mesh/actor_switches.h"
#include "mesh/model_set.h"
#include "mesh/plane.h"
#include "mesh/plane_material.h"

namespace {

// Changes how an actor's planes look and puts them back. A setter records the request on the actor
// and writes it into the flags, tints, colours or texture stages of the plane, or of the part
// planes of a multi-part actor, and in most cases of their sub-planes. The fade starts when the
// combined alpha first drops below 255 and ends in restore_materials, which applies the recorded
// overrides again after the model's modes are copied back. The timed fade-in works through
// set_see_through, which consults the fade state before it restores a plane.
constexpr u8 kActorLookAlphaSwitch = Plane::kFlags2SecondPass;
constexpr u8 kBrightnessSwitch = Plane::kFlags2LightMap;

const Plane* model_plane(const ActorDef* d) { return d && d->model ? d->model->main : nullptr; }

// Blue is the lowest byte and alpha the highest: 0x80FF0000 becomes red 255, green 0, blue 0,
// alpha 128.
ColorRGBA from_bgra(u32 c) { return ColorRGBA(u8(c >> 16), u8(c >> 8), u8(c), u8(c >> 24)); }

bool takes_brightness(const PlaneMaterial& m) { return (m.mat_flags & PlaneMaterial::kMatFlagLightMap) != 0; }

void set_switch(Plane& p, u8 bit, bool on) {
  p.flags2 = on ? u8(p.flags2 | bit) : u8(p.flags2 & ~bit);
  p.set_flag_bit4(on);
}

// The switch on the plane and its sub-planes; geometry_dirty when the plane
// now differs from the model.
void set_switch_all(Plane& p, const Plane& model, u8 bit, bool on) {
  set_switch(p, bit, on);
  if ((p.flags2 & bit) != (model.flags2 & bit)) p.geometry_dirty = 1;
  for (Plane* sub : p.lods)
    if (sub) set_switch(*sub, bit, on);
}

// Materials that cannot take alpha keep their tint. The call recurses, so each sub-plane checks
// its own materials and is marked dirty itself.
void tint_alpha(Plane& p, u8 value) {
  for (i32 m = 0; m < p.material_count; ++m)
    if (alpha_capable_material(p.materials[m])) p.materials[m].tint.a = value;
  p.geometry_dirty = 1;
  for (Plane* sub : p.lods)
    if (sub) tint_alpha(*sub, value);
}

void tint_brightness(Plane& p, u8 value) {
  for (i32 m = 0; m < p.material_count; ++m)
    if (takes_brightness(p.materials[m])) {
      ColorRGBA& t = p.materials[m].tint;
      // Alpha is left alone, so the brightness and alpha overrides can share one tint.
      t.r = t.g = t.b = value;
    }
  p.geometry_dirty = 1;
  for (Plane* sub : p.lods)
    if (sub) tint_brightness(*sub, value);
}

void see_through_back(Plane& p, const Plane& model) {
  p.set_flag_bit4(false);
  for (i32 m = 0; m < p.material_count; ++m) {
    const i32 from = p.material_count == model.material_count ? m : 0;
    // Reached only when the counts differ and the model has no materials; index 0 would then be
    // out of range.
    if (from >= model.material_count) break;
    p.materials[m].effect = model.materials[from].effect;
    p.materials[m].pass = model.materials[from].pass;
    p.materials[m].flags = model.materials[from].flags;
  }
  // Must follow the loop, when every material has its final effect, pass and flags.
  p.update_opaque_state();
}

void see_through_on(Plane& p) {
  p.set_flag_bit4(true);
  for (i32 m = 0; m < p.material_count; ++m) {
    PlaneMaterial& mat = p.materials[m];
    // A second call gives the same result, since 21 stays 21 and 10 stays 10. The fade-in relies
    // on that, as it comes through here at each step.
    mat.effect = mat.effect == 20 || mat.effect == 21 ? 21 : 10;
    mat.pass = 2;
    // Replaces bits 8 to 11 with 1 and keeps the rest: 0x2F35 becomes 0x2135.
    mat.flags = (mat.flags & ~0xF00u) | 0x100u;
  }
  p.update_opaque_state();
}

// The model material that a material of a plane of `count` materials
// restores from: the same number, or material 0 when the counts differ.
const PlaneMaterial* model_material(const Plane* model, i32 count, i32 m) {
  if (!model || model->material_count <= 0) return nullptr;
  return &model->materials[count == model->material_count ? m : 0];
}

// Calls f(plane, model plane) for the plane (or every part plane) and
// each of its sub-planes.
template <class F>
void each_plane(const Actor& a, F f) {
  // Sub-planes are handed the main model plane too, not a sub-plane of the model. Their material
  // count may differ from it, which is when model_material falls back to material 0.
  auto with_subs = [&](Plane* p, const ActorDef* d) {
    if (!p) return;
    f(*p, model_plane(d));
    for (Plane* sub : p->lods)
      if (sub) f(*sub, model_plane(d));
  };
  if (a.multi_part)
    for (i32 slot = 0; slot < Actor::kParts; ++slot) with_subs(a.part_planes[slot], a.part_defs[slot]);
  else
    with_subs(a.plane, a.def);
}

// Calls f(material number) for each listed material of the plane (all when
// the list is null); numbers outside the plane are skipped.
template <class F>
void each_listed(const Plane& p, const i32* materials, i32 count, F f) {
  if (!materials) {
    for (i32 m = 0; m < p.material_count; ++m) f(m);
    return;
  }
  for (i32 i = 0; i < count; ++i)
    if (materials[i] >= 0 && materials[i] < p.material_count) f(materials[i]);
}

// Sets a stage to the named texture; the manager's reference is handed on.
void load_stage(PlaneMaterial& m, i32 stage, const char* name, i32 kind) {
  // An empty name gives a null texture, which is still passed to set_texture, and there is then
  // nothing to release.
  Texture* t = name[0] ? texture_manager.get_texture(name, kind, 0, 0) : nullptr;
  m.set_texture(stage, t);
  if (t) texture_manager.release_texture(t);
}

}  // namespace

// For a multi-part actor the lowest occupied slot wins; null when no slot holds a plane.
Plane* Actor::first_plane() const {
  if (!multi_part) return plane;
  for (Plane* p : part_planes)
    if (p) return p;
  return nullptr;
}

// One division by 255 * 255 after the full product rounds down once: 128, 128 and 255 give 4177920
// / 65025 = 64. The result is 255 only when all three factors are 255, and the largest product
// still fits 32 bits.
u8 Actor::combined_alpha() const { return u8(u32(alpha_factor[0]) * alpha_factor[1] * alpha_factor[2] / 65025u); }

void Actor::set_alpha_factor(u8 value, u8 factor_kind) {
  // Kind 0 is stored in entry 2, kind 1 in entry 1 and any other kind in entry 0.
  alpha_factor[factor_kind == 0 ? 2 : factor_kind == 1 ? 1 : 0] = value;
  const u8 q = combined_alpha();
  if (q == 255) {
    restore_materials();
    return;
  }
  auto apply = [&](Plane* p) {
    if (!p) return;
    // The first step below 255 converts the materials; while the fade lasts, later steps rewrite
    // only the colour alpha of the plane and its sub-planes.
    if (!faded) {
      p->make_translucent(q);
      return;
    }
    p->color.a = q;
    for (Plane* sub : p->lods)
      if (sub) sub->color.a = q;
  };
  const bool first = !faded;
  if (multi_part) {
    for (Plane* p : part_planes) apply(p);
  } else {
    apply(plane);
  }
  // Raised after every part is done, because the lambda reads it: set any earlier, the remaining
  // parts would get a new colour alpha but no translucent materials.
  if (first) faded = 1;
}

void Actor::restore_materials() {
  if (!faded) return;
  faded = 0;
  // `single` is false for parts: the brightness setters and set_alpha_override only record their
  // value on a multi-part actor, so there is no tint to put back. The alpha switch does reach
  // parts and is handled for both.
  auto restore = [&](Plane* p, const ActorDef* d, bool single) {
    const Plane* model = model_plane(d);
    if (!p || !model) return;
    p->copy_material_modes(*model, see_through != 0);
    if (single && bool(p->flags2 & kBrightnessSwitch) != bool(brightness_override))
      set_switch_all(*p, *model, kBrightnessSwitch, brightness_override);
    if (bool(p->flags2 & kActorLookAlphaSwitch) != bool(alpha_override) && (model->flags2 & kActorLookAlphaSwitch))
      set_switch_all(*p, *model, kActorLookAlphaSwitch, alpha_override);
    // The tints too: one set while faded missed the materials that the fade
    // had made unable to take it.
    if (single && brightness_override && (model->flags2 & kBrightnessSwitch)) tint_brightness(*p, brightness);
    if (single && alpha_override && (model->flags2 & kActorLookAlphaSwitch)) tint_alpha(*p, alpha);
  };
  if (multi_part)
    for (i32 slot = 0; slot < kParts; ++slot) restore(part_planes[slot], part_defs[slot], false);
  else
    restore(plane, def, true);
}

// The rate is in alpha units per second and 0 means no fade-in is running. From alpha 0 at rate
// 255, 500 ms give 127, 1000 ms give 255 and are still see-through, and 1004 ms give 256 and end
// it.
void Actor::update_fade_in(View3D*) {
  if (fade_in_rate == 0) return;
  const u32 now = gfx_shell_seam().last_ms();
  // The unsigned difference read as signed survives a wrap of the millisecond counter: start
  // 0xFFFFFF00 and now 0x100 are 512 ms apart. A start still ahead of now counts as negative time,
  // and a sum below 0 is clamped below.
  i64 a = i64(fade_in_alpha0) + i64(double(i32(now - fade_in_start)) * double(fade_in_rate) / 1000.0);
  if (a > 255) {
    fade_in_rate = 0;
    set_see_through(0, 0xFFFFFFFFu);
    return;
  }
  if (a < 0) a = 0;
  // White with the current alpha in the top byte: alpha 127 gives 0x7FFFFFFF.
  set_see_through(1, (u32(a) << 24) | 0x00FFFFFFu);
}

void Actor::set_see_through(u8 on, u32 colour_bgra) {
  // Recorded even when the planes cannot be restored yet; restore_materials passes it to
  // copy_material_modes when the fade ends.
  see_through = on;
  const ColorRGBA colour = from_bgra(colour_bgra);
  auto apply = [&](Plane* p, const ActorDef* d) {
    const Plane* model = model_plane(d);
    if (!p) return;
    // Turning it off restores the model's modes only outside a fade. While faded, the planes stay
    // in the see-through modes and just take the given colour.
    if (!on && !faded) {
      if (!model) return;
      see_through_back(*p, *model);
      p->color = ColorRGBA(255, 255, 255, 255);
      for (Plane* sub : p->lods)
        if (sub) see_through_back(*sub, *model);
      return;
    }
    see_through_on(*p);
    for (Plane* sub : p->lods)
      if (sub) {
        see_through_on(*sub);
        sub->color = colour;
      }
    p->color = colour;
  };
  if (multi_part)
    for (i32 slot = 0; slot < kParts; ++slot) apply(part_planes[slot], part_defs[slot]);
  else
    apply(plane, def);
}

void Actor::enable_alpha_override(u8 on, i32 part) {
  if (on == alpha_override) return;
  if (!multi_part) {
    if (!plane) return;
    const Plane* model = model_plane(def);
    // Returns before the new state is recorded, so the same request is tried again later instead
    // of being dropped as already set.
    if (!model || !(model->flags2 & kActorLookAlphaSwitch)) return;
    set_switch_all(*plane, *model, kActorLookAlphaSwitch, on);
  } else {
    for (i32 slot = 0; slot < kParts; ++slot) {
      // Part 10 addresses every slot, any other number just the slot it names.
      if (part != 10 && part != slot) continue;
      const Plane* model = model_plane(part_defs[slot]);
      if (part_planes[slot] && model && (model->flags2 & kActorLookAlphaSwitch))
        set_switch_all(*part_planes[slot], *model, kActorLookAlphaSwitch, on);
    }
  }
  alpha_override = on;
}

// The tint is written whether or not the override is switched on. A multi-part actor, or one
// without a plane, only records the value.
void Actor::set_alpha_override(u8 value) {
  if (value == alpha) return;
  if (!multi_part && plane) {
    const Plane* model = model_plane(def);
    if (!model || !(model->flags2 & kActorLookAlphaSwitch)) return;
    tint_alpha(*plane, value);
  }
  alpha = value;
}

void Actor::enable_brightness_override(u8 on) {
  if (on == brightness_override) return;
  // Unlike the alpha switch, this one is recorded even without a plane.
  if (!multi_part && plane) {
    const Plane* model = model_plane(def);
    if (!model || !(model->flags2 & kBrightnessSwitch)) return;
    set_switch_all(*plane, *model, kBrightnessSwitch, on);
  }
  brightness_override = on;
}

void Actor::set_brightness_override(u8 value) {
  if (value == brightness) return;
  if (!multi_part && plane) {
    const Plane* model = model_plane(def);
    // A model that does not allow the override leaves the recorded brightness unchanged too.
    if (!model || !(model->flags2 & kBrightnessSwitch)) return;
    tint_brightness(*plane, value);
  }
  brightness = value;
}

void Actor::set_view_layer(i32 index, i32 value, u8 clear) {
  // A multi-part actor without slot 0 takes its first present part.
  Plane* p = multi_part ? (part_planes[0] ? part_planes[0] : first_plane()) : plane;
  if (p) p->set_view_layer(index, u32(value), clear != 0);
}

void Actor::set_texture_transform(u32 number, i32 part) {
  auto set = [&](Plane* p, const ActorDef* d) {
    if (!p) return;
    p->tex_tran = i32(number);
    const Plane* model = model_plane(d);
    // Marks the plane only when it departs from the model; returning to the model's number leaves
    // the mark as it was.
    if (model && p->tex_tran != model->tex_tran) p->geometry_dirty = 1;
  };
  if (!multi_part) {
    set(plane, def);
    return;
  }
  for (i32 slot = 0; slot < kParts; ++slot)
    if (part == 10 || part == slot) set(part_planes[slot], part_defs[slot]);
}

// Speaks for the first present plane only, though parts can hold different numbers. 0 is also the
// answer when there is no plane.
u32 Actor::get_texture_transform() const {
  const Plane* p = first_plane();
  return p ? u32(p->tex_tran) : 0;
}

// Single-plane actors are left alone. Switching on changes the shade mode and stage 1, so
// switching off takes back exactly these two from the model.
void Actor::set_cel_shading(u8 on) {
  if (!multi_part) return;
  each_plane(*this, [&](Plane& p, const Plane* model) {
    for (i32 m = 0; m < p.material_count; ++m) {
      PlaneMaterial& mat = p.materials[m];
      if (on) {
        mat.shade_mode = 30;
        load_stage(mat, 1, "celshade", TextureManager::kKind2D);
      } else if (const PlaneMaterial* from = model_material(model, p.material_count, m)) {
        mat.shade_mode = from->shade_mode;
        mat.set_texture(1, from->textures[1]);
      }
    }
    p.geometry_dirty = 1;
  });
}

bool Actor::set_material_shade_mode(u32 mode, u8 on, const i32* materials, i32 count) {
  // Checked before anything is touched, for switching off as well. True means the mode was
  // accepted, not that a material changed.
  if (mode != 20 && mode != 21 && mode != 38 && mode != 39) return false;
  each_plane(*this, [&](Plane& p, const Plane* model) {
    each_listed(p, materials, count, [&](i32 m) {
      if (on) {
        p.materials[m].shade_mode = mode;
      } else if (const PlaneMaterial* from = model_material(model, p.material_count, m)) {
        p.materials[m].shade_mode = from->shade_mode;
      }
    });
    p.geometry_dirty = 1;
  });
  return true;
}

void Actor::set_texture_effect(u32 number, const i32* materials, i32 count) {
  effect_id = number;
  // A number above 0xFFFF is never looked up, so it leads to the restoring branch and serves to
  // take an effect off.
  const TexEffect* effect = number <= 0xFFFF ? tex_effect_res.get(i32(number)) : nullptr;
  each_plane(*this, [&](Plane& p, const Plane* model) {
    each_listed(p, materials, count, [&](i32 m) {
      PlaneMaterial& mat = p.materials[m];
      if (effect) {
        // Only variant 0 supplies textures. With no variants no stage is loaded, but the shade
        // mode is still set; stages past the layer count keep what they had.
        const i32 layers = effect->variant_count > 0 ? effect->layer_count[0] : 0;
        for (i32 l = 0; l < layers && l < PlaneMaterial::kStages; ++l)
          load_stage(mat, l, effect->texture_name[0][l], TextureManager::kKind2D);
        // The number fits 16 bits here, so it cannot touch the marker bit: 5 becomes 0x01000005.
        mat.shade_mode = 0x01000000u | number;
      } else if (const PlaneMaterial* from = model_material(model, p.material_count, m)) {
        mat.shade_mode = from->shade_mode;
        // Every stage is restored, since an effect may have filled any of them.
        for (i32 s = 0; s < PlaneMaterial::kStages; ++s) mat.set_texture(s, from->textures[s]);
      }
    });
    p.geometry_dirty = 1;
  });
}

void Actor::set_reflection_texture(const char* name) {
  if (!name) return;
  if (!multi_part) {
    if (plane) plane->set_reflection_textures(name);
    return;
  }
  for (Plane* p : part_planes)
    if (p) p->set_reflection_textures(name);
}
