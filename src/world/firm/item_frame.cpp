// What the views ask of an item each frame while its actor is staged.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "api/view_api.h"
#include "app/sys.h"
#include "core/misc.h"
#include "core/view_focus.h"
#include "game/tables/animation_res.h"
#include "game/tables/item_res.h"
#include "gfx/texture_manager.h"
#include "mesh/actor.h"
#include "mesh/plane.h"
#include "scene/emitter_man.h"
#include "scene/view3d.h"
#include "world/firm/floor.h"
#include "world/firm/floor_array.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"

namespace {

// Types whose actors stay invisible: their models only mark a place.
bool hidden_type(i16 type) { return type == 112 || type == 115 || type == 122; }

// The planes of the actor's model: its one plane or its parts.
template <typename Fn>
void for_each_plane(Actor& actor, Fn&& fn) {
  if (!actor.multi_part) {
    if (actor.plane) fn(*actor.plane);
    return;
  }
  for (Plane* p : actor.part_planes)
    if (p) fn(*p);
}

bool names_electricity(const Texture* t) {
  if (!t) return false;
  std::string name = t->name;
  for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
  return name.find("ELECTRICITY") != std::string::npos;
}

}  // namespace

void Item::update_fade() {
  // A rising fade is clamped to 254 below, so it takes one more call to reach 255, the value a
  // shadow pass waits for.
  if (alpha == 254) alpha = 255;
  if (alpha == 255) return;
  // Only while frames are skipped; at normal speed the fade is stepped.
  if (sys.is_game_running()) {
    alpha = is_removing() ? 0 : 255;
    return;
  }
  const i32 speed = std::max<i32>(1, sys.speed);
  // A full fade takes about a second at speed 1. A frame of 20 ms at speed 2 gives 20 * 0.255 * 2
  // = 10.2, so a step of 10. Speed 0 counts as 1, and the step is at least 1 so that very short
  // frames still move the fade.
  const i32 step = std::max(1, i32(double(sys.elapsed_ms) * 0.255 * speed));
  // The sum is made and clamped as an i32 before it is narrowed: 250 + 10 becomes 254 instead of
  // wrapping round to 4.
  alpha = u8(std::clamp(is_removing() ? alpha - step : alpha + step, 0, 254));
}

void Item::update_actor() {
  Actor* a = actor ? view_api().city_actor(u32(actor)) : nullptr;
  if (!a) return;
  // Written again on each call, since update_fade would otherwise keep raising it.
  if (hidden_type(item_type)) alpha = 0;
  ItemMarker* marker = as_marker();
  // The flag sits on the actor: set once the planes are painted, cleared by set_colour. The
  // materials are therefore rewritten only after a change, and the other calls just pass on the
  // alpha.
  if (!marker || a->colour_applied) {
    a->set_alpha_factor(alpha, 0);
    return;
  }
  a->colour_applied = 1;
  ColorRGBA swapped;
  // The bytes are laid out red first but read as BGRA, so red and blue change places: red 200 with
  // blue 10 arrives as red 10 with blue 200.
  const u8 bytes[4] = {marker->colour.r, marker->colour.g, marker->colour.b, marker->colour.a};
  swapped.from_bgra(bytes);
  for_each_plane(*a, [&](Plane& p) {
    for (i32 i = 0; i < p.material_count; ++i) {
      PlaneMaterial& m = p.materials[i];
      m.effect = 10;
      m.pass = 2;
      m.ambient = swapped;
      m.emissive = swapped;
    }
    p.invalidate(1);
  });
}

void Item::update_emitter() {
  if (!emitter || emitter_man.is_deleted(emitter) || sys.speed == 0) return;
  if (!actor || !view_api().city_actor(u32(actor)) || is_removing()) return;
  Floor* floor = floor_array[floor_recno];
  // A storey that is a place draws into the place view; any other, or a missing one, uses the city
  // view.
  View3D* view = floor && floor->as_place() ? view_api().place_view3d() : view_api().city_view3d();
  if (!view) return;
  // While the system is not running the effect is still processed, but with no time passed.
  const float seconds = sys.running ? float(sys.elapsed_ms) * 0.001f : 0.0f;
  emitter_man[emitter]->emitter.process(seconds, view);
}

void Item::update_electricity() {
  Actor* a = actor ? view_api().city_actor(u32(actor)) : nullptr;
  if (!a) return;
  static const char* const kNames[3] = {"Electricity01", "Electricity02", "Electricity03"};
  for_each_plane(*a, [&](Plane& p) {
    for (i32 i = 0; i < p.material_count; ++i) {
      PlaneMaterial& m = p.materials[i];
      // The three replacement names contain the word themselves, so a material swapped once is
      // still recognised at the next call.
      if (!names_electricity(m.textures[0])) continue;
      // A frame that cannot be found leaves the texture there is.
      Texture* t = texture_manager.get_texture(kNames[misc.random(3)], TextureManager::kKind2D, 0, 0);
      if (!t) continue;
      if (t != m.textures[0]) m.set_texture(0, t);
      // Pairs with the get_texture above whether or not the texture was used; otherwise its
      // reference count would grow with each flicker.
      texture_manager.release_texture(t);
    }
  });
}

void Item::play_order_animation(i32 order, u32 start, i32, u8 loop, Actor* a) {
  if (!a) return;
  // The clip is looked up by the type of the actor's owner, with 0 for an actor that has none.
  const i32 owner_type = a->owner ? a->owner->owner_type() : 0;
  const char* clip = animation_res.get_order_anim_name(order, owner_type, this, a->anim_def);
  a->play_animation(a->anim_def, clip, start, loop, 0, 0);
}

void Item::run_animation(Actor* a) {
  // A clip already started (by the item or a unit using it) keeps playing.
  if (!a || !a->anim_def || a->anim_last != 0 || a->anim_index != 0) return;
  play_order_animation(0, 0, 0, 1, a);
}

bool Item::is_visible_in_view(View3D* view, i32) {
  if (!view || view->shadow_view == 0) return true;
  const bool opening = item_class == 6 || item_class == 11 || item_class == 17 || item_class == 22;
  if (opening && view_focus().restaurant_shown()) return false;
  // An item in mid-fade is left out of the shadow pass, and 254 still counts as mid-fade.
  return alpha == 255;
}

void Item::get_vertical_extent(float* bottom, float* top) {
  ItemInfo& info = item_res[item_id];
  float base = 0;
  // C, G and W use the item's own mount height, O the top height of the item found beneath it;
  // anything else, or O with nothing beneath, stays at 0. A model reaching from 0.0 to 0.3 on an
  // item with top height 0.75 yields 0.75 and 1.05.
  const u8 placement = item_res.get_item_type(item_type).placement;
  if (placement == 'C' || placement == 'G' || placement == 'W') base = info.mount_height;
  if (placement == 'O')
    if (const Floor* floor = floor_array[floor_recno])
      if (const Item* under = item_array[floor->get_item2_overlapping(info, direction, x1, y1, Floor::kFilterGround)])
        base = item_res[under->item_id].top_height;
  info.get_vertical_bounds(bottom, top);
  if (bottom) *bottom += base;
  if (top) *top += base;
}

void ItemMarker::set_colour(ColorRGBA value) {
  // Setting the same colour again leaves the flag alone and so costs no repaint.
  if (value == colour) return;
  colour = value;
  if (Actor* a = actor ? view_api().city_actor(u32(actor)) : nullptr) a->colour_applied = 0;
}
