// The hooks the 3D view calls while it renders (reflection flags, the sky
// colour that becomes the fog, the shadow camera, whether shadows draw) and
// the draw callback of every view actor.
#include <algorithm>
#include <cstdio>

#include "app/sys.h"
#include "core/err.h"
#include "core/float_math.h"
#include "core/game_config.h"
#include "gfx/matrix4.h"
#include "gfx/scattering_params.h"
#include "mesh/actor.h"
#include "mesh/plane.h"
#include "mesh/plane_material.h"
#include "scene/light_sys.h"
#include "scene/scene.h"
#include "scene/sky_box.h"
#include "scene/view3d.h"
#include "scene/water_surface.h"
#include "scene/water_sys.h"
#include "view/base_view.h"
#include "view/city_view.h"
#include "view/place_bui.h"
#include "view/view_owners.h"
#include "game/actor_link.h"
#include "game/tables/animation_res.h"
#include "game/tables/firm_upgrade_item_res.h"
#include "game/tables/item_res.h"
#include "game/tables/model_res.h"
#include "game/tables/place_res.h"
#include "world/city/building.h"
#include "world/city/decor.h"
#include "world/firm/firm.h"
#include "world/firm/floor.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/firm/item_preview.h"
#include "world/food/supplier_link_array.h"
#include "world/traffic/car.h"
#include "world/traffic/street_light.h"
#include "world/traffic/walker.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_customer.h"

namespace {

constexpr u32 kScatteringSkyMode = 23;
constexpr i32 kCityMode = 3;
constexpr i32 kPlaceMode = 4;
constexpr float kInteriorShadowHeading = 0.698132f;  // 40 degrees
constexpr float kInteriorShadowTilt = 1.0472f;       // 60 degrees
constexpr float kPlaceShadowFactor = 0.4f;

// The rendered mark of the reflection slot that holds the texture.
void clear_reflection_mark(const Texture* reflection) {
  if (!reflection) return;
  for (i32 i = 0; i < WaterSys::kSlots; ++i)
    if (const ReflectionSlot* s = water_sys.slot(i); s && s->texture == reflection)
      const_cast<ReflectionSlot*>(s)->flag = 0;
}

bool has_scattering_sky(const Scene* scene) {
  const SkyBox* sky = scene ? scene->sky_box : nullptr;
  return sky && sky->material_count > 0 && sky->materials[0].shade_mode == kScatteringSkyMode;
}

}  // namespace

void BaseView::pre_render_hook(View3D*) {
  // A reflection drawn last frame is drawn again this frame: the water
  // surfaces' and the shown storey's floor.
  for (i32 r = 1; r <= water_sys.size(); ++r) {
    if (water_sys.is_deleted(r)) continue;
    if (const WaterSurface* w = water_sys[r]) clear_reflection_mark(w->reflection);
  }
  if (Floor* storey = city_view.get_floor()) clear_reflection_mark(storey->storey_texture);
}

ColorRGBA BaseView::sky_colour(const ScatteringParams& p, const float* view_dir) {
  const float mu =
      view_dir[0] * p.sun_direction[0] + view_dir[1] * p.sun_direction[1] + view_dir[2] * p.sun_direction[2];
  const float g = p.hg_g;
  const float phase = (1.0f - g * g) / float_pow(1.0f + g + 2.0f * g * mu, 1.5f);
  const float sun[3] = {p.sun_color.r, p.sun_color.g, p.sun_color.b};
  const float strength = p.sun_color.a * p.term_multiplier;
  u8 out[3];
  for (int c = 0; c < 3; ++c) {
    const float br = p.beta_rayleigh[c], bm = p.beta_mie_1[c], bx = p.beta_mie_2[c];
    const float e = (br * p.rayleigh_scale * 100.0f + (bm + bx) * p.mie_scale * 100.0f) * p.distance_scale;
    const float r = br * (5.96831f * p.rayleigh_scale);
    const float m = bm * (7.95775f * p.mie_scale);
    const float s = r * (1.0f + mu * mu) + m * phase;
    // Without extinction the path's light is the in-scattering alone.
    const float path = e != 0.0f ? (1.0f - float_exp(-e * 2000.0f)) / e : 2000.0f;
    const float value = s * sun[c] * path * strength;
    out[c] = u8(std::clamp(value * 255.0f, 0.0f, 255.0f));
  }
  return ColorRGBA(out[0], out[1], out[2], 255);
}

void BaseView::sky_color_hook(View3D* view, u8* colour) {
  ColorRGBA result(0, 0, 0, 0);
  if (view && has_scattering_sky(view->scene)) {
    const Matrix4& m = view->get_camera_world_matrix();
    float d[3] = {m._31, m._32, 0.0f};
    const float len = float_sqrt(d[0] * d[0] + d[1] * d[1]);
    if (len > 0) d[0] /= len, d[1] /= len;
    result = sky_colour(light_sys.current.scattering, d);
  }
  colour[0] = result.r, colour[1] = result.g, colour[2] = result.b, colour[3] = result.a;
}

float BaseView::city_shadow_factor(i32 setting, float distance, float near, float far) {
  float lo = 0, hi = 0;
  switch (setting) {
    case 0:
      return 0.0f;
    case 1:
      lo = 0.3f, hi = 0.6f;
      break;
    case 2:
      lo = 0.4f, hi = 0.7f;
      break;
    case 3:
      lo = 0.6f, hi = 0.8f;
      break;
    case 4:
      lo = 0.8f, hi = 1.0f;
      break;
    default:
      return 1.0f;
  }
  if (far == near) return hi;  // limits without a range: the near end
  return hi - (hi - lo) * (distance - near) / (far - near);
}

void BaseView::shadow_camera_hook(View3D* view, View3D*, Camera3D* camera) {
  if (!camera) return;
  if (sys.view_mode == kCityMode) {
    if (city_view.get_floor()) {
      camera->h_dir = kInteriorShadowHeading;
      camera->v_dir = kInteriorShadowTilt;
      return;
    }
    Camera3D main;
    if (view) view->get_camera(&main);
    camera->ortho_scale *=
        city_shadow_factor(i32(game_config.quality_level), main.dist, sys.cam_dist_min[1], sys.cam_dist_max[1]);
  } else if (sys.view_mode == kPlaceMode) {
    camera->ortho_scale *= kPlaceShadowFactor;
  }
}

u8 BaseView::shadows_enabled_hook(View3D*) { return game_config.quality_level != 0 ? 1 : 0; }

void BaseView::install_render_hooks(View3D& view, bool all) {
  if (all) {
    view.set_pre_render_hook(pre_render_hook);
    view.set_background_hook(sky_color_hook);
  }
  view.set_shadow_camera_hook(shadow_camera_hook);
  view.set_shadows_enabled_hook(shadows_enabled_hook);
}

namespace {

constexpr u32 kRelightMs = 1000;
constexpr i32 kHiddenHold = 2;
constexpr i16 kElectricityTypeA = 93, kElectricityTypeB = 94;

void stamp_item_info(i32 item_id) {
  if (item_res.has_id(item_id)) item_res[item_id].last_use = sys.last_ms;
}

Unit* unit_of(u32 recno) {
  return recno > 0 && i32(recno) <= unit_array.size() && !unit_array.is_deleted(i32(recno)) ? unit_array[i32(recno)]
                                                                                            : nullptr;
}

// The body's actor in the list and drawn this frame.
bool body_shown(const Unit& u) {
  const Actor* body = view_actor_list[i32(u.f.actor)];
  return body && body->visible;
}

// A unique model or, failing that, the body model keeps its definition.
void stamp_look(const UnitLook& look) {
  if (look.unique_model) {
    if (ModelUniqueInfo* m = model_res.get_unique(look.unique_model)) m->touch();
  } else if (ModelBodyInfo* b = model_res.get_body(look.model)) {
    b->touch();
  }
}

Walker* walker_of(u32 recno) {
  return recno > 0 && i32(recno) <= walker_array.size() && !walker_array.is_deleted(i32(recno))
             ? walker_array[i32(recno)]
             : nullptr;
}

// The record whose loaded definition the actor plays stamps the clip.
void stamp_animation(const Actor* actor) {
  if (!actor->anim_def) return;
  for (i32 id = 1; id <= animation_res.count(); ++id)
    if (animation_res.get_record(id).def.get() == actor->anim_def) {
      animation_res.touch_clip(id, actor->anim_sub);
      return;
    }
}

// The upgrade record of the building's upgrade drawn by the actor in
// `slot`, from its last entry to its first; null when none.
FirmUpgradeItem* upgrade_drawn_by(Building& b, i32 slot) {
  for (i32 i = std::min(i32(b.link_actors.size()), b.link_count()); i >= 1; --i) {
    if (i32(b.link_actors[size_t(i - 1)]) != slot) continue;
    const SupplierLink* link = supplier_link_array[b.get_supplier_link(i)];
    return link && firm_upgrade_item_res.has_id(link->item) ? &firm_upgrade_item_res[link->item] : nullptr;
  }
  return nullptr;
}

// The carried entry of the unit whose item the actor draws, from the last
// to the first; null when none.
const UnitProp* carried_entry(Unit& u, i32 list, i32 slot) {
  for (i32 i = UnitProp::kPerList - 1; i >= 0; --i) {
    const UnitProp& p = u.props[list][i];
    const i32 n = i32(p.item);
    if (n > 0 && n <= item_array.size() && !item_array.is_deleted(n) && item_array[n]->actor == slot) return &p;
  }
  return nullptr;
}

}  // namespace

bool BaseView::draw_owner_row(Actor* actor) {
  ActorOwner* owner = actor->owner;
  switch (actor->owner_type()) {
    case kOwnerItem:
      // The item classes that carry an attached part are never built, so
      // there is no part to place.
      if (auto* item = dynamic_cast<Item*>(owner)) {
        item->update_emitter();
        if (item->item_type == kElectricityTypeA || item->item_type == kElectricityTypeB) item->update_electricity();
        stamp_item_info(item->item_id);
      }
      return true;
    case kOwnerUnit:
      if (auto* u = dynamic_cast<Unit*>(owner)) {
        stamp_look(u->f.look);
        if (UnitCustomer* c = u->as_customer()) c->draw_bill();
        u->apply_face_morph(actor);
        if ((u->cell_x() > 0 || u->cell_y() > 0) &&
            (u->last_relight == 0 || sys.game_ms - u->last_relight > kRelightMs)) {
          actor->lights_dirty = 1;
          if (Actor* head = view_actor_list[i32(u->f.head_actor)]) head->lights_dirty = 1;
          u->last_relight = sys.game_ms;
        }
      }
      return true;
    case kOwnerUnitHead: {
      auto* link = dynamic_cast<ActorLink*>(owner);
      Unit* u = link ? unit_of(link->holder) : nullptr;
      if (!u || !body_shown(*u)) return false;
      if (ModelHeadInfo* h = model_res.get_head(u->f.look.model_set)) h->touch();
      return true;
    }
    case kOwnerCarried1:
    case kOwnerCarried2: {
      auto* item = dynamic_cast<Item*>(owner);
      Unit* u = item ? unit_of(u32(item->carrier)) : nullptr;
      if (!u || !body_shown(*u)) return false;
      if (actor->owner_type() == kOwnerCarried1) {
        // What a unit on the stairs holds in hold kind 2 is hidden.
        const UnitProp* held = carried_entry(*u, 0, actor->list_slot);
        if (held && held->place == kHiddenHold && u->is_on_stairs()) {
          actor->visible = 0;
          return false;
        }
      }
      actor->visible = 1;
      item->update_emitter();
      item->update_actor();
      stamp_item_info(item->item_id);
      return true;
    }
    case kOwnerItemCompanion:
      if (auto* item = dynamic_cast<Item*>(owner)) stamp_item_info(item->item_id);
      return true;
    case kOwnerItemPreview:
      if (auto* entry = dynamic_cast<ItemPreview*>(owner)) {
        if (item_res.has_id(i32(entry->payload))) {
          stamp_item_info(i32(entry->payload));
        } else if (!entry->missing_reported) {
          // Once per entry: a box every frame would lock the game.
          entry->missing_reported = 1;
          err.message("Preview item callback error");
        } else {
          std::fprintf(stderr, "Preview item callback error\n");
        }
      }
      return true;
    case kOwnerModelRecord:
    case kOwnerModelSet:
      if (auto* m = dynamic_cast<ModelRecord*>(owner)) m->touch();
      return true;
    case kOwnerFirmBuilding:
      // The roof's own step and the window lights change nothing to draw.
      if (auto* b = dynamic_cast<Building*>(owner)) {
        if (FirmUpgradeItem* up = upgrade_drawn_by(*b, actor->list_slot)) up->touch();
        b->update();
      }
      return true;
    case kOwnerCar:
      if (auto* car = dynamic_cast<Car*>(owner)) city_view.update_car_actor(*car);
      return true;
    case kOwnerWalker:
      if (auto* w = dynamic_cast<Walker*>(owner)) {
        city_view.update_walker_actor(actor, *w);
        stamp_look(w->f.look);
      }
      return true;
    case kOwnerWalkerHead:
      if (auto* link = dynamic_cast<WalkerProxy*>(owner))
        if (Walker* w = walker_of(link->walker)) {
          if (ModelHeadInfo* h = model_res.get_head(w->head_model())) h->touch();
          city_view.attach_walker_head(*w);
        }
      return true;
    case kOwnerDecor:
      // Decor records keep no use stamp.
      if (auto* d = dynamic_cast<Decor*>(owner)) d->update();
      return true;
    case kOwnerPlaceBuilding:
      // The night glow, and the kind's model stamped as used; the city's
      // window lighting of the object update lights no window.
      if (auto* b = dynamic_cast<PlaceBui*>(owner)) {
        b->before_draw();
        if (place_res.has_id(b->place_id)) place_res[b->place_id].use_time = sys.last_ms;
      }
      return true;
    case kOwnerStreetLight:
      if (auto* l = dynamic_cast<StreetLight*>(owner)) l->apply_to_actors();
      return true;
    default:
      return true;
  }
}

void BaseView::preview_item_callback(Actor* actor, View3D*, i32 pass, Plane**, i32*, TransformNode**) {
  if (pass != 1 || !actor) return;
  if (actor->owner && !draw_owner_row(actor)) return;
  stamp_animation(actor);
}
